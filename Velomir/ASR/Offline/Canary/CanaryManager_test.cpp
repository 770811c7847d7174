#include "Velomir/ASR/Offline/Canary/CanaryManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/ASR/Offline/Canary/CanaryConfig.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ASR/Offline/testdata/OfflineModelFixtures.hpp"
#include "tools/mlbundle/CanaryBundles.hpp"
#include "tools/mlbundle/PackageWriter.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testhub::errorOf;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using TokenIds = std::vector<std::int64_t>;

std::vector<std::int32_t> defaultPrompt() { return {CanaryConfig::defaultPrompt.begin(), CanaryConfig::defaultPrompt.end()}; }

// One generated set per layout, written once for the whole test program.
const fs::path& canarySet(const std::string& name, const mlbundle::CanaryBundles& layout = {}) {
    return offlinetest::generatedSet(name, layout, mlbundle::writeCanaryBundles);
}

CanaryManager canaryManagerFor(const fs::path& folder, CanaryPrecision precision = CanaryPrecision::int4,
                         std::vector<std::int32_t> prompt = defaultPrompt()) {
    return CanaryManager(CanaryModels::load(folder, precision), std::move(prompt));
}

// The script's tokens from `firstFrame` on, as the decoder should give them back.
TokenIds scriptedTokens(const std::vector<mlbundle::CanaryWord>& words) {
    TokenIds tokens;
    for (const auto& word : words) tokens.push_back(word.token);
    return tokens;
}

TEST(CanaryModels, DownloadsUnlessThePrecisionsFilesAreThere) {
    offlinetest::ModelCacheHome cache;
    auto& log = cache.log;
    auto& downloads = cache.downloads;
    const fs::path models = cache.models, folder = models / "canary-1b-v2";
    EXPECT_EQ(CanaryModels::defaultCacheDirectory(), models);
    const auto downloader = cache.downloader();

    EXPECT_EQ(CanaryModels::download(CanaryPrecision::int4, false, {}, downloader), folder);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].repo, Repo::canary1bV2);
    EXPECT_EQ(downloads[0].directory, models);
    EXPECT_EQ(downloads[0].variant, "int4");
    EXPECT_EQ(log.messages("CanaryModels"), (std::vector<std::string>{"Downloading Canary models (int4) from HuggingFace...",
                                                                       "Successfully downloaded Canary models"}));

    // The 8-bit build alone: present for int8, not for int4.
    for (const char* name : {"Preprocessor.mlmodelc", "Projection.mlmodelc", "EncoderInt8.mlmodelc", "DecoderInt8.mlmodelc"})
        fs::create_directories(folder / name);
    mlbundle::writeTextFile(folder / "vocab.json", "{}");
    EXPECT_TRUE(CanaryModels::modelsExist(folder, CanaryPrecision::int8));
    EXPECT_FALSE(CanaryModels::modelsExist(folder, CanaryPrecision::int4));
    CanaryModels::download(CanaryPrecision::int8, false, {}, downloader);
    EXPECT_EQ(downloads.size(), 1u);
    EXPECT_EQ(log.messages("CanaryModels").back(), "Canary models already present at: " + folder.string());
    CanaryModels::download(CanaryPrecision::int4, false, {}, downloader);
    EXPECT_EQ(downloads.size(), 2u);

    CanaryModels::download(CanaryPrecision::int8, true, {}, downloader);
    EXPECT_EQ(downloads.size(), 3u);
    EXPECT_FALSE(fs::exists(folder));
}

TEST(CanaryModels, LoadsEachPrecisionOnItsComputeUnits) {
    using coreml::MLComputeUnits;
    struct Case {
        CanaryPrecision precision;
        MLComputeUnits encoderAndDecoder;
    };
    for (const Case c : {Case{CanaryPrecision::int4, MLComputeUnits::cpuAndNeuralEngine},
                         Case{CanaryPrecision::fp16, MLComputeUnits::cpuAndNeuralEngine},
                         Case{CanaryPrecision::int8, MLComputeUnits::cpuOnly}}) {
        const auto models = CanaryModels::load(canarySet("canary"), c.precision);
        EXPECT_EQ(models.preprocessor->configuration().computeUnits, MLComputeUnits::cpuOnly);
        EXPECT_EQ(models.encoder->configuration().computeUnits, c.encoderAndDecoder);
        EXPECT_EQ(models.decoder->configuration().computeUnits, c.encoderAndDecoder);
        EXPECT_EQ(models.projection->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
        EXPECT_EQ(*models.tokenizer->token(6), "\u2581Hello");
    }
}

TEST(CanaryModels, AMissingModelNamesItselfAndAPackageIsCompiled) {
    testhub::CapturedLog log;
    const auto& missing = canarySet("no-decoder-int4", {.omittedModel = "DecoderInt4"});
    EXPECT_EQ(errorOf([&] { CanaryModels::load(missing, CanaryPrecision::int4); }),
              "ASR processing failed: Canary model not found: DecoderInt4");
    // The preprocessor and the encoder were loaded before the decoder was missed.
    const auto lines = log.messages("CoreML");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("Loaded "); }), 2)
        << ::testing::PrintToString(lines);
    EXPECT_NO_THROW(CanaryModels::load(missing, CanaryPrecision::fp16));

    testhub::TemporaryFolder packaged;
    fs::copy(canarySet("canary"), packaged.path(), fs::copy_options::recursive);
    mlbundle::writePackageOfBundle(packaged.path() / "Projection.mlmodelc", packaged.path() / "Projection.mlpackage");
    fs::remove_all(packaged.path() / "Projection.mlmodelc");
    EXPECT_FALSE(CanaryModels::modelsExist(packaged.path(), CanaryPrecision::int4));
    EXPECT_EQ(canaryManagerFor(packaged.path()).transcribe(mlbundle::canaryScriptedAudio({{3, 6}, {5, 7}}, 48000)), "Hello world");
    EXPECT_FALSE(fs::exists(packaged.path() / "Projection.mlmodelc")) << "the compiled form is not kept";
}

TEST(CanaryManager, TranscribesTheScriptedClipAcrossWindows) {
    auto manager = canaryManagerFor(canarySet("canary"));
    const auto script = mlbundle::canaryRecordingScript();
    std::string expected = "Hello world again";
    for (int id = 10; id < mlbundle::kCanaryVocabularySize; ++id) expected += " w" + std::to_string(id);
    expected += ".";
    // 20 s: two windows sharing five words; one window alone gives the words up to 15 s.
    EXPECT_EQ(manager.transcribe(mlbundle::canaryScriptedAudio(script, 320000)), expected);
    const std::vector<float> clip = mlbundle::canaryScriptedAudio(script, 320000);
    const TokenIds first = manager.transcribeWindow({clip.begin(), clip.begin() + 240000});
    std::vector<mlbundle::CanaryWord> heard;
    for (const auto& word : script)
        if (word.frame < 187) heard.push_back(word);
    EXPECT_EQ(first, scriptedTokens(heard));
}

TEST(CanaryManager, WindowEdgeCases) {
    auto manager = canaryManagerFor(canarySet("canary"));
    const auto words = mlbundle::canaryScriptedAudio({{0, 6}, {1, 7}, {186, 8}}, 240000);
    // Silence: the first token is the end token.
    EXPECT_EQ(manager.transcribeWindow(std::vector<float>(16000, 0.0f)), TokenIds{});
    EXPECT_EQ(manager.transcribe(std::vector<float>{}), "");
    EXPECT_EQ(manager.transcribeWindow(words), (TokenIds{6, 7, 8}));

    testhub::CapturedLog log;
    std::vector<float> longer = words;
    longer.push_back(0.5f);
    EXPECT_EQ(manager.transcribeWindow(longer), (TokenIds{6, 7, 8}));
    EXPECT_EQ(log.messages("CanaryManager"),
              std::vector<std::string>{"Audio 240001 samples > 15 s window; truncating to 240000"});

    // A prompt that fills every decoder position leaves nothing to generate.
    auto full = canaryManagerFor(canarySet("canary"), CanaryPrecision::int4, std::vector<std::int32_t>(128, 7));
    EXPECT_EQ(full.transcribe(words), "");
    EXPECT_EQ(errorOf([] { canaryManagerFor(canarySet("canary"), CanaryPrecision::int4, {}); }),
              "ASR processing failed: Canary needs a prompt of at least one token");
}

TEST(CanaryManager, OtherLayoutsOfTheSameNumbers) {
    const auto clip = mlbundle::canaryScriptedAudio(mlbundle::canaryRecordingScript(), 320000);
    const auto expected = canaryManagerFor(canarySet("canary")).transcribe(clip);
    auto half = canaryManagerFor(canarySet("half", {.halfOutputs = true}), CanaryPrecision::fp16);
    EXPECT_EQ(half.transcribe(clip), expected);
    auto undeclared = canaryManagerFor(canarySet("undeclared-ids", {.undeclaredInputIds = true}), CanaryPrecision::int8);
    EXPECT_EQ(undeclared.decoderLength(), CanaryConfig::maxDecoderLength);
    EXPECT_EQ(undeclared.transcribe(clip), expected);

    auto misnamed = canaryManagerFor(canarySet("no-decoder-output", {.decoderOutputMisnamed = true}));
    EXPECT_EQ(errorOf([&] { misnamed.transcribe(clip); }), "ASR processing failed: Canary decoder produced no `decoder`");
}

TEST(CanaryManager, EncoderOutputOfTooFewFramesIsRefused) {
    const auto shortEncoder = MLMultiArray::make({1, 1024, 100}, MLMultiArrayDataType::float32);
    EXPECT_EQ(errorOf([&] { CanaryManager::prepareEncoderOutput(*shortEncoder, 100); }),
              "ASR processing failed: Canary encoder output `encoder` is [1, 1024, 100], not [1, 1024, 188 or more]");
    // Strides are honoured: the time-major copy reads [0, c, t]; the mask keeps max(length, 1).
    const auto encoder = MLMultiArray::make({1, 1024, 190}, MLMultiArrayDataType::float16);
    const std::int64_t at[] = {0, 5, 7};
    encoder->setValue(std::span<const std::int64_t>(at), 0.25);
    const auto [embeddings, mask] = CanaryManager::prepareEncoderOutput(*encoder, 0);
    EXPECT_EQ(embeddings->shape(), (coreml::MLShape{1, 188, 1024}));
    EXPECT_EQ(embeddings->data<float>()[7 * 1024 + 5], 0.25f);
    EXPECT_EQ(mask->data<float>()[0], 1.0f);
    EXPECT_EQ(mask->data<float>()[1], 0.0f);
}

TEST(CanaryManager, ArgmaxKeepsTheFirstGreatestNumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> scores;
        std::int64_t index;
    };
    const Case cases[] = {{{1, 3, 3, 2}, 1}, {{nan, -1, nan, 0.5f}, 3}, {{-inf, -inf}, 0}, {{nan}, 0}};
    for (const auto type : {MLMultiArrayDataType::float32, MLMultiArrayDataType::float16}) {
        for (const Case& c : cases) {
            const auto logits = MLMultiArray::make({1, std::int64_t(c.scores.size())}, type);
            for (std::size_t k = 0; k < c.scores.size(); ++k) logits->setValue(k, c.scores[k]);
            EXPECT_EQ(CanaryManager::argmax(*logits), c.index) << ::testing::PrintToString(c.scores);
        }
    }
}

TEST(CanaryManager, DetokenizeDropsControlTokens) {
    const auto manager = canaryManagerFor(canarySet("canary"));
    struct Case {
        TokenIds tokens;
        std::string text;
    };
    // 1 is "▁", 5 "<|en|>", 6 "▁Hello", 7 "▁world", 9 "."; 99 has no piece. A control token
    // between spaced words leaves both spaces.
    const Case cases[] = {{{5, 6, 7}, "Hello world"}, {{6, 5, 7}, "Hello world"}, {{6, 1, 5, 7}, "Hello  world"},
                          {{6, 99, 9}, "Hello."}, {{1, 5}, ""}, {{}, ""}};
    for (const Case& c : cases) EXPECT_EQ(manager.detokenize(c.tokens), c.text);
}

}  // namespace
}  // namespace velomir
