/*
 * Checks the chunk sizes' names and both streaming configurations: how load fills in absent or
 * mistyped keys, how promptId falls back, what validate refuses and what describe prints. Most
 * cases load a small JSON file from the testdata folder; the validation table instead edits one
 * field of a default configuration, so each row has a single cause of failure.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronChunkSize.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualStreamingConfig.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronStreamingConfig.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/Foundation/Error.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace velomir {
namespace {

// Falls back to the working directory when the variable is unset, as the tokenizer tests do.
std::filesystem::path metadataFile(const std::string& name) {
    const char* root = std::getenv("QUENDRA_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "Velomir/ASR/Streaming/Nemotron/testdata/metadata" / name;
}

// Returns the message of an ASRError, so one comparison shows both that the action threw and what
// it said. An exception of another type isn't caught here and fails the test; an action that
// doesn't throw gives "no failure", which matches no expected message.
std::string configFailureOf(auto&& action) {
    try {
        action();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        return error.what();
    }
    return "no failure";
}

using Shape = std::vector<std::int64_t>;

TEST(NemotronChunkSize, NamesItsRepositoryAndVariantFolder) {
    // A length without a variant gives no value; it isn't rounded to the nearest one.
    EXPECT_EQ(nemotronChunkSize(1000), std::nullopt);
    EXPECT_EQ(nemotronChunkSize(1120), NemotronChunkSize::ms1120);
    EXPECT_EQ(variantFolder(NemotronChunkSize::ms560), "nemotron_coreml_560ms");
    std::vector<int> lengths;
    // Running over the whole list checks the folder of every size in it, while the lengths
    // compared afterwards fix the list's members and their order.
    for (const auto size : kAllNemotronChunkSizes) {
        lengths.push_back(rawValue(size));
        // The variant folder is where the hub keeps the repository's files.
        EXPECT_EQ(subPath(repo(size)), variantFolder(size));
    }
    EXPECT_EQ(lengths, (std::vector<int>{2240, 1120, 560}));
    EXPECT_EQ(repo(NemotronChunkSize::ms2240), Repo::nemotronStreaming2240);
}

TEST(NemotronStreamingConfig, MissingKeysReadAsThe1120msModelNotTheBuiltIn2240msOne) {
    const auto read = NemotronStreamingConfig::load(metadataFile("empty.json"));
    // The values are given by position, so reordering the struct's fields would change what this
    // line means.
    const auto expected = NemotronStreamingConfig{16000, 128, 112, 1120, 9, 121, 1024, 1024, 1024, 640, 2,
                                                  Shape{1, 24, 70, 1024}, Shape{1, 24, 1024, 8}};
    EXPECT_EQ(read, expected);
    const NemotronStreamingConfig builtIn;
    // 224 frames of 160 samples are 35840; the 112 frames read from the empty file give 17920.
    EXPECT_EQ((std::vector{builtIn.chunkMelFrames, builtIn.chunkMs, builtIn.totalMelFrames, builtIn.chunkSamples()}),
              (std::vector<std::int64_t>{224, 2240, 233, 35840}));
    EXPECT_EQ(read.chunkSamples(), 17920);
    EXPECT_NO_THROW(read.validate());
    EXPECT_NO_THROW(builtIn.validate());
}

TEST(NemotronStreamingConfig, TakesOnlyIntegersAndRefusesFilesThatAreNoObject) {
    // The mistyped sample_rate falls back to 16000 while mel_features is still read as 80: one bad
    // key doesn't affect the others.
    const auto typed = NemotronStreamingConfig::load(metadataFile("sample-rate-string.json"));
    EXPECT_EQ(typed.sampleRate, 16000);
    EXPECT_EQ(typed.melFeatures, 80);
    const auto mixed = NemotronStreamingConfig::load(metadataFile("mixed-types.json"));
    EXPECT_EQ(mixed.chunkMelFrames, 56);  // 56.0 is an integer
    EXPECT_EQ(mixed.chunkMs, 1120);       // 560.5 is not
    EXPECT_EQ(mixed.decoderLayers, 2);    // nor is true
    EXPECT_EQ(mixed.vocabSize, 1024);
    EXPECT_EQ(mixed.cacheTimeShape, (Shape{1, 24, 1024, 8}));
    // Both files parse as JSON, so the refusal comes from the type of the top level and not from
    // the parser.
    for (const char* file : {"top-level-array.json", "top-level-number.json"})
        EXPECT_EQ(configFailureOf([&] { NemotronStreamingConfig::load(metadataFile(file)); }),
                  "ASR processing failed: Invalid metadata.json format")
            << file;
    // A missing file and broken JSON surface as their own exception types, not as ASRError, so a
    // caller that catches ASRError alone won't see them.
    EXPECT_THROW(NemotronStreamingConfig::load(metadataFile("missing.json")), foundation::Error);
    // The stream on the next line is a temporary that closes at the end of its statement, so the
    // cut-off text is on disk before load opens the file.
    const auto notJSON = std::filesystem::path(::testing::TempDir()) / "nemotron-not-json.json";
    { std::ofstream(notJSON) << "{\"chunk_ms\": "; }
    EXPECT_THROW(NemotronStreamingConfig::load(notJSON), nlohmann::json::parse_error);
    std::filesystem::remove(notJSON);
}

TEST(NemotronMultilingualStreamingConfig, DerivedDefaultsFollowTheValuesRead) {
    using Config = NemotronMultilingualStreamingConfig;
    // Here an empty object does equal the member defaults, unlike in the English configuration.
    EXPECT_EQ(Config::load(metadataFile("empty.json")), Config{});
    EXPECT_EQ(Config{}.promptDictionary, (std::map<std::string, std::int64_t>{{"auto", 101}}));
    EXPECT_TRUE(Config{}.langTagTokenIds.empty());
    struct Case {
        const char* file;
        std::int64_t chunkMs, totalMelFrames, preEncodeCache, vocabSize, blankIdx;
    };
    // 56 frames give 56 * 10 = 560 ms and 56 + 9 = 65 total frames, and still 65 when the cache
    // read is 20. A blank_idx of 0 is a value that was read, so it isn't replaced by the
    // vocabulary size. In the mixed file 560.5 is refused as chunk_ms, and the derived 560 takes
    // its place.
    for (const auto& c : std::vector<Case>{
             {"chunk-56.json", 560, 65, 9, 13087, 13087},
             {"chunk-56-cache-20.json", 560, 65, 20, 13087, 13087},
             {"vocab-4096.json", 1120, 121, 9, 4096, 4096},
             {"vocab-4096-blank-0.json", 1120, 121, 9, 4096, 0},
             {"mixed-types.json", 560, 65, 9, 13087, 13087},
         }) {
        const auto config = Config::load(metadataFile(c.file));
        EXPECT_EQ((std::vector{config.chunkMs, config.totalMelFrames, config.preEncodeCache, config.vocabSize,
                               config.blankIdx}),
                  (std::vector{c.chunkMs, c.totalMelFrames, c.preEncodeCache, c.vocabSize, c.blankIdx}))
            << c.file;
    }
    EXPECT_EQ(Config::load(metadataFile("sample-rate-string.json")).sampleRate, 16000);
    const auto real = Config::load(metadataFile("multilingual-560ms.json"));
    // 8960 samples are 56 frames of 160.
    EXPECT_EQ(real.chunkSamples(), 8960);
    EXPECT_EQ(real.promptDictionary.at("ja-JP"), 4);
    EXPECT_EQ(real.langTagTokenIds, (std::set<std::int64_t>{13000, 13001, 13002, 13003, 13004}));
    EXPECT_NO_THROW(real.validate());
    EXPECT_EQ(Config::load(metadataFile("prompts.json")).langTagTokenIds, (std::set<std::int64_t>{4, 5, 6, 7, 99}));
    EXPECT_EQ(configFailureOf([&] { Config::load(metadataFile("top-level-array.json")); }),
              "ASR processing failed: Invalid multilingual metadata.json format");
}

TEST(NemotronMultilingualStreamingConfig, PromptIdTriesTheCodeThenItsRegionFormThenItsLanguage) {
    const auto config = NemotronMultilingualStreamingConfig::load(metadataFile("prompts.json"));
    struct Case {
        std::optional<std::string_view> code;
        std::int64_t id;
    };
    // "EN-GB" is tried as en-GB and ends at en, which is 7. "-en-us" loses its leading dash and is
    // tried as en-US, which is 5, but "en-us-x" is tried as en-US-X and ends at en. "-" has no
    // pieces left and "xx" no entry, so both get the default 101.
    for (const auto& c : std::vector<Case>{{std::nullopt, 101}, {"", 101}, {"xx", 101}, {"en-US", 5}, {"en_us", 5},
                                           {"EN-GB", 7}, {"en", 7}, {"-en-us", 5}, {"en-us-x", 7}, {"-", 101}})
        EXPECT_EQ(config.promptId(c.code), c.id) << (c.code ? *c.code : "(none)");
}

TEST(NemotronConfigValidation, RefusesWhatNoModelHasNamingTheKeyAndValue) {
    // A huge cache is refused from its shape alone, before anything is sized from it.
    const auto huge = NemotronStreamingConfig::load(metadataFile("huge-cache.json"));
    // load keeps the oversized dimension as it stands; the refusal comes from validate.
    EXPECT_EQ(huge.cacheChannelShape, (Shape{1, 24, 70, 1000000000000}));
    EXPECT_EQ(configFailureOf([&] { huge.validate(); }),
              "ASR processing failed: Invalid metadata.json value: cache_channel_shape = [1, 24, 70, "
              "1000000000000] (must hold at most 67108864 elements)");
    using Edit = void (*)(NemotronMultilingualStreamingConfig&);
    struct Case {
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        Edit edit;
        const char* message;
    };
    // Two dimensions of -1 multiply to a positive size, so that row needs the check on each
    // dimension. Total frames of 8 fall just below the default pre-encode cache of 9, and
    // 2147483648 is one more than a signed 32-bit integer holds.
    for (const auto& c : std::vector<Case>{
             {[](auto& m) { m.cacheTimeShape = {1, 24, 1024}; }, "cache_time_shape = [1, 24, 1024] (must have 4"},
             {[](auto& m) { m.cacheChannelShape = {1, 0, 56, 1024}; }, "cache_channel_shape = [1, 0, 56, 1024] (every"},
             {[](auto& m) { m.cacheChannelShape = {-1, -1, 56, 1024}; }, "cache_channel_shape = [-1, -1, 56, 1024]"},
             {[](auto& m) { m.chunkMelFrames = 0; }, "chunk_mel_frames = 0 (must be from 1"},
             {[](auto& m) { m.totalMelFrames = 8; }, "total_mel_frames = 8 (must be from 9"},
             {[](auto& m) { m.blankIdx = std::int64_t(1) << 31; }, "blank_idx = 2147483648"},
             {[](auto& m) { m.defaultPromptId = -(std::int64_t(1) << 40); }, "default_prompt_id = -1099511627776"},
             {[](auto& m) { m.promptDictionary["de"] = std::int64_t(1) << 32; }, "prompt_dictionary.de = 4294967296"},
             {[](auto& m) { m.langTagTokenIds.insert(std::int64_t(1) << 33); }, "lang_tag_token_ids = 8589934592"},
         }) {
        // Made anew for each row, so one edit can't carry over into the next.
        NemotronMultilingualStreamingConfig config;
        c.edit(config);
        // Searches for a fragment, since the rows leave out the start of the message and its exact
        // limits.
        EXPECT_NE(configFailureOf([&] { config.validate(); }).find(c.message), std::string::npos) << c.message;
    }
}

TEST(NemotronConfigValidation, DescribesTheGeometryAsTheLoaderLogsIt) {
    EXPECT_EQ(NemotronStreamingConfig{}.describe(), "2240ms chunks, 224 mel frames");
    NemotronMultilingualStreamingConfig multilingual;
    // Setting the field directly leaves blankIdx at 13087, because the link between the two is
    // made in load. describe doesn't mind, as it prints without validating.
    multilingual.vocabSize = 12;
    EXPECT_EQ(multilingual.describe(), "1120ms chunks, vocab=12, 128 prompts");
}

}  // namespace
}  // namespace velomir
