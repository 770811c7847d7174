/*
 * Checks the path rules on a table of paths and flags, then the launch step on the in-memory
 * desktop with scripted alert answers. The launch tests look at the log, the alerts shown, the
 * opened folders and whether the application was terminated.
 */
#include "Sources/Quendra/Shell/InstallLocation.hpp"

#include "Sources/Quendra/Capture/CaptureFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra::testing {
namespace {

using InstallLocation::Kind;

// The rows pair paths that differ in one respect, such as the same AppImage mount read-only and
// writable. "/Volumes" is fine because it lacks the closing slash of the prefix, and
// "/home/me/Volumes/quendra" because the match must be at the start.
TEST(InstallLocation, ClassifiesThePath) {
    struct Case {
        const char* path;
        bool readOnly;
        Kind kind;
    } cases[] = {
        {"/private/var/folders/x/AppTranslocation/ABC/d/Quendra.app", true, Kind::translocated},
        {"/Volumes/Quendra/Quendra.app", true, Kind::diskImage},
        {"/Volumes/Work/Applications/Quendra.app", false, Kind::fine},
        {"/Applications/Quendra.app", false, Kind::fine},
        {"/Volumes/x/AppTranslocation/y/Quendra.app", true, Kind::translocated},
        {"/Volumes", true, Kind::fine},
        {"/home/me/Volumes/quendra", true, Kind::fine},
        {"/tmp/.mount_QuendrAbc123/usr/bin/quendra", true, Kind::diskImage},
        {"/tmp/.mount_QuendrAbc123/usr/bin/quendra", false, Kind::fine},
        {"/media/me/USB/quendra/bin/quendra", true, Kind::diskImage},
        {"/run/media/me/USB/bin/quendra", true, Kind::diskImage},
        {"/media/me/USB/bin/quendra", false, Kind::fine},
        {"/tmp/quendra/build/Sources/Quendra/quendra", false, Kind::fine},
        {"/usr/bin/quendra", true, Kind::fine},  // a read-only system folder is an install
    };
    for (const auto& [path, readOnly, kind] : cases)
        EXPECT_EQ(InstallLocation::isTranslocated(path, readOnly), kind) << path << (readOnly ? " read-only" : "");
    // This test runs from a writable build tree: a checkout is fine.
    EXPECT_EQ(InstallLocation::classify(QUENDRA_EXECUTABLE), Kind::fine);
}

class InstallLocationLaunch : public CaptureFixture {
protected:
    // The flag is injected, so the paths need not exist and the machine's own mounts have no say.
    bool check(const std::string& executable, bool readOnly) {
        return InstallLocation::checkAtLaunch({desktop.application(), desktop.panels(), desktop.workspace(),
                                               executable, [readOnly](const std::filesystem::path&) { return readOnly; }});
    }
};

TEST_F(InstallLocationLaunch, AnAppImageMountLogsAndOffersToQuit) {
    // Answers the alert with its first button, which opens the folder and quits.
    desktop.panels().scriptAnswer(0);
    EXPECT_TRUE(check("/tmp/.mount_QuendrX/usr/bin/quendra", true));
    EXPECT_THAT(newLogLines(), ::testing::ElementsAre("running from the disk image: /tmp/.mount_QuendrX/usr/bin/quendra"));
    // Asserted so that taking the first alert below cannot read past an empty list.
    ASSERT_EQ(desktop.panels().alertsShown().size(), 1u);
    const auto& alert = desktop.panels().alertsShown()[0];
    EXPECT_EQ(alert.messageText, "Move Quendra to your Applications folder");
    EXPECT_THAT(alert.buttons, ::testing::ElementsAre("Quit and Open Applications", "Keep Using It Here"));
    EXPECT_THAT(desktop.workspace().openedURLs(), ::testing::ElementsAre((home.root() / "Applications").string()));
}

TEST_F(InstallLocationLaunch, KeepingItHereGoesOnAndAFineCopySaysNothing) {
    desktop.panels().scriptAnswer(1);
    // Translocated although the volume is writable: that rule does not look at the flag.
    EXPECT_FALSE(check("/x/AppTranslocation/y/quendra", false));
    EXPECT_THAT(newLogLines(), ::testing::ElementsAre("running from a hidden copy (app translocation): "
                                                      "/x/AppTranslocation/y/quendra"));
    EXPECT_FALSE(desktop.application().isTerminated());
    EXPECT_FALSE(check("/home/me/src/quendra/build/Sources/Quendra/quendra", false));
    // The first launch's line was already taken by the earlier newLogLines call, so an empty
    // result means that the fine copy logged nothing.
    EXPECT_THAT(newLogLines(), ::testing::IsEmpty());
    // Still the one alert of the first launch.
    EXPECT_EQ(desktop.panels().alertsShown().size(), 1u);
    EXPECT_TRUE(desktop.workspace().openedURLs().empty());
}

}  // namespace
}  // namespace quendra::testing
