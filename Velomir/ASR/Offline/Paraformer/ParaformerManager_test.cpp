/*
 * Runs the Paraformer model set and manager end to end against small generated bundles, so no real
 * model or network is needed. Sets are shared across tests by name, while tests that delete or
 * replace files work in a folder of their own. Clips are scripted tones: a word is a frame number
 * and a token id, and the generated models turn it back into that token. The same scripted
 * recording is reused with different layouts and vocabularies, so a change in its text or times
 * points to the layout or vocabulary under test.
 */
#include "Velomir/ASR/Offline/Paraformer/ParaformerManager.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/ASR/Offline/Paraformer/ParaformerConfig.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ASR/Offline/testdata/OfflineModelFixtures.hpp"
#include "tools/mlbundle/PackageWriter.hpp"
#include "tools/mlbundle/ParaformerBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using coreml::MLMultiArray;
using testhub::errorOf;
using offlinetest::logitsOf;

// One generated set per name, written once for the whole test program.
const fs::path& paraformerSet(const std::string& name, const mlbundle::ParaformerBundles& layout = {}) {
    // The name alone picks the set once it is written, so each different layout needs a name of
    // its own; reusing "set" with other options would give back the first bundles.
    return offlinetest::generatedSet(name, layout, mlbundle::writeParaformerBundles);
}

ParaformerManager paraformerManagerFor(const fs::path& folder, std::optional<TokenVocabulary> vocabulary = std::nullopt) {
    auto models = ParaformerModels::load(folder, ParaformerPrecision::fp16);
    // The swap must happen before the move below, since the manager keeps its models private. The
    // models still emit their scripted ids; just the id-to-text table changes.
    if (vocabulary) models.vocabulary = *vocabulary;
    return ParaformerManager(std::move(models));
}

// Walks one cache folder through its states in order: nothing there, fp16 alone, one bundle
// hollowed out, then a forced fetch. The downloader records each request but writes no files, so
// the test puts the bundles in place itself, and the length of `downloads` tells whether a call
// fetched or found the files present.
TEST(ParaformerModels, FindsAndFetchesThePrecisionsFiles) {
    offlinetest::ModelCacheHome cache;
    auto& log = cache.log;
    auto& downloads = cache.downloads;
    const fs::path models = cache.models, folder = models / "paraformer-large-zh";
    EXPECT_EQ(ParaformerModels::defaultCacheDirectory(), models);
    const auto downloader = cache.downloader();

    EXPECT_EQ(ParaformerModels::download(ParaformerPrecision::fp16, false, {}, downloader), folder);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].repo, Repo::paraformerLargeZh);
    EXPECT_EQ(downloads[0].directory, models);
    EXPECT_EQ(downloads[0].variant, std::nullopt);
    EXPECT_EQ(log.messages("ParaformerModels"), (std::vector<std::string>{"Downloading Paraformer models from HuggingFace...",
                                                                           "Successfully downloaded Paraformer models"}));

    // The fp16 build alone: there for fp16, not for int8, whose encoder is then missing.
    mlbundle::writeParaformerBundles(folder);
    // The writer lays down both precisions, so the int8 pair is taken away to leave a folder that
    // is complete for fp16 only.
    for (const char* name : {"ParaformerEncoder_int8.mlmodelc", "ParaformerDecoder_int8.mlmodelc"}) fs::remove_all(folder / name);
    EXPECT_TRUE(ParaformerModels::modelsExist(folder, ParaformerPrecision::fp16));
    EXPECT_FALSE(ParaformerModels::modelsExist(folder, ParaformerPrecision::int8));
    // Both int8 bundles are gone, but the encoder is loaded before the decoder, so it is the one
    // the error names.
    EXPECT_EQ(errorOf([&] { ParaformerModels::load(folder, ParaformerPrecision::int8); }),
              "ASR processing failed: Paraformer model not found: ParaformerEncoder_int8");
    // Without force a complete folder ends the call early: the request count stays at 1 and the
    // log says the models were present.
    ParaformerModels::download(ParaformerPrecision::fp16, false, {}, downloader);
    EXPECT_EQ(downloads.size(), 1u);
    EXPECT_EQ(log.messages("ParaformerModels").back(), "Paraformer models already present at: " + folder.string());

    // A bundle that is only a folder name is not there; force removes the folder and fetches.
    fs::remove_all(folder / "ParaformerCifAlphas.mlmodelc");
    fs::create_directories(folder / "ParaformerCifAlphas.mlmodelc");
    EXPECT_FALSE(ParaformerModels::modelsExist(folder, ParaformerPrecision::fp16));
    // The recording downloader puts nothing back, so the missing folder afterwards shows that
    // force removed it, and the second request shows that a fetch followed.
    ParaformerModels::download(ParaformerPrecision::int8, true, {}, downloader);
    EXPECT_EQ(downloads.size(), 2u);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(ParaformerModels::requiredModels(ParaformerPrecision::int8),
              (ModelNames::NameSet{"ParaformerPreprocessor.mlmodelc", "ParaformerEncoder_int8.mlmodelc",
                                   "ParaformerCifAlphas.mlmodelc", "ParaformerDecoder_int8.mlmodelc", "vocab.json"}));
    // Raw values match by exact case: "fp16" is the known spelling.
    EXPECT_EQ(fromRawValue<ParaformerPrecision>("FP16"), std::nullopt);
}

TEST(ParaformerModels, ReadsThePiecesInEitherForm) {
    const auto array = ParaformerModels::load(paraformerSet("set"), ParaformerPrecision::int8).vocabulary;
    const auto object = ParaformerModels::loadVocabulary(paraformerSet("object", {.objectVocabulary = true}));
    EXPECT_EQ(array.size(), std::size_t(mlbundle::kParaformerVocabularySize));
    EXPECT_EQ(object, array);  // "+1", "+3", … read as their ids, "unk" skipped
    EXPECT_EQ(array.at(7), "he@@");
}

// An encoder present just as a package does not count for modelsExist, yet load accepts it and
// compiles it. The transcription then shows that the compiled encoder really works.
TEST(ParaformerModels, CompilesAPackageOnlyModel) {
    testhub::TemporaryFolder folder;
    mlbundle::writeParaformerBundles(folder.path());
    const fs::path bundle = folder.path() / "ParaformerEncoder.mlmodelc";
    mlbundle::writePackageOfBundle(bundle, folder.path() / "ParaformerEncoder.mlpackage");
    // The package is made from the bundle, so the bundle can go only after the package has been
    // written.
    fs::remove_all(bundle);
    EXPECT_FALSE(ParaformerModels::modelsExist(folder.path(), ParaformerPrecision::fp16));
    auto manager = ParaformerManager(ParaformerModels::load(folder.path(), ParaformerPrecision::fp16));
    EXPECT_EQ(manager.transcribe(mlbundle::paraformerScriptedAudio(mlbundle::paraformerRecordingScript(), 48000)),
              "你好世界he@@ llo world");
    EXPECT_FALSE(fs::exists(bundle));  // compiled elsewhere, not beside the package
}

// The clip is 48000 samples, 3 s at 16 kHz, or 50 frames of 60 ms. Seven tokens fire; plain text
// keeps "he@@" and "llo" apart, while the timestamped path joins them, which leaves six segments.
TEST(ParaformerManager, HearsTheScriptedClip) {
    auto manager = paraformerManagerFor(paraformerSet("set"));
    const auto clip = mlbundle::paraformerScriptedAudio(mlbundle::paraformerRecordingScript(), 48000);
    EXPECT_EQ(manager.transcribe(clip), "你好世界he@@ llo world");
    const auto segments = manager.transcribeWithTimestamps(clip);
    std::vector<std::string> texts;
    for (const auto& segment : segments) texts.push_back(segment.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"你", "好", "世", "界", "hello", "world"}));
    // Each tone is 60 ms at frame 2, 7, …: its span is where it sounds (within the averaging).
    ASSERT_EQ(segments.size(), 6u);
    // Frame 2 sounds from 0.12 to 0.18 s, energy frames 12 to 17. The three-frame average widens
    // that by one on either side, to 11 and 18, hence 0.11 and 0.18. The tolerance allows one 10
    // ms energy frame of drift.
    EXPECT_NEAR(segments[0].startTime, 0.11, 0.011);
    EXPECT_NEAR(segments[0].endTime, 0.18, 0.011);
    EXPECT_NEAR(segments[4].startTime, 1.31, 0.011);  // he@@ at frame 22 to ▁llo's end at frame 28
    EXPECT_NEAR(segments[4].endTime, 1.68, 0.011);
}

TEST(ParaformerManager, DecodesAtMostTheTokenLimit) {
    // 200 tones of 一 (id 10), one every other frame of the first 400.
    std::vector<mlbundle::ParaformerWord> words;
    // The last tone is at frame 398, inside the 512 frames that are heard, so the cut to 128
    // tokens can come only from the token limit.
    for (std::int64_t k = 0; k < 200; ++k) words.push_back({2 * k, 10});
    const auto clip = mlbundle::paraformerScriptedAudio(words, 400 * mlbundle::kParaformerFrameSamples);
    std::string expected;
    for (int k = 0; k < ParaformerConfig::maxTokens; ++k) expected += "一";
    EXPECT_EQ(paraformerManagerFor(paraformerSet("set")).transcribe(clip), expected);
}

TEST(ParaformerManager, FiresNothingOnSilenceWithoutTheDecoder) {
    // The decoder of this set has no "logits": running it would fail.
    auto manager = paraformerManagerFor(paraformerSet("no-logits", {.renamedOutput = "logits"}));
    const std::vector<float> silence(32000, 0.0f);
    EXPECT_EQ(manager.transcribe(silence), "");
    EXPECT_TRUE(manager.transcribeWithTimestamps(silence).empty());
    // The same manager must fail on speech: this shows that the decoder really is broken, and so
    // that the two silent calls above returned before reaching it.
    const auto clip = mlbundle::paraformerScriptedAudio(mlbundle::paraformerRecordingScript(), 48000);
    EXPECT_EQ(errorOf([&] { manager.transcribe(clip); }), "ASR processing failed: Paraformer decoder produced no `logits`");
}

TEST(ParaformerManager, TextKeepsKnownPiecesAboveTheSpecialIds) {
    auto manager = paraformerManagerFor(paraformerSet("set"), TokenVocabulary{{1, "<s>"}, {5, "\u2581hello"}, {6, "cd"}, {7, "\u2581world"}});
    // Id 1 is dropped although the vocabulary has it, because ids below 3 are special; id 2 falls
    // under the same rule. That leaves "▁hello" and "▁world", whose marks become spaces, and the
    // leading space is trimmed.
    EXPECT_EQ(manager.decodeText(*logitsOf({1, 5, 2, 7}), 4), "hello world");
    EXPECT_EQ(manager.decodeText(*logitsOf({5, 7, 4}), 1), "hello");  // only the first rows count
    auto pieces = paraformerManagerFor(paraformerSet("set"), TokenVocabulary{{5, "ab@@"}, {6, "cd"}});
    // Plain text keeps "@@", and no space appears because "cd" has no word-start mark.
    EXPECT_EQ(pieces.decodeText(*logitsOf({5, 6}), 2), "ab@@cd");
    // One row of scores for two tokens must end in an error, not in a read past the array.
    EXPECT_EQ(errorOf([&] { pieces.decodeText(*logitsOf({5}), 2); }),
              "ASR processing failed: Paraformer decoder output `logits` is [1, 1, 8], not [1, 2 or more, vocabulary]");

    // Tokens still fire and are decoded here, but no id has a text, so both calls come back empty
    // without an error.
    auto empty = paraformerManagerFor(paraformerSet("set"), TokenVocabulary{});
    const auto clip = mlbundle::paraformerScriptedAudio(mlbundle::paraformerRecordingScript(), 48000);
    EXPECT_EQ(empty.transcribe(clip), "");
    EXPECT_TRUE(empty.transcribeWithTimestamps(clip).empty());
}

TEST(ParaformerManager, ReadsHalfEncoderRowsAndChecksTheirSize) {
    auto half = paraformerManagerFor(paraformerSet("half", {.halfEncoderOutput = true}));
    const auto clip = mlbundle::paraformerScriptedAudio(mlbundle::paraformerRecordingScript(), 48000);
    EXPECT_EQ(half.transcribe(clip), "你好世界he@@ llo world");
    // Four rows are enough for the four asked for, so only the width of 256 against 512 can trip
    // the check.
    auto narrow = MLMultiArray::make({1, 4, 256}, coreml::MLMultiArrayDataType::float32);
    EXPECT_EQ(errorOf([&] { ParaformerManager::encoderFrames(*narrow, 4, 512); }),
              "ASR processing failed: Paraformer encoder output `enc_out` is [1, 4, 256], not [1, 4 or more, 512 or more]");
}

}  // namespace
}  // namespace velomir
