/*
 * Runs the real bash helper against small installs in a temporary home and checks the folders, the
 * Trash, the log and the exit status it leaves. The fixture lays out a current and a staged copy,
 * run() starts the script with them, and started() waits for the relaunched copy's marker file.
 * Two further tests call removeWorkFolder and recordSkip directly, without the script.
 */
#include "Sources/Quendra/Updates/RollbackHelper.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Updates/testdata/ReleaseFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace quendra::PreviousVersionInstaller {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The helper run to its end on a temporary home: the install of 1.0.21, a staged 1.0.20 in a
// work folder beside it.
class Helper : public ::testing::Test {
protected:
    // The staged copy sits inside the work folder, so the script's cleanup removes whatever was
    // not moved out of it.
    void SetUp() override {
        apps = home.root() / "apps";
        current = apps / "Quendra";
        work = apps / "Quendra-rollback-TEST";
        staged = work / "stage" / "Quendra";
        testing::writeInstall(current, "1.0.21");
        testing::writeInstall(staged, "1.0.20");
        foundation::writeFileAtomically(work / kHelperName, helperScript(), 0700);
    }

    // Waits for the script to end and returns its result, unlike startHelper, which leaves it
    // running. The arguments follow the same order as there.
    foundation::ProcessResult run(int pid) {
        foundation::ProcessOptions options;
        for (const auto& entry : helperEnvironment()) {
            // Splits at the first "=" only, so a value that contains "=" itself stays whole.
            auto equals = entry.find('=');
            options.environment.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
        }
        return foundation::runProcess({"/bin/bash", (work / kHelperName).string(), std::to_string(pid), current.string(),
                                       staged.string(), work.string(), log.string(), "1.0.20", "1.0.21"},
                                      options);
    }

    // The restarted copy notes its start asynchronously; wait for it before the home goes.
    bool started(const std::string& version) {
        // At most 500 waits of 10 ms, about 5 s, before the check below decides.
        for (int i = 0; i < 500 && !fs::exists(home.root() / ("started-" + version)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(home.root() / ("started-" + version));
    }

    std::string info(const fs::path& folder) { return testing::readBytes(folder / kInstallInfoPath); }

    // `home` must stay the first member: the initialisers of `log` and `trash` call home.root(),
    // and members are built in order of declaration.
    quendra::testing::TemporaryHome home;
    fs::path apps, current, work, staged, log = home.root() / "Quendra.log";
    // The script takes the Trash from XDG_DATA_HOME, so the tests rely on that variable naming
    // this data folder.
    fs::path trash = home.root() / "data" / "Trash";
};

TEST_F(Helper, SwapsOnceTheAppIsGoneAndTakesAFreeNameInTheTrash) {
    // With the plain name and "(2)" both taken, the script's counter goes on to 3, the name
    // expected below.
    fs::create_directories(trash / "files" / "Quendra 1.0.21");
    fs::create_directories(trash / "files" / "Quendra 1.0.21 (2)");
    const auto result = run(testing::deadPid());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(info(current), testing::installInfo("app.quendra.Quendra", "1.0.20"));
    EXPECT_EQ(info(trash / "files" / "Quendra 1.0.21 (3)"), testing::installInfo("app.quendra.Quendra", "1.0.21"));
    EXPECT_THAT(testing::readBytes(trash / "info" / "Quendra 1.0.21 (3).trashinfo"),
                HasSubstr("[Trash Info]\nPath=" + current.string() + "\nDeletionDate="));
    const std::string lines = testing::readBytes(log);
    EXPECT_THAT(lines, HasSubstr("] rollback helper: 1.0.21 moved to the Trash (Quendra 1.0.21 (3))\n"));
    EXPECT_THAT(lines, HasSubstr("] rollback helper: 1.0.20 in place; opening it\n"));
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(started("1.0.20"));
}

TEST_F(Helper, AStagedCopyThatVanishedLeavesTheTrashAlone) {
    fs::remove_all(staged);
    EXPECT_EQ(run(testing::deadPid()).exitStatus, 1);
    EXPECT_EQ(info(current), testing::installInfo("app.quendra.Quendra", "1.0.21"));
    // The missing folder is noticed before the script creates the Trash folders, so not even an
    // empty one may appear.
    EXPECT_FALSE(fs::exists(trash / "files"));
    EXPECT_THAT(testing::readBytes(log), HasSubstr("an app is missing (staged Quendra or current); nothing changed"));
    EXPECT_TRUE(started("1.0.21"));  // the current copy is opened again
}

// The app (this test) never quits: the helper waits all its 120 steps. Each step is made 10 ms
// instead of the script's 0.25 s (the self-test's script checks hold the 30 s).
TEST_F(Helper, AnAppThatDoesNotQuitChangesNothing) {
    std::string script = helperScript();
    const auto step = script.find("/bin/sleep 0.25\n");
    // Without this stop, a reworded sleep line would give npos and replace would throw.
    ASSERT_NE(step, std::string::npos);
    // The search text ends in a newline but the replaced length doesn't, so the line break stays.
    // 120 waits of 10 ms take about 1.2 s.
    script.replace(step, std::string("/bin/sleep 0.25").size(), "/bin/sleep 0.01");
    foundation::writeFileAtomically(work / kHelperName, script, 0700);
    // This process's own pid is alive for the whole run, so the script's check keeps finding it.
    EXPECT_EQ(run(::getpid()).exitStatus, 1);
    EXPECT_THAT(testing::readBytes(log), HasSubstr("rollback helper: Quendra didn't quit within 30 s; nothing changed"));
    EXPECT_EQ(info(current), testing::installInfo("app.quendra.Quendra", "1.0.21"));
    EXPECT_FALSE(fs::exists(work));
}

TEST(WorkFolder, OnlyAQuendraRollbackFolderIsEverRemoved) {
    quendra::testing::TemporaryHome home;
    // One name with the prefix at the start, one without it, and one with it only in the middle.
    for (const char* name : {"Quendra-rollback-X", "Quendra", "rollback-Quendra-rollback-"}) fs::create_directories(home.root() / name);
    removeWorkFolder(home.root() / "Quendra-rollback-X");
    removeWorkFolder(home.root() / "Quendra");
    removeWorkFolder(home.root() / "rollback-Quendra-rollback-");
    // The prefix is right but the path is relative, so the call returns at its first test.
    removeWorkFolder("Quendra-rollback-relative");
    EXPECT_FALSE(fs::exists(home.root() / "Quendra-rollback-X"));
    EXPECT_TRUE(fs::exists(home.root() / "Quendra"));
    EXPECT_TRUE(fs::exists(home.root() / "rollback-Quendra-rollback-"));
}

TEST(SkipRecord, WrittenUnlessTheStoredBuildCoversThisOne) {
    Running running;
    running.build = "202611080900";
    // Unset, empty and older values are replaced by the running build; the same or a newer build
    // stays. The last row shows that a later skip is never lowered.
    const struct {
        std::optional<std::string> stored;
        std::string after;
    } rows[] = {{std::nullopt, "202611080900"}, {"", "202611080900"}, {"202610301810", "202611080900"},
                {"202611080900", "202611080900"}, {"202612010000", "202612010000"}};
    for (const auto& row : rows) {
        MemoryStore store;
        // The unset row stores nothing, which keeps it apart from the row that stores an empty
        // text.
        if (row.stored) store.set(foundation::DefaultsValue(*row.stored), kSkipKey);
        recordSkip(running, store);
        EXPECT_EQ(store.string(kSkipKey), row.after) << row.stored.value_or("unset");
    }
}

}  // namespace
}  // namespace quendra::PreviousVersionInstaller
