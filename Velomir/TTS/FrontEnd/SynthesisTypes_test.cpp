/*
 * Pins down two small value types of the synthesis front end. The preset tests compare one table
 * of expected renderings with the code in both directions, then probe how far command-line
 * spelling may stray. Raw values are matched exactly while command-line words are folded to lower
 * case first, so the two parsers are checked with words that only the other one accepts. The error
 * test compares complete sentences, fixing the wording around the carried text.
 */
#include "Velomir/TTS/FrontEnd/TTSError.hpp"
#include "Velomir/TTS/FrontEnd/TtsComputeUnitPreset.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velomir {
namespace {

using enum TtsComputeUnitPreset;
using coreml::MLComputeUnits;

TEST(TtsComputeUnitPreset, EachPresetHasItsThreeRenderings) {
    struct Row {
        TtsComputeUnitPreset preset;
        const char* raw;
        const char* cli;
        std::optional<MLComputeUnits> units;
    };
    // Rows stand in the order in which allCases lists the presets, because the loop compares the
    // two by index.
    const std::vector<Row> rows{{defaultPreset, "default", "default", std::nullopt},
                                {allAne, "allAne", "all-ane", MLComputeUnits::cpuAndNeuralEngine},
                                {cpuAndGpu, "cpuAndGpu", "cpu-and-gpu", MLComputeUnits::cpuAndGPU},
                                {cpuOnly, "cpuOnly", "cpu-only", MLComputeUnits::cpuOnly},
                                {aneTailGpu, "aneTailGpu", "ane-tail-gpu", std::nullopt}};
    const auto cases = allCases<TtsComputeUnitPreset>();
    // A fatal assertion, since the loop indexes cases with the row count and would read past its
    // end if there were fewer cases.
    ASSERT_EQ(cases.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(cases[i], rows[i].preset) << i;
        EXPECT_EQ(rawValue(rows[i].preset), rows[i].raw);
        EXPECT_EQ(fromRawValue<TtsComputeUnitPreset>(rows[i].raw), rows[i].preset);
        EXPECT_EQ(cliValue(rows[i].preset), rows[i].cli);
        EXPECT_EQ(presetFromCliValue(rows[i].cli), rows[i].preset);
        EXPECT_EQ(uniformUnits(rows[i].preset), rows[i].units) << rows[i].raw;
    }
}

TEST(TtsComputeUnitPreset, CommandLineWordsIgnoreCaseAndNothingElse) {
    // "cpuOnly" and "aneTailGpu" parse because their lower-case forms are listed as spellings of
    // their own. "allAne" folds to "allane", which is not listed, so that raw value is no
    // command-line word.
    const std::vector<std::pair<std::string, std::optional<TtsComputeUnitPreset>>> words{
        {"CPU-Only", cpuOnly},     {"GPU", cpuAndGpu},      {"M5", aneTailGpu},    {"ane", allAne},
        {"Neural-Engine", allAne}, {"cpuandgpu", cpuAndGpu}, {"cpuOnly", cpuOnly}, {"aneTailGpu", aneTailGpu},
        {"allAne", std::nullopt},  {" cpu", std::nullopt},  {"cpu ", std::nullopt}, {"cpu_only", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [word, preset] : words) EXPECT_EQ(presetFromCliValue(word), preset) << "'" << word << "'";
    for (const char* word : {"all-ane", "cpu-only", "Default", "cpu"})
        EXPECT_EQ(fromRawValue<TtsComputeUnitPreset>(word), std::nullopt) << word;
}

TEST(TTSError, DescriptionsPutFixedWordsAroundTheText) {
    const std::vector<std::pair<TTSError, std::string>> errors{
        {TTSError::downloadFailed("timed out"), "Download failed: timed out"},
        {TTSError::downloadFailed(""), "Download failed: "},
        {TTSError::corruptedModel("G2PEncoder"), "Model G2PEncoder is corrupted"},
        {TTSError::modelNotFound("kokoro"), "Model kokoro not found"},
        {TTSError::processingFailed("no phonemes"), "Processing failed: no phonemes"}};
    // The expected side is a std::string, so the comparison is of characters and not of the
    // pointer that what() returns.
    for (const auto& [error, description] : errors) EXPECT_EQ(error.what(), description);
    EXPECT_EQ(TTSError::modelNotFound("kokoro").message(), "kokoro");
    EXPECT_EQ(TTSError::corruptedModel("x").errorCase(), TTSError::Case::corruptedModel);
}

}  // namespace
}  // namespace velomir
