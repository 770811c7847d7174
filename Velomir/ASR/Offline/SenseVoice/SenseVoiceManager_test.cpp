/*
 * Exercises the SenseVoice recognizer from its model files to its final text, over generated model
 * bundles. The model set's tests come first, then the manager's whole pass and its single steps,
 * and last the splitting of tags, which needs no model. Tests that only read share the sets
 * written by senseVoiceSet, while those that remove or rewrite files work in a folder of their
 * own. Errors and log lines are compared as whole strings, so rewording one in the code fails a
 * test here.
 */
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/ASR/Offline/testdata/OfflineModelFixtures.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/PackageWriter.hpp"
#include "tools/mlbundle/SenseVoiceBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir {

// Failures show the three fields.
void PrintTo(const SenseVoiceTranscription& result, std::ostream* out) {
    *out << "{\"" << result.text << "\", " << result.language.value_or("(none)") << ", [";
    // The space before each tag makes an empty one visible: no tags print as \"[ ]\" and one empty
    // tag as \"[  ]\".
    for (const auto& tag : result.tags) *out << " " << tag;
    *out << " ]}";
}

namespace {

namespace fs = std::filesystem;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using testhub::errorOf;
using offlinetest::logitsOf;
using SenseVoicePrecision = SenseVoiceEncoderPrecision;

// One generated set per name, written once for the whole test program.
const fs::path& senseVoiceSet(const std::string& name, const mlbundle::SenseVoiceBundles& layout = {}) {
    // The name alone picks the set, so a different layout needs a name of its own, as \"half\" and
    // \"no-features\" have; under a used name it would get the earlier files.
    return offlinetest::generatedSet(name, layout, mlbundle::writeSenseVoiceBundles);
}

// The ids are written out, not taken from SenseVoiceConfig, so the expected tags of these tests do
// not move with its defaults.
SenseVoiceManager senseVoiceManagerFor(const fs::path& folder, std::int32_t language = 0, std::int32_t textNorm = 15) {
    return SenseVoiceManager(SenseVoiceModels::load(folder, SenseVoiceEncoderPrecision::int8), language, textNorm);
}

// The vocabulary is swapped after a full load because the constructor insists on both models, even
// for a test that only decodes.
SenseVoiceManager managerWith(TokenVocabulary vocabulary) {
    auto models = SenseVoiceModels::load(senseVoiceSet("set"), SenseVoiceEncoderPrecision::int8);
    models.vocabulary = std::move(vocabulary);
    return SenseVoiceManager(std::move(models));
}

// The words expected in the whole-pass tests follow from this script, so the two change together.
std::vector<float> scriptedClip() {
    return mlbundle::senseVoiceScriptedAudio(mlbundle::senseVoiceRecordingScript(), 32000);
}

// Features [1, frames, 560] holding 1, 2, 3, … in memory order.
std::shared_ptr<MLMultiArray> countingFeatures(std::int64_t frames) {
    auto features = MLMultiArray::make({1, frames, 560}, MLMultiArrayDataType::float32);
    // The values run from 1 to 1000 and start again. None is zero, so a copied value can be told
    // from padding, and since 560 does not divide evenly by 1000 a copy shifted by one frame shows
    // as well.
    for (std::int64_t i = 0; i < frames * 560; ++i) features->data<float>()[i] = float(i % 1000 + 1);
    return features;
}

// The steps build on each other: each starts from the folder and the download count the one before
// left, so they cannot be reordered.
TEST(SenseVoiceModels, FindsAndFetchesThePrecisionsFiles) {
    offlinetest::ModelCacheHome cache;
    auto& log = cache.log;
    auto& downloads = cache.downloads;
    const fs::path models = cache.models, folder = models / "sensevoice-small";
    EXPECT_EQ(SenseVoiceModels::defaultCacheDirectory(), models);
    const auto downloader = cache.downloader();

    // With force on a folder that is not there, the hub is still asked, for the precision's variant.
    EXPECT_EQ(SenseVoiceModels::download(SenseVoicePrecision::fp32, true, {}, downloader), folder);
    // ASSERT, not EXPECT, because the next lines index the first entry and must not run on an
    // empty list.
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].repo, Repo::senseVoiceSmall);
    EXPECT_EQ(downloads[0].directory, models);
    EXPECT_EQ(downloads[0].variant, "fp32");
    EXPECT_EQ(log.messages("SenseVoiceModels"), (std::vector<std::string>{"Downloading SenseVoice models from HuggingFace...",
                                                                           "Successfully downloaded SenseVoice models"}));

    // The preprocessor, the vocabulary and the int8 encoder alone: there for int8 only.
    mlbundle::writeSenseVoiceBundles(folder);
    // Removing the fp16 and fp32 encoders leaves a folder that is complete for one precision and
    // not for the other two.
    for (const char* name : {"SenseVoiceSmall.mlmodelc", "SenseVoiceSmall_fp32.mlmodelc"}) fs::remove_all(folder / name);
    EXPECT_FALSE(SenseVoiceModels::modelsExist(folder, SenseVoicePrecision::fp16));
    EXPECT_TRUE(SenseVoiceModels::modelsExist(folder, SenseVoicePrecision::int8));
    // The preprocessor is loaded before the encoder, so an error that names the encoder also shows
    // that the preprocessor was found.
    EXPECT_EQ(errorOf([&] { SenseVoiceModels::load(folder, SenseVoicePrecision::fp32); }),
              "ASR processing failed: SenseVoice model not found: SenseVoiceSmall_fp32");
    EXPECT_EQ(SenseVoiceModels::download(SenseVoicePrecision::int8, false, {}, downloader), folder);
    // Still the one request from the forced download: with the files present and force off, the
    // hub is not asked.
    EXPECT_EQ(downloads.size(), 1u);
    EXPECT_EQ(log.messages("SenseVoiceModels").back(), "SenseVoice models already present at: " + folder.string());

    // A bundle that is only a folder name is not there; force removes the folder and fetches.
    fs::remove_all(folder / "SenseVoicePreprocessor.mlmodelc");
    fs::create_directories(folder / "SenseVoicePreprocessor.mlmodelc");
    EXPECT_FALSE(SenseVoiceModels::modelsExist(folder, SenseVoicePrecision::int8));
    SenseVoiceModels::download(SenseVoicePrecision::int8, true, {}, downloader);
    EXPECT_EQ(downloads.size(), 2u);
    // This downloader records the request and writes no files, so the missing folder shows that
    // force removed the old one before fetching.
    EXPECT_FALSE(fs::exists(folder));
}

// The fp16 encoder is the one whose name carries no precision, which makes it easy to mistake for
// a common file.
TEST(SenseVoiceModels, NamesEachPrecisionsFiles) {
    EXPECT_EQ(SenseVoiceModels::requiredModels(SenseVoicePrecision::fp16),
              (ModelNames::NameSet{"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc", "vocab.json"}));
    EXPECT_EQ(SenseVoiceModels::requiredModels(SenseVoicePrecision::int8),
              (ModelNames::NameSet{"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_int8.mlmodelc", "vocab.json"}));
    EXPECT_EQ(SenseVoiceModels::requiredModels(SenseVoicePrecision::fp32),
              (ModelNames::NameSet{"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_fp32.mlmodelc", "vocab.json"}));
    // Raw values match exactly: other letter case, a space at either end and the empty text all
    // give nothing instead of a near match.
    for (const char* text : {"FP16", "int8 ", " fp32", ""}) EXPECT_EQ(fromRawValue<SenseVoicePrecision>(text), std::nullopt) << text;
    EXPECT_EQ(fromRawValue<SenseVoicePrecision>("int8"), SenseVoicePrecision::int8);
}

TEST(SenseVoiceModels, LoadsEachEncoderOnItsUnits) {
    testhub::TemporaryFolder folder;
    mlbundle::writeSenseVoiceBundles(folder.path());
    testhub::CapturedLog log;
    // fp32 has to stay last, since the log check after the loop looks only at the final line and
    // expects that precision in it.
    for (const auto& [precision, units] : {std::pair{SenseVoicePrecision::fp16, coreml::MLComputeUnits::cpuAndNeuralEngine},
                                           std::pair{SenseVoicePrecision::int8, coreml::MLComputeUnits::cpuAndNeuralEngine},
                                           std::pair{SenseVoicePrecision::fp32, coreml::MLComputeUnits::all}}) {
        const auto models = SenseVoiceModels::load(folder.path(), precision);
        // The preprocessor stays on the CPU whichever encoder is loaded; only the encoder's units
        // vary with the precision.
        EXPECT_EQ(models.preprocessor->configuration().computeUnits, coreml::MLComputeUnits::cpuOnly);
        EXPECT_EQ(models.encoder->configuration().computeUnits, units) << rawValue(precision);
    }
    EXPECT_EQ(log.messages("SenseVoiceModels").back(),
              "Loaded SenseVoice (encoder: fp32, vocab: " + std::to_string(mlbundle::kSenseVoiceVocabularySize) + ")");
}

TEST(SenseVoiceModels, ReadsTheVocabularyInEitherFormAndRefusesTheRest) {
    testhub::TemporaryFolder folder;
    // Each call overwrites the same vocab.json and reads it back, so one folder serves all the
    // forms.
    const auto vocabularyOf = [&](const std::string& json) {
        mlbundle::writeTextFile(folder.path() / "vocab.json", json);
        return SenseVoiceModels::loadVocabulary(folder.path());
    };
    // In an array the position is the id, so \"llo\" in third place gets id 2.
    EXPECT_EQ(vocabularyOf(R"(["<unk>", "\u2581he", "llo"])"), (TokenVocabulary{{0, "<unk>"}, {1, "\u2581he"}, {2, "llo"}}));
    // In an object the key is the id: \"+7\" reads as 7, and a key that is no number, like
    // \"foo\", is left out without failing the file.
    EXPECT_EQ(vocabularyOf(R"({"3": "a", "+7": "b", "foo": "c"})"), (TokenVocabulary{{3, "a"}, {7, "b"}}));
    // Numbers in place of texts, a null, an object with a number as its value and an array cut
    // short all end in the same message.
    for (const char* refused : {"[1, 2, 3]", "null", "{\"1\": 2}", "[\"a\""})
        EXPECT_EQ(errorOf([&] { vocabularyOf(refused); }),
                  "ASR processing failed: Failed to parse vocab.json (expected array or dict)")
            << refused;
}

TEST(SenseVoiceModels, CompilesAPackageOnlyPreprocessorOnEveryLoad) {
    testhub::TemporaryFolder folder;
    mlbundle::writeSenseVoiceBundles(folder.path());
    const fs::path bundle = folder.path() / "SenseVoicePreprocessor.mlmodelc";
    // The package is made from the bundle, so it must be written before the bundle is removed.
    mlbundle::writePackageOfBundle(bundle, folder.path() / "SenseVoicePreprocessor.mlpackage");
    fs::remove_all(bundle);
    // modelsExist wants the compiled bundle by name, so it says no here even though the loads
    // below succeed from the package.
    EXPECT_FALSE(SenseVoiceModels::modelsExist(folder.path(), SenseVoicePrecision::int8));
    // The second round shows that loading works again when the first has left no compiled bundle
    // in the folder.
    for (int load = 0; load < 2; ++load) {
        const auto models = SenseVoiceModels::load(folder.path(), SenseVoicePrecision::int8);
        EXPECT_TRUE(models.preprocessor);
        EXPECT_FALSE(fs::exists(bundle));  // compiled elsewhere, not kept beside the package
    }
}

TEST(SenseVoiceManager, HearsTheScriptedClipWithTheTagsItsQueriesAskFor) {
    const auto clip = scriptedClip();
    const SenseVoiceTranscription english{"hello world again", "en", {"en", "Speech", "NEUTRAL", "woitn"}};
    EXPECT_EQ(senseVoiceManagerFor(senseVoiceSet("set")).transcribeWithTags(clip), english);
    // The logits come as half floats in this set, and the decoded result must be the same.
    EXPECT_EQ(senseVoiceManagerFor(senseVoiceSet("half", {.halfLogits = true})).transcribeWithTags(clip), english);
    // Changing the query ids to 4 and 14 changes only the tags, to \"ko\" and \"withitn\"; the
    // words come from the audio frames and stay the same.
    EXPECT_EQ(senseVoiceManagerFor(senseVoiceSet("set"), 4, 14).transcribeWithTags(clip),
              (SenseVoiceTranscription{"hello world again", "ko", {"ko", "Speech", "NEUTRAL", "withitn"}}));
    EXPECT_EQ(senseVoiceManagerFor(senseVoiceSet("set")).transcribe(clip), "hello world again");
    // Silence: the query frames alone.
    EXPECT_EQ(senseVoiceManagerFor(senseVoiceSet("set")).transcribeWithTags(std::vector<float>(16000, 0.0f)),
              (SenseVoiceTranscription{"", "en", {"en", "Speech", "NEUTRAL", "woitn"}}));
}

TEST(SenseVoiceManager, NamesAMissingOrMisshapenOutput) {
    const auto clip = scriptedClip();
    // The bundle gives the named output under another name, so the model runs but the lookup of
    // its result fails.
    EXPECT_EQ(errorOf([&] { senseVoiceManagerFor(senseVoiceSet("no-features", {.renamedOutput = "features"})).transcribe(clip); }),
              "ASR processing failed: SenseVoice preprocessor produced no `features`");
    EXPECT_EQ(errorOf([&] { senseVoiceManagerFor(senseVoiceSet("no-logits", {.renamedOutput = "ctc_logits"})).transcribe(clip); }),
              "ASR processing failed: SenseVoice encoder produced no `ctc_logits`");
    // The shape cases call the static encoderInputs directly, so they need no model and no
    // manager.
    const auto flat = MLMultiArray::make({1, 560}, MLMultiArrayDataType::float32);
    EXPECT_EQ(errorOf([&] { SenseVoiceManager::encoderInputs(*flat, 0, 15); }),
              "ASR processing failed: SenseVoice preprocessor output `features` is [1, 560], not [1, frames, 560]");
    const auto narrow = MLMultiArray::make({1, 4, 100}, MLMultiArrayDataType::float32);
    EXPECT_EQ(errorOf([&] { SenseVoiceManager::encoderInputs(*narrow, 0, 15); }),
              "ASR processing failed: SenseVoice preprocessor output `features` is [1, 4, 100], not [1, frames, 560]");
    // As many values as [1, 2, 560], in rows of 280: reading 560 a frame would mix the rows.
    const auto halfRows = MLMultiArray::make({2, 2, 280}, MLMultiArrayDataType::float32);
    EXPECT_EQ(errorOf([&] { SenseVoiceManager::encoderInputs(*halfRows, 0, 15); }),
              "ASR processing failed: SenseVoice preprocessor output `features` is [2, 2, 280], not [1, frames, 560]");
    // The first three sizes are right and the values number the same as in [1, 2, 560]; it is the
    // extra dimension alone that gets it refused.
    const auto ranked4 = MLMultiArray::make({1, 2, 560, 1}, MLMultiArrayDataType::float32);
    EXPECT_EQ(errorOf([&] { SenseVoiceManager::encoderInputs(*ranked4, 0, 15); }),
              "ASR processing failed: SenseVoice preprocessor output `features` is [1, 2, 560, 1], not [1, frames, 560]");
    const auto rows = MLMultiArray::make({1, 8}, MLMultiArrayDataType::float32);
    // An empty vocabulary will do, because the shape is refused before any id is looked up.
    EXPECT_EQ(errorOf([&] { managerWith({}).ctcGreedyDecode(*rows, 8); }),
              "ASR processing failed: SenseVoice encoder output `ctc_logits` is [1, 8], not [1, frames, vocabulary]");
}

TEST(SenseVoiceManager, PadsTheFeaturesToABucketAndCutsThemAt1800Frames) {
    struct Case {
        std::int64_t frames, heard, bucket;
        bool warned;
    };
    // The cases sit on both sides of the bucket edges: 128 frames fit the 128 bucket and 129 need
    // 256, 1024 fit and 1025 need 1800. At 1800 nothing is cut and nothing logged; 1801 loses one
    // frame and warns.
    for (const auto& c : {Case{0, 0, 128, false}, Case{1, 1, 128, false}, Case{100, 100, 128, false},
                          Case{128, 128, 128, false}, Case{129, 129, 256, false}, Case{1024, 1024, 1024, false},
                          Case{1025, 1025, 1800, false}, Case{1800, 1800, 1800, false}, Case{1801, 1800, 1800, true},
                          Case{5000, 1800, 1800, true}}) {
        // A fresh capture for each case keeps one case's warning from being counted in the next.
        testhub::CapturedLog log;
        const auto features = countingFeatures(c.frames);
        // 3 and 14 differ from the defaults and from each other, so swapped or ignored ids would
        // be noticed.
        const auto inputs = SenseVoiceManager::encoderInputs(*features, 3, 14);
        EXPECT_EQ(inputs.speech->shape(), (coreml::MLShape{1, c.bucket, 560})) << c.frames;
        EXPECT_EQ(inputs.speechLengths->data<std::int32_t>()[0], c.heard) << c.frames;
        EXPECT_EQ(inputs.frames, c.heard);
        EXPECT_EQ(inputs.language->data<std::int32_t>()[0], 3);
        EXPECT_EQ(inputs.textNorm->data<std::int32_t>()[0], 14);
        const float* speech = inputs.speech->data<float>();
        // The walk covers the whole bucket, both the copied part and the zeros: for 129 frames the
        // values 0 to 72239 come from the features and 72240 to 143359 are padding.
        for (std::int64_t i = 0; i < c.bucket * 560; ++i)
            if (speech[i] != (i < c.heard * 560 ? float(i % 1000 + 1) : 0.0f)) {
                ADD_FAILURE() << c.frames << " frames: value " << i << " is " << speech[i];
                // One wrong value is enough; a shifted copy could otherwise report up to 1800 ×
                // 560 = 1008000 failures.
                break;
            }
        const auto warnings = log.messages("SenseVoiceManager");
        if (c.warned)
            EXPECT_EQ(warnings, std::vector<std::string>{"Audio exceeds max length; truncating " + std::to_string(c.frames) +
                                                         " \u2192 1800 frames"});
        else
            EXPECT_TRUE(warnings.empty()) << c.frames;
    }
    // Half features are read element by element.
    auto half = MLMultiArray::make({1, 2, 560}, MLMultiArrayDataType::float16);
    // The values are whole numbers from -3 to 3, which a half float holds exactly, so the
    // comparison needs no tolerance.
    for (std::int64_t i = 0; i < 1120; ++i) half->data<_Float16>()[i] = _Float16(float(i % 7) - 3.0f);
    const auto inputs = SenseVoiceManager::encoderInputs(*half, 0, 15);
    // Index 1119 is the last value of the second frame, and 1119 % 7 is 6, so it must read 3;
    // index 1120 is the first of the padding.
    EXPECT_EQ(inputs.speech->data<float>()[1119], float(1119 % 7) - 3.0f);
    EXPECT_EQ(inputs.speech->data<float>()[1120], 0.0f);
}

TEST(SenseVoiceManager, DecodesTheBestPathOfTheValidFrames) {
    // Ids 0 and 4 have no entry: 0 is the blank, and 4 serves below as an id the vocabulary does
    // not know.
    auto manager = managerWith({{5, "\u2581he"}, {6, "llo"}, {7, "\u2581world"}, {3, "<|en|>"}});
    // The blank between the fives keeps them as two tokens, while the two sevens side by side
    // merge into one.
    EXPECT_EQ(manager.ctcGreedyDecode(*logitsOf({0, 5, 5, 0, 5, 7, 7, 0}), 8), "he he world");  // ids 5, 5, 7
    // The word-start mark becomes a space, so \"llo\", which has none, joins the piece before it;
    // the space ahead of the first word is dropped.
    EXPECT_EQ(manager.ctcGreedyDecode(*logitsOf({5, 6, 0, 7}), 4), "hello world");
    EXPECT_EQ(manager.ctcGreedyDecode(*logitsOf({5, 6, 0, 7}), 40), "hello world");  // past the logits' frames
    EXPECT_EQ(manager.ctcGreedyDecode(*logitsOf({5, 6, 0, 7}), 2), "hello");         // the later frames ignored
    EXPECT_EQ(manager.ctcGreedyDecode(*logitsOf({3, 5, 4, 6}), 4), "<|en|> hello");   // unknown id 4 left out
    // With no vocabulary every id is unknown, and the result is empty text, not an error.
    EXPECT_EQ(managerWith({}).ctcGreedyDecode(*logitsOf({5, 6}), 2), "");
}

TEST(SenseVoiceTranscription, ReadsTheTagsOutOfTheText) {
    using Tags = std::vector<std::string>;
    struct Case {
        const char* decoded;
        SenseVoiceTranscription expected;
    };
    // A known language code wins wherever it stands, so \"ko\" is chosen after \"X\"; without one
    // the first tag serves as the language, and without tags there is none. The tags keep their
    // order, and \"<||>\" counts as an empty one.
    for (const auto& c : {
             // Tags are cut out without leaving a space, so \"a<|X|>b\" gives \"ab\", and the ends
             // are then trimmed of spaces, tabs and no-break spaces.
             Case{"<|en|><|X|> hello", {"hello", "en", Tags{"en", "X"}}},
             Case{"<|X|><|ko|>hi", {"hi", "ko", Tags{"X", "ko"}}},
             Case{"<|X|><|Y|>hi", {"hi", "X", Tags{"X", "Y"}}},
             Case{" \t plain words\u00a0", {"plain words", std::nullopt, Tags{}}},
             Case{"a<|X|>b", {"ab", "X", Tags{"X"}}},
             Case{"<|nospeech|><||>", {"", "nospeech", Tags{"nospeech", ""}}},
             Case{"<|a|b|> x\n", {"<|a|b|> x\n", std::nullopt, Tags{}}},  // a bar inside is no tag; line breaks stay
         })
        EXPECT_EQ(SenseVoiceTranscription::fromDecodedText(c.decoded), c.expected) << c.decoded;
}

}  // namespace
}  // namespace velomir
