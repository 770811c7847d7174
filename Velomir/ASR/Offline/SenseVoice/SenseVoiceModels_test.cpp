/*
 * Runs the static calls of SenseVoiceModels against generated bundles in temporary folders, so no
 * test needs the network or the user's own models. Downloads go through a recording lambda that
 * fetches nothing, which lets a test count the hub requests and see what a forced download leaves
 * on disk. Log lines and error texts are compared word for word, so rewording a message means
 * changing it here too. Within a test the steps build on each other: each one finds the folder as
 * the step before left it.
 */
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceModels.hpp"

#include "Platform/CoreML/MLModel.hpp"
#include "tools/mlbundle/PackageWriter.hpp"
#include "tools/mlbundle/SenseVoiceBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using Precision = SenseVoiceEncoderPrecision;

// Turns the outcome of a call into text, so that one comparison checks both that it threw and what
// it said. A call that returns normally gives "no error"; something thrown that is not a
// std::exception passes through and fails the test.
std::string errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

TEST(SenseVoiceModels, FindsAndFetchesThePrecisionsFiles) {
    testhub::TemporaryFolder home;
    testhub::ScopedEnvironment environment;
    // Has to come before the first question about the models folder, which is resolved from this
    // variable.
    environment.set("XDG_DATA_HOME", home.path().string());
    testhub::CapturedLog log;
    const fs::path models = home.path() / "Velomir" / "Models", folder = models / "sensevoice-small";
    EXPECT_EQ(SenseVoiceModels::defaultCacheDirectory(), models);
    std::vector<ModelHub::LoadRequest> downloads;
    // Writes no files, so after a download through it the folder holds just what the test itself
    // put there.
    auto downloader = [&](const ModelHub::LoadRequest& request) { downloads.push_back(request); };

    // With force on a folder that is not there, the hub is still asked, for the precision's variant.
    EXPECT_EQ(SenseVoiceModels::download(Precision::fp32, true, {}, downloader), folder);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].repo, Repo::senseVoiceSmall);
    EXPECT_EQ(downloads[0].directory, models);
    EXPECT_EQ(downloads[0].variant, "fp32");
    EXPECT_EQ(log.messages("SenseVoiceModels"), (std::vector<std::string>{"Downloading SenseVoice models from HuggingFace...",
                                                                           "Successfully downloaded SenseVoice models"}));

    // The preprocessor, the vocabulary and the int8 encoder alone: there for int8 only.
    mlbundle::writeSenseVoiceBundles(folder);
    // The fp16 encoder is the bundle without a suffix; removing it and the fp32 one leaves a
    // folder that is complete for one precision and incomplete for the other two.
    for (const char* name : {"SenseVoiceSmall.mlmodelc", "SenseVoiceSmall_fp32.mlmodelc"}) fs::remove_all(folder / name);
    EXPECT_FALSE(SenseVoiceModels::modelsExist(folder, Precision::fp16));
    EXPECT_TRUE(SenseVoiceModels::modelsExist(folder, Precision::int8));
    EXPECT_EQ(errorOf([&] { SenseVoiceModels::load(folder, Precision::fp32); }),
              "ASR processing failed: SenseVoice model not found: SenseVoiceSmall_fp32");
    EXPECT_EQ(SenseVoiceModels::download(Precision::int8, false, {}, downloader), folder);
    // Still one request, the forced one from above: without force, a complete folder is returned
    // before the downloader is called.
    EXPECT_EQ(downloads.size(), 1u);
    EXPECT_EQ(log.messages("SenseVoiceModels").back(), "SenseVoice models already present at: " + folder.string());

    // A bundle that is only a folder name is not there; force removes the folder and fetches.
    fs::remove_all(folder / "SenseVoicePreprocessor.mlmodelc");
    fs::create_directories(folder / "SenseVoicePreprocessor.mlmodelc");
    EXPECT_FALSE(SenseVoiceModels::modelsExist(folder, Precision::int8));
    SenseVoiceModels::download(Precision::int8, true, {}, downloader);
    EXPECT_EQ(downloads.size(), 2u);
    // The removal happens before the downloader is called, and this downloader puts nothing back,
    // so the folder stays gone.
    EXPECT_FALSE(fs::exists(folder));
}

TEST(SenseVoiceModels, NamesEachPrecisionsFiles) {
    // The preprocessor and the vocabulary are common to the three precisions; the encoder's name
    // alone tells the sets apart.
    EXPECT_EQ(SenseVoiceModels::requiredModels(Precision::fp16),
              (ModelNames::NameSet{"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc", "vocab.json"}));
    EXPECT_EQ(SenseVoiceModels::requiredModels(Precision::int8),
              (ModelNames::NameSet{"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_int8.mlmodelc", "vocab.json"}));
    EXPECT_EQ(SenseVoiceModels::requiredModels(Precision::fp32),
              (ModelNames::NameSet{"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_fp32.mlmodelc", "vocab.json"}));
    // Raw values match exactly: another case, a space on either side or an empty string gives no
    // precision rather than a near match.
    for (const char* text : {"FP16", "int8 ", " fp32", ""}) EXPECT_EQ(fromRawValue<Precision>(text), std::nullopt) << text;
    EXPECT_EQ(fromRawValue<Precision>("int8"), Precision::int8);
}

TEST(SenseVoiceModels, LoadsEachEncoderOnItsUnits) {
    testhub::TemporaryFolder folder;
    mlbundle::writeSenseVoiceBundles(folder.path());
    testhub::CapturedLog log;
    // Keep fp32 last: the log check after the loop reads the newest message and expects that
    // precision in it.
    for (const auto& [precision, units] : {std::pair{Precision::fp16, coreml::MLComputeUnits::cpuAndNeuralEngine},
                                           std::pair{Precision::int8, coreml::MLComputeUnits::cpuAndNeuralEngine},
                                           std::pair{Precision::fp32, coreml::MLComputeUnits::all}}) {
        const auto models = SenseVoiceModels::load(folder.path(), precision);
        // The preprocessor stays on the CPU whichever precision is loaded; the encoder's units
        // alone follow the precision.
        EXPECT_EQ(models.preprocessor->configuration().computeUnits, coreml::MLComputeUnits::cpuOnly);
        EXPECT_EQ(models.encoder->configuration().computeUnits, units) << rawValue(precision);
    }
    EXPECT_EQ(log.messages("SenseVoiceModels").back(),
              "Loaded SenseVoice (encoder: fp32, vocab: " + std::to_string(mlbundle::kSenseVoiceVocabularySize) + ")");
}

TEST(SenseVoiceModels, ReadsTheVocabularyInEitherFormAndRefusesTheRest) {
    testhub::TemporaryFolder folder;
    // Overwrites the same vocab.json on each call, so each case is read from disk anew; a parse
    // error leaves through the lambda and is caught by errorOf.
    const auto vocabularyOf = [&](const std::string& json) {
        mlbundle::writeTextFile(folder.path() / "vocab.json", json);
        return SenseVoiceModels::loadVocabulary(folder.path());
    };
    // In the array form a piece's position is its id. The raw string hands the parser the JSON
    // escape itself, while the expected text holds the character it stands for.
    EXPECT_EQ(vocabularyOf(R"(["<unk>", "\u2581he", "llo"])"), (TokenVocabulary{{0, "<unk>"}, {1, "\u2581he"}, {2, "llo"}}));
    // In the object form the key is the id: "+7" is read as 7, and the entry under "foo" is
    // dropped without refusing the rest of the file.
    EXPECT_EQ(vocabularyOf(R"({"3": "a", "+7": "b", "foo": "c"})"), (TokenVocabulary{{3, "a"}, {7, "b"}}));
    // Pieces that are not strings, a null document, an object value that is a number and an array
    // cut short all end in the same message.
    for (const char* refused : {"[1, 2, 3]", "null", "{\"1\": 2}", "[\"a\""})
        EXPECT_EQ(errorOf([&] { vocabularyOf(refused); }),
                  "ASR processing failed: Failed to parse vocab.json (expected array or dict)")
            << refused;
}

TEST(SenseVoiceModels, CompilesAPackageOnlyPreprocessorOnEveryLoad) {
    testhub::TemporaryFolder folder;
    mlbundle::writeSenseVoiceBundles(folder.path());
    const fs::path bundle = folder.path() / "SenseVoicePreprocessor.mlmodelc";
    mlbundle::writePackageOfBundle(bundle, folder.path() / "SenseVoicePreprocessor.mlpackage");
    fs::remove_all(bundle);
    // The presence test counts compiled bundles alone, so a folder with just the package is
    // reported as incomplete although load accepts it, as the loop below shows.
    EXPECT_FALSE(SenseVoiceModels::modelsExist(folder.path(), Precision::int8));
    // The second pass proves that loading from the package leaves the folder fit to be loaded from
    // again.
    for (int load = 0; load < 2; ++load) {
        const auto models = SenseVoiceModels::load(folder.path(), Precision::int8);
        EXPECT_TRUE(models.preprocessor);
        EXPECT_FALSE(fs::exists(bundle));  // compiled elsewhere, not kept beside the package
    }
}

}  // namespace
}  // namespace velomir
