// Loading and downloading model sets through the local test hub.
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/AsrModelsError.hpp"

#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

std::string vocabularyOf(int count) {
    nlohmann::json pieces = nlohmann::json::array();
    for (int id = 0; id < count; ++id) pieces.push_back("\u2581t" + std::to_string(id));
    return pieces.dump();
}

class AsrModelsHubTest : public testing::ModelHubTest {
protected:
    void serveVersion(AsrModelVersion version, bool withVocabulary = true) {
        for (const auto& bundle : AsrModels::requiredModels(version)) serveBundle(repo(version), bundle);
        if (withVocabulary)
            serve(repo(version), AsrModels::fileNames(version).vocabulary, vocabularyOf(blankId(version)));
    }
    std::vector<std::string> lines() const { return log.messages("AsrModels"); }
};

TEST_F(AsrModelsHubTest, DownloadThenLoadTheWholeSet) {
    serveVersion(AsrModelVersion::v2);
    auto models = AsrModels::downloadAndLoad(std::nullopt, std::nullopt, AsrModelVersion::v2);
    EXPECT_TRUE(models.encoder && models.preprocessor && models.decoder && models.joint);
    EXPECT_EQ(models.ctcHead, nullptr);
    EXPECT_EQ(models.vocabulary.size(), 1024u);
    EXPECT_EQ(models.configuration, AsrModels::fallbackConfiguration());
    EXPECT_EQ(models.preprocessor->configuration().computeUnits, coreml::MLComputeUnits::cpuOnly);
    const fs::path folder = AsrModels::defaultCacheDirectory(AsrModelVersion::v2);
    EXPECT_THAT(lines(), Contains("Downloading ASR models to: " + folder.string()));
    EXPECT_THAT(lines(), Contains("Loaded Encoder.mlmodelc with compute units: cpuAndNeuralEngine"));
    EXPECT_THAT(lines(), Contains("Loaded JointDecision.mlmodelc"));
    EXPECT_THAT(lines(), Contains("Successfully loaded all ASR models with optimized compute units"));

    const auto requests = fileRequests();
    EXPECT_EQ(AsrModels::download(std::nullopt, false, AsrModelVersion::v2), folder);
    EXPECT_THAT(lines(), Contains("ASR models already present at: " + folder.string()));
    EXPECT_EQ(fileRequests(), requests);  // nothing fetched again
}

TEST_F(AsrModelsHubTest, MissingVocabularyIsFetchedDirectly) {
    serve(Repo::parakeetV2, "parakeet_vocab.json", std::string(10000, ' ') + "[]");
    const fs::path folder = AsrModels::defaultCacheDirectory(AsrModelVersion::v2);
    AsrModels::ensureVocabulary(AsrModelVersion::v2, ParakeetEncoderPrecision::int8, folder);
    EXPECT_THAT(lines(), Contains("Vocabulary parakeet_vocab.json missing after model download; "
                                  "fetching directly"));
    EXPECT_THAT(lines(), Contains("Downloaded vocabulary parakeet_vocab.json (9 KB)"));
    EXPECT_EQ(fs::file_size(folder / "parakeet_vocab.json"), 10002u);
    const auto requests = fileRequests();
    AsrModels::ensureVocabulary(AsrModelVersion::v2, ParakeetEncoderPrecision::int8, folder);
    EXPECT_EQ(fileRequests(), requests);
}

TEST_F(AsrModelsHubTest, FusedFrontEndLoadsWithoutEncoderAndAHubCtcHead) {
    serveVersion(AsrModelVersion::tdtCtc110m);
    for (const auto& bundle : ModelNames::requiredModels(Repo::parakeetCtc110m))
        serveBundle(Repo::parakeetCtc110m, bundle);
    serveBundle(Repo::parakeetCtc110m, "CtcHead.mlmodelc");
    auto models = AsrModels::downloadAndLoad(std::nullopt, std::nullopt, AsrModelVersion::tdtCtc110m);
    EXPECT_EQ(models.encoder, nullptr);
    EXPECT_FALSE(models.usesSplitFrontend());
    ASSERT_NE(models.ctcHead, nullptr);
    EXPECT_THAT(lines(), Contains("[Beta] Loaded CTC head model from HF repo"));
    EXPECT_FALSE(fs::exists(cached(Repo::parakeetTdtCtc110m, "Encoder.mlmodelc")));
}

TEST_F(AsrModelsHubTest, MissingCtcHeadCostsOnlyAWarning) {
    serveVersion(AsrModelVersion::tdtCtc110m);
    auto models = AsrModels::downloadAndLoad(std::nullopt, std::nullopt, AsrModelVersion::tdtCtc110m);
    EXPECT_EQ(models.ctcHead, nullptr);
    EXPECT_THAT(lines(), Contains(HasSubstr("CTC head model not available: ")));
}

TEST_F(AsrModelsHubTest, FailedVocabularyFetchFailsTheDownload) {
    serveVersion(AsrModelVersion::ultra, false);
    EXPECT_ANY_THROW(AsrModels::download(std::nullopt, false, AsrModelVersion::ultra));
    EXPECT_FALSE(AsrModels::modelsExist(AsrModels::defaultCacheDirectory(AsrModelVersion::ultra),
                                        AsrModelVersion::ultra));
}

TEST_F(AsrModelsHubTest, LocalLoadNeedsTheWholeVocabulary) {
    serveVersion(AsrModelVersion::v2);
    const fs::path folder = AsrModels::download(std::nullopt, false, AsrModelVersion::v2);
    EXPECT_NO_THROW(AsrModels::loadLocal(folder, std::nullopt, AsrModelVersion::v2));
    foundation::writeFileAtomically(folder / "parakeet_vocab.json", vocabularyOf(1023));
    try {
        AsrModels::loadLocal(folder, std::nullopt, AsrModelVersion::v2);
        FAIL() << "expected a failure";
    } catch (const AsrModelsError& error) {
        EXPECT_STREQ(error.what(), "Failed to load ASR models: Local vocabulary must contain every "
                                   "token before the blank ID");
    }
    try {
        AsrModels::loadModel("Nothing.mlmodelc", coreml::MLComputeUnits::cpuOnly, folder, {});
        FAIL() << "expected a failure";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.what(), "ASR model 'Nothing.mlmodelc' not found at: " +
                                    (folder / "Nothing.mlmodelc").string());
    }
    EXPECT_TRUE(AsrModels::validate(AsrModelVersion::v2));
}

}  // namespace
}  // namespace velomir
