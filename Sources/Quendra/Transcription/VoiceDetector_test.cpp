/*
 * Checks which of two roads loadVoiceDetector takes: a model folder under the app's resources, or
 * a download from the fixture's hub. SetUp writes a tiny bundle into the hub's served folder, and
 * a test that wants a built-in copy writes a second one under its resources folder. The tests then
 * call load and judge the result by the reported source, the detector's scores, the log lines or
 * the exception.
 */
#include "Sources/Quendra/Transcription/VoiceDetector.hpp"

#include "Sources/Quendra/Transcription/AppLogLines.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/VAD/VadManager.hpp"
#include "tools/mlbundle/TinyBundles.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

class VoiceDetectorTest : public velomir::testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        environment.set("XDG_STATE_HOME", (folder.path() / "state").string());
        // Unset here so that a value in the environment the tests are started from can't switch
        // the built-in copy off.
        environment.set("QUENDRA_SKIP_BUNDLED_VAD", std::nullopt);
        mlbundle::writeVoiceActivityBundle(served(velomir::Repo::vad, velomir::testing::kVadBundle));
    }
    fs::path resources() const { return folder.path() / "share" / "quendra"; }
    void shipBuiltInCopy() const {
        mlbundle::writeVoiceActivityBundle(resources() / "Models" / velomir::testing::kVadBundle);
    }
    // Both model sources point at the same hub, so emptying its served folder takes the download
    // away from both at once.
    LoadedVoiceDetector load(std::optional<fs::path> resourcesFolder) const {
        return loadVoiceDetector(resourcesFolder, ModelSources{hub.baseURL(), hub.baseURL()});
    }
    // The detector scores loud audio as speech and silence as none, whichever road it came by.
    static void expectWorking(const LoadedVoiceDetector& loaded) {
        // ASSERT_NE leaves only this helper, which is enough to keep the lines below from using a
        // null detector; the calling test goes on.
        ASSERT_NE(loaded.detector, nullptr);
        EXPECT_EQ(loaded.detector->currentConfig().defaultThreshold, 0.5f);
        EXPECT_GT(loaded.detector->processChunk(std::vector<float>(4096, 0.5f)).probability, 0.9f);
        EXPECT_LT(loaded.detector->processChunk(std::vector<float>(4096, 0.0f)).probability, 0.5f);
    }
};

TEST_F(VoiceDetectorTest, BuiltInCopyIsUsedUnlessSkippedWithExactlyOne) {
    shipBuiltInCopy();
    struct Row {
        std::optional<std::string> skip;
        std::string source;
    };
    // Only the exact text "1" turns the built-in copy off; "true" and "0" count as not skipped.
    // The log must stay empty for the last row too, since a skip that was asked for is no failure.
    const Row rows[] = {{std::nullopt, "bundled"}, {"true", "bundled"}, {"0", "bundled"}, {"1", "downloaded"}};
    for (const Row& row : rows) {
        environment.set("QUENDRA_SKIP_BUNDLED_VAD", row.skip);
        const auto loaded = load(resources());
        EXPECT_EQ(loaded.source, row.source) << row.skip.value_or("(unset)");
        expectWorking(loaded);
    }
    EXPECT_THAT(testing::appLogMessages(), IsEmpty());
}

TEST_F(VoiceDetectorTest, NoCopyMeansTheDownloadRoadWithoutALogLine) {
    // The first pass has no resources folder at all, the second a path under which nothing was
    // shipped. Both must end on the download road.
    for (const auto& resourcesFolder : {std::optional<fs::path>{}, std::optional<fs::path>{resources()}}) {
        const auto loaded = load(resourcesFolder);
        EXPECT_EQ(loaded.source, "downloaded");
        expectWorking(loaded);
    }
    EXPECT_FALSE(builtInVoiceDetectorURL(resources()).has_value());
    EXPECT_THAT(testing::appLogMessages(), IsEmpty());
    EXPECT_TRUE(fs::exists(cached(velomir::Repo::vad, velomir::testing::kVadBundle)));
}

TEST_F(VoiceDetectorTest, DamagedCopyIsLoggedOnceAndReplacedByTheDownload) {
    // The empty folder is enough for a copy to be found, so loading is tried and fails. That sets
    // this case apart from a missing copy, which logs nothing.
    fs::create_directories(resources() / "Models" / velomir::testing::kVadBundle);  // no model inside
    const auto loaded = load(resources());
    EXPECT_EQ(loaded.source, "downloaded");
    expectWorking(loaded);
    EXPECT_THAT(testing::appLogMessages(),
                ElementsAre(MatchesRegex("voice detector: the copy inside the app didn't load \\(.+\\); downloading it")));
}

TEST_F(VoiceDetectorTest, FailedDownloadRoadThrowsAfterTheModelSourceLines) {
    fs::remove_all(served(velomir::Repo::vad));
    EXPECT_ANY_THROW(load(std::nullopt));
    const auto lines = testing::appLogMessages();
    // Stops the test before lines[1] could read past the end of a shorter list.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[1], ::testing::StartsWith("voice detector: DOWNLOAD FAILED from both "));
}

}  // namespace
}  // namespace quendra
