/*
 * Runs the downloader against a served Supertonic-3 repository and checks which files arrive, when
 * the hub is asked again, and what the errors and log lines say. SetUp writes the served bundles
 * before each test, while downloads land elsewhere under the fixture's folder. A cache hit is
 * shown by a request count that stays the same across a second call.
 */
#include "Velomir/TTS/Supertonic/Supertonic3ResourceDownloader.hpp"

#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "tools/mlbundle/SupertonicBundles.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
namespace Supertonic3Fetcher = Supertonic3ResourceDownloader;
using ::testing::Contains;

class Supertonic3ResourceDownloaderTest : public velomir::testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        mlbundle::writeSupertonicBundles(served(Repo::supertonic3));
    }
    fs::path base() const { return folder.path() / "base"; }
    fs::path repository() const { return base() / "supertonic-3"; }
    std::vector<std::string> lines() const { return log.messages("Supertonic3ResourceDownloader"); }
    // A call that returns normally gives "(done)", so a missing exception shows up as a text
    // mismatch. Exceptions of other types pass through and fail the test.
    std::string failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const Supertonic3Error& error) {
            return error.what();
        }
        return "(done)";
    }
};

TEST_F(Supertonic3ResourceDownloaderTest, FetchesTheVariantsFilesOnceThenFindsThemInTheCache) {
    EXPECT_EQ(Supertonic3Fetcher::ensureModels(base(), "ane-int4"), repository());
    EXPECT_TRUE(fs::exists(repository() / "VectorEstimatorVariants/VectorEstimator_L512_int4.mlmodelc/model.mil"));
    EXPECT_TRUE(fs::exists(repository() / "unicode_indexer.json"));
    // The bucketed variant needs neither the full-precision estimator at the root nor the voices,
    // which ensureVoice fetches one at a time.
    EXPECT_FALSE(fs::exists(repository() / "VectorEstimator.mlmodelc"));
    EXPECT_FALSE(fs::exists(repository() / "voice_styles"));

    const auto before = hub.requests().size();
    EXPECT_EQ(Supertonic3Fetcher::ensureModels(base(), "ane-int4"), repository());
    EXPECT_EQ(hub.requests().size(), before);
    EXPECT_THAT(lines(), Contains("Supertonic-3 assets found in cache at " + repository().string()));

    // An empty folder counts as present; a missing one is fetched.
    fs::create_directories(repository() / "VectorEstimator.mlmodelc");
    // Without a variant the root estimator is required, and the empty folder just created
    // satisfies the existence check; the other required files came with the first download.
    Supertonic3Fetcher::ensureModels(base(), std::nullopt);
    EXPECT_EQ(hub.requests().size(), before);
    Supertonic3Fetcher::ensureModels(base(), "dyn-int8");
    EXPECT_GT(hub.requests().size(), before);
    EXPECT_TRUE(fs::exists(repository() / "VectorEstimatorVariants/VectorEstimator_int8.mlmodelc/model.mil"));

    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // hub's own description open.
    EXPECT_EQ(failure([&] { Supertonic3Fetcher::ensureModels(base(), "ane-int8"); }).rfind("Supertonic3 download failed: ", 0),
              0u);
}

TEST_F(Supertonic3ResourceDownloaderTest, FetchesOneVoiceAlone) {
    EXPECT_TRUE(Supertonic3Fetcher::voiceDownloadTakes(Supertonic3Voice::f2, "voice_styles/F2.json"));
    EXPECT_FALSE(Supertonic3Fetcher::voiceDownloadTakes(Supertonic3Voice::f2, "voice_styles/F1.json"));
    // Repository paths are compared with case, unlike voice names given to fromName.
    EXPECT_FALSE(Supertonic3Fetcher::voiceDownloadTakes(Supertonic3Voice::f2, "voice_styles/f2.json"));

    const auto style = Supertonic3Fetcher::loadVoiceStyle(Supertonic3Voice::f2, base());
    EXPECT_EQ(style.name, "F2");
    // Counted from 0, f2 is entry 1 of the voice enum.
    EXPECT_EQ(style.dpValues.front(), mlbundle::supertonicVoiceLevel(1));
    EXPECT_FALSE(fs::exists(repository() / "voice_styles/F1.json"));
    EXPECT_THAT(lines(), Contains("Downloading Supertonic-3 voice F2 from HuggingFace\u2026"));
    const auto before = hub.requests().size();
    EXPECT_EQ(Supertonic3Fetcher::ensureVoice(Supertonic3Voice::f2, base()), repository() / "voice_styles/F2.json");
    EXPECT_EQ(hub.requests().size(), before);
    EXPECT_THAT(lines(), Contains("Supertonic-3 voice F2 found in cache"));

    // With the served file gone, the download itself raises nothing; the check after it produces
    // this message.
    fs::remove(served(Repo::supertonic3, "voice_styles/M3.json"));
    EXPECT_EQ(failure([&] { Supertonic3Fetcher::ensureVoice(Supertonic3Voice::m3, base()); }),
              "Supertonic3 download failed: voice M3 missing after download");
}

TEST_F(Supertonic3ResourceDownloaderTest, WithoutABaseFolderUsesTheSynthesisCache) {
    // The home folder in force here lies inside the fixture's folder, so the default location is
    // exercised without touching the user's own cache.
    const fs::path expected = folder.path() / "home/.cache/velomir/Models/supertonic-3";
    EXPECT_EQ(Supertonic3Fetcher::repositoryFolder(std::nullopt), expected);
    EXPECT_EQ(Supertonic3Fetcher::ensureVoice(Supertonic3Voice::m1, std::nullopt), expected / "voice_styles/M1.json");
}

}  // namespace
}  // namespace velomir
