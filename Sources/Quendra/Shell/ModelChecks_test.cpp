// "--test-model" through the program itself: each model fetched from the local test hub into a
// fresh data folder, the hub down, and the voice detector from a copy laid out as installed.
#include "Sources/Quendra/Shell/testdata/HubProgram.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Runs the real program with --test-model, so a test sees what a user would: exit status, standard
// output and standard error.
class ModelChecks : public testing::HubProgramTest {
protected:
    // The settings are NAME=value texts for the child's environment. The program can be replaced
    // so that a copy in another folder is run with the same arguments.
    foundation::ProcessResult check(const std::string& name, std::vector<std::string> settings = {},
                                    const std::string& program = QUENDRA_EXECUTABLE) const {
        return run({"--test-model", name}, std::move(settings), program);
    }
};

TEST_F(ModelChecks, EachModelIsFetchedAndLoads) {
    struct Row {
        std::string name;
        std::vector<std::string> settings;
        std::string description;
    };
    const Row rows[] = {
        {"speech-v3", {}, "Parakeet v3"},
        {"speech-ultra", {}, "Parakeet Ultra"},
        {"speakers", {}, "speaker-label models"},
        {"voice-detector", {"QUENDRA_SKIP_BUNDLED_VAD=1"}, "voice detector, downloaded"},
    };
    // Exit status and text are both compared, and a failure prints the two output streams of the
    // child.
    for (const Row& row : rows) {
        const auto result = check(row.name, row.settings);
        EXPECT_EQ(result.exitStatus, 0) << row.name << "\n" << result.standardOutput << result.standardError;
        // The optional first group lets log lines come before the result. The pattern must match
        // the whole output, so the ok line has to be the last one.
        EXPECT_THAT(result.standardOutput,
                    MatchesRegex("(.*\n)?ok " + row.name + " \\(" + row.description + ", [0-9]+\\.[0-9]s\\)\n"));
    }
}

TEST_F(ModelChecks, UnknownNamesAndExtraArgumentsAreUsageErrors) {
    const auto unknown = check("bogus");
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_EQ(unknown.standardOutput, "unknown model bogus; one of: speech-ultra, speech-v3, speakers, voice-detector, "
                                      "voice-detector-bundled\n");
    // check() passes exactly two arguments, so the extra one needs a direct call. The refusal goes
    // to standard error and not to standard output, unlike the unknown model above. The state
    // folder is pointed at the test's own folder.
    const auto extra = foundation::runProcess({"env", "XDG_STATE_HOME=" + folder.path().string(), QUENDRA_EXECUTABLE,
                                               "--test-model", "speech-v3", "x"});
    EXPECT_EQ(extra.exitStatus, 2);
    EXPECT_EQ(extra.standardError, "Unknown option --test-model; not starting the app.\n");
}

// Both model sources down: the download's own log lines reach standard output before the FAIL line.
TEST_F(ModelChecks, AHubThatIsDownFailsWithTheDownloadsError) {
    const auto result = check("speech-v3", {"QUENDRA_MODELS=" + closedHub()});
    EXPECT_EQ(result.exitStatus, 1) << result.standardOutput;
    EXPECT_THAT(result.standardOutput, HasSubstr("DOWNLOAD FAILED from both"));
    // Excluding line feeds inside the pattern holds the FAIL message to a single line at the end
    // of the output.
    EXPECT_THAT(result.standardOutput, MatchesRegex("(.*\n)?FAIL speech-v3: [^\n]*Couldn't download the [^\n]+\n"));
}

// The plain build has no resources folder: the detector always comes from a download.
TEST_F(ModelChecks, TheBundledDetectorIsCheckedOnlyWhereTheAppShipsIt) {
    const auto plain = check("voice-detector-bundled");
    EXPECT_EQ(plain.exitStatus, 1);
    // The path is worked out from the executable: a program at build/bin/quendra gives
    // build/share/quendra. The message names this folder even though the plain build has none.
    const std::string resources = (std::filesystem::path(QUENDRA_EXECUTABLE).parent_path().parent_path() / "share" / "quendra").string();
    // Only the end is compared, because the download may log lines before it.
    EXPECT_THAT(plain.standardOutput,
                EndsWith("FAIL voice-detector-bundled: the voice detector came from a download, not from inside the app (" +
                         resources + ")\n"));

    // bin/quendra beside share/quendra/Models holding the detector, as installed, with nothing
    // downloaded yet.
    std::filesystem::remove_all(folder / "data");
    std::filesystem::create_directories(folder / "prefix" / "bin");
    const auto program = folder / "prefix" / "bin" / "quendra";
    // The program looks for its resources relative to where it stands, so it is copied into the
    // new prefix. The bin folder has to exist first, since copy_file does not create parent
    // folders.
    std::filesystem::copy_file(QUENDRA_EXECUTABLE, program);
    mlbundle::writeVoiceActivityBundle(folder / "prefix" / "share" / "quendra" / "Models" / velomir::testing::kVadBundle);
    const auto bundled = check("voice-detector-bundled", {}, program.string());
    EXPECT_EQ(bundled.exitStatus, 0) << bundled.standardOutput;
    // No leading group is allowed here: the ok line must be the entire output, so a logged
    // download would fail the match.
    EXPECT_THAT(bundled.standardOutput, MatchesRegex("ok voice-detector-bundled \\(voice detector, bundled, [0-9]+\\.[0-9]s\\)\n"));
    // The same copy without the skip setting loads the bundled detector, which this name must
    // report as a failure.
    const auto downloaded = check("voice-detector", {}, program.string());
    EXPECT_EQ(downloaded.exitStatus, 1);
    EXPECT_EQ(downloaded.standardOutput, "FAIL voice-detector: loaded the copy inside the app, so the download wasn't "
                                         "checked (set QUENDRA_SKIP_BUNDLED_VAD=1)\n");
    // The data folder was removed before both runs of the copy, so this covers the two of them.
    EXPECT_FALSE(std::filesystem::exists(folder / "data" / "Velomir")) << "the installed copy downloaded a model";
}

}  // namespace
}  // namespace quendra
