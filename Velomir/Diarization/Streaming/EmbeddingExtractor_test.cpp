/*
 * Checks getEmbeddings from both sides of the model: what is fed into it and what is made of its
 * answer. Scripted models record the waveforms and masks they receive, which shows the threshold,
 * the repetition of short audio and the spill of long audio into the later rows. Models with a
 * fixed answer cover the reading of the output and the failures, whose messages are compared word
 * for word.
 */
#include "Velomir/Diarization/Streaming/EmbeddingExtractor.hpp"

#include "Velomir/Diarization/Streaming/testdata/ScriptedDiarizerModels.hpp"
#include "Velomir/Errors/DiarizerError.hpp"

#include <gtest/gtest.h>
#include <numeric>

namespace velomir {
namespace {

using testmodels::ScriptedDiarizer;
using Masks = std::vector<std::vector<float>>;

// Counts up from 1, so neighbouring values differ and none is zero: a shifted copy, a wrong repeat
// or zero padding shows up in a comparison. The counts used here are small enough for a float to
// hold exactly.
std::vector<float> rampOf(std::size_t count) {
    std::vector<float> values(count);
    std::iota(values.begin(), values.end(), 1.0f);
    return values;
}

TEST(EmbeddingExtractor, RunsOnlyMasksThatReachTheThreshold) {
    ScriptedDiarizer script;
    // The answer depends on the mask, so a result can be traced to its input: the mask that starts
    // with 1 gives 256 values of 2.
    script.embed = [](const std::vector<float>& mask) { return std::vector<float>(256, mask[0] + 1); };
    const EmbeddingExtractor extractor(script.embeddingModel());
    EXPECT_TRUE(extractor.getEmbeddings(rampOf(160000), {}, 10).empty());
    EXPECT_TRUE(script.waveformsSeen.empty());

    // The two masks sit on either side of the limit: 19 × 0.5 = 9.5 stays below 10, while 10 × 1 =
    // 10 meets it exactly and must run.
    std::vector<float> nineAndAHalf(589, 0.0f), ten(589, 0.0f);
    std::fill_n(nineAndAHalf.begin(), 19, 0.5f);
    std::fill_n(ten.begin(), 10, 1.0f);
    const auto embeddings = extractor.getEmbeddings(rampOf(160000), {nineAndAHalf, ten}, 10);
    ASSERT_EQ(embeddings.size(), 2u);
    EXPECT_EQ(embeddings[0], std::vector<float>(256, 0.0f));
    EXPECT_EQ(embeddings[1], std::vector<float>(256, 2.0f));
    // Two embeddings but one recorded mask: the zeros of the first came without a model run.
    ASSERT_EQ(script.masksSeen.size(), 1u);
    EXPECT_EQ(script.masksSeen[0], ten);  // 160,000 samples: the whole mask, not repeated
    // Rows 1 and 2 of the mask stay zero.
    EXPECT_EQ(std::accumulate(script.masksSeen[0].begin(), script.masksSeen[0].end(), 0.0f), 10.0f);
}

TEST(EmbeddingExtractor, RepeatsShortAudioAndTheMaskFramesItCovers) {
    ScriptedDiarizer script;
    const EmbeddingExtractor extractor(script.embeddingModel());
    const auto audio = rampOf(100000);
    extractor.getEmbeddings(audio, {std::vector<float>(589, 1.0f)}, 10);
    const auto& waveform = script.waveformsSeen.at(0);
    // Three rows of 160,000 samples, stored one after the other.
    ASSERT_EQ(waveform.size(), 480000u);
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), waveform.begin()));
    // The 100,000 samples leave 60,000 free in row 0, which the start of the audio fills again.
    EXPECT_TRUE(std::equal(audio.begin(), audio.begin() + 60000, waveform.begin() + 100000));
    EXPECT_TRUE(std::all_of(waveform.begin() + 160000, waveform.end(), [](float v) { return v == 0; }));

    // 80,000 samples cover (589 × 80,000 + 80,000) / 160,000 = 295 frames: mask values 0 to 294,
    // then those again.
    const auto mask = rampOf(589);
    // Index 1 below is this second call, because the same script already recorded the mask of the
    // first.
    extractor.getEmbeddings(rampOf(80000), {mask}, 10);
    const auto& seen = script.masksSeen.at(1);
    std::vector<float> expected(mask.begin(), mask.begin() + 295);
    // 295 covered frames leave 589 − 295 = 294 to fill, one fewer than a whole repeat.
    expected.insert(expected.end(), mask.begin(), mask.begin() + 294);
    EXPECT_EQ(seen, expected);
}

// 400,000 samples fill rows 0 and 1 and the first 80,000 places of row 2, leaving 80,000 zeros at
// the end.
TEST(EmbeddingExtractor, LongAudioContinuesIntoTheOtherRows) {
    ScriptedDiarizer script;
    const EmbeddingExtractor extractor(script.embeddingModel());
    const auto audio = rampOf(400000);
    extractor.getEmbeddings(audio, {std::vector<float>(589, 1.0f)}, 10);
    const auto& waveform = script.waveformsSeen.at(0);
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), waveform.begin()));
    EXPECT_TRUE(std::all_of(waveform.begin() + 400000, waveform.end(), [](float v) { return v == 0; }));
}

// An embedding model whose output is `output` under `name`.
std::shared_ptr<const coreml::MLModel> embeddingAnswering(const std::string& name, std::shared_ptr<coreml::MLMultiArray> output) {
    coreml::MLModelDescription description;
    description.inputDescriptionsByName["waveform"] = testmodels::anyArray("waveform");
    description.inputDescriptionsByName["mask"] = testmodels::anyArray("mask");
    description.outputDescriptionsByName[name] = testmodels::anyArray(name);
    // The capture copies the name and the shared pointer, so the model can answer after this
    // function has returned.
    return testmodels::model(description, [=](const coreml::MLFeatureProvider&, coreml::MLState*) {
        return std::map<std::string, coreml::MLFeatureValue>{{name, coreml::MLFeatureValue(output)}};
    });
}

TEST(EmbeddingExtractor, ReadsRowZerosValuesAndRefusesWhatItCannotRead) {
    auto rows = testmodels::floats({3, 256});
    // Row 0 holds 1 to 256 and row 1 starts at 257, so a result equal to rampOf(256) can only come
    // from row 0.
    for (std::size_t i = 0; i < rows->count(); ++i) rows->setValue(i, static_cast<double>(i + 1));
    const Masks ones{std::vector<float>(589, 1.0f)};
    EXPECT_EQ(EmbeddingExtractor(embeddingAnswering("embedding", rows)).getEmbeddings(rampOf(10), ones, 10)[0], rampOf(256));
    // The model answers under another name, which counts as a missing output and gives zeros
    // instead of an error.
    EXPECT_EQ(EmbeddingExtractor(embeddingAnswering("vector", rows)).getEmbeddings(rampOf(10), ones, 10)[0],
              std::vector<float>(256, 0.0f));

    const auto processingFailure = [](const EmbeddingExtractor& extractor, const Masks& masks) -> std::string {
        try {
            extractor.getEmbeddings(rampOf(10), masks, 0);
        } catch (const DiarizerError& error) {
            EXPECT_EQ(error.errorCase(), DiarizerError::Case::processingFailed);
            return error.what();
        }
        // Returned when nothing was thrown, so that the comparison with the expected message fails
        // visibly.
        return "no failure";
    };
    // 255 values are one short of an embedding, the nearest size that must be refused.
    EXPECT_EQ(processingFailure(EmbeddingExtractor(embeddingAnswering("embedding", testmodels::floats({1, 255}))), ones),
              "Processing failed: Embedding output \"embedding\" is [1, 255], fewer than 256 values");
    EXPECT_EQ(processingFailure(EmbeddingExtractor(embeddingAnswering("embedding", rows)),
                                {std::vector<float>(589, 1.0f), std::vector<float>(588, 1.0f)}),
              "Processing failed: Embedding masks of one call must have one length, not 589 and 588");
}

}  // namespace
}  // namespace velomir
