/*
 * Checks how a window class finds a desktop file id, how Exec and Icon are read, how a chosen path
 * becomes an id and a name, and where the application folders come from. The fixture gives its
 * tests a scratch folder to fill with small desktop files, and the folders are handed over with
 * the user's before the system's, because that order decides which of two files with one id is
 * visible. Files are written before the first question, since answers are kept afterwards. The
 * last test uses only environment variables.
 */
#include "Platform/Qt/DesktopFileIds.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qtdesktop {
namespace {

namespace fs = std::filesystem;

class DesktopFileIdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder; the removal below clears what an earlier process with the same id left.
        root = fs::temp_directory_path() / ("desktop-file-ids-" + std::to_string(::getpid()));
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    std::string folder(const std::string& name) {
        fs::create_directories(root / name);
        return (root / name).string();
    }
    // Makes the parent folders first, so "kde/konsole.desktop" needs no extra step. The temporary
    // stream closes at the end of its statement, so the text is complete before a test reads it.
    void write(const std::string& folder, const std::string& relative, const std::string& text) {
        fs::create_directories(fs::path(folder + "/" + relative).parent_path());
        std::ofstream(folder + "/" + relative) << text;
    }
    fs::path root;
};

TEST_F(DesktopFileIdsTest, StartupWindowClassWinsOverANameAndCaseIsIgnoredForNames) {
    std::string user = folder("user"), system = folder("system");
    // Two files fit the class Gnome-terminal: this one by its StartupWMClass, the next by its id
    // once case is ignored. The expected org.gnome.Terminal shows that the declared class wins.
    write(system, "org.gnome.Terminal.desktop", "[Desktop Entry]\nName=Terminal\nStartupWMClass=Gnome-terminal\n");
    write(system, "gnome-terminal.desktop", "[Desktop Entry]\nName=Old\n");
    write(system, "xterm.desktop", "[Desktop Entry]\r\nName=XTerm\r\n");
    // A subfolder becomes part of the id with a dash for the slash: kde/konsole.desktop is
    // kde-konsole, which the class kde-Konsole finds despite its capital.
    write(system, "kde/konsole.desktop", "[Desktop Entry]\nName=Konsole\n");
    // A StartupWMClass outside the main group is not the file's.
    write(system, "other.desktop", "[Desktop Entry]\nName=Other\n[Desktop Action New]\nStartupWMClass=Firefox\n");
    DesktopFileIds ids({user, system});
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Gnome-terminal", "org.gnome.Terminal"},
        {"XTerm", "xterm"},
        {"kde-Konsole", "kde-konsole"},
        {"Firefox", std::nullopt},
        {"", std::nullopt},
    };
    for (auto [windowClass, id] : cases) EXPECT_EQ(ids.idForWindowClass(windowClass), id) << windowClass;
}

TEST_F(DesktopFileIdsTest, AnEarlierFolderHidesTheSameIdLaterAndAnswersAreKept) {
    std::string user = folder("user"), system = folder("system");
    write(user, "editor.desktop", "[Desktop Entry]\nName=Mine\n");
    write(system, "editor.desktop", "[Desktop Entry]\nStartupWMClass=Gedit\n");
    DesktopFileIds ids({user, system});
    // The user's editor.desktop hides the system's as a whole, so the StartupWMClass=Gedit in the
    // hidden file must not be found.
    EXPECT_EQ(ids.idForWindowClass("Gedit"), std::nullopt);
    EXPECT_EQ(ids.idForWindowClass("Editor"), "editor");
    // This id would match Gedit by name if the folders were read again, so the answer below stays
    // none only because the first reading is kept.
    write(user, "gedit.desktop", "[Desktop Entry]\n");
    EXPECT_EQ(ids.idForWindowClass("Gedit"), std::nullopt) << "read once";
}

TEST_F(DesktopFileIdsTest, ExecAndIconAreTheMainGroupsOfTheVisibleFile) {
    std::string user = folder("user"), system = folder("system");
    write(user, "editor.desktop", "[Desktop Entry]\nExec=\"/opt/my editor/run\" %F\nIcon=/opt/my editor/editor.png\n");
    write(system, "editor.desktop", "[Desktop Entry]\nExec=gedit %U\nIcon=gedit\n");
    // The action group comes first here: taking the first Exec in the file would give "foot
    // --new", and keeping the carriage return would give "foot\r" instead of "foot".
    write(system, "foot.desktop",
          "[Desktop Action New]\nExec=foot --new\nIcon=foot-new\n[Desktop Entry]\nExec=foot\r\nIcon=foot\r\n");
    write(system, "noexec.desktop", "[Desktop Entry]\nName=None\n");
    DesktopFileIds ids({user, system});
    struct Case {
        const char* id;
        std::optional<std::string> exec, icon;
    };
    const Case cases[] = {
        {"editor", "\"/opt/my editor/run\" %F", "/opt/my editor/editor.png"},
        {"foot", "foot", "foot"},
        {"noexec", std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ids.execLine(c.id), c.exec) << c.id;
        EXPECT_EQ(ids.iconName(c.id), c.icon) << c.id;
    }
}

TEST_F(DesktopFileIdsTest, AChosenDesktopFileGivesItsIdUnderItsFolderAndItsName) {
    std::string user = folder("user"), system = folder("system"), elsewhere = folder("elsewhere");
    // The action's own Name=New must not replace the main group's Konsole. The file lies under a
    // given folder, so its subfolder counts in the id: kde-org.kde.konsole.
    write(system, "kde/org.kde.konsole.desktop", "[Desktop Entry]\nName=Konsole\n[Desktop Action New]\nName=New\n");
    write(elsewhere, "zed.desktop", "[Desktop Entry]\nExec=zed\n");
    // This file has the right ending but no main group, the next has the group but the wrong
    // ending; either lack alone gives none.
    write(elsewhere, "notes.desktop", "Name=Not a desktop entry\n");
    write(elsewhere, "readme.txt", "[Desktop Entry]\nName=Readme\n");
    struct Case { std::string path; std::optional<DesktopFileApp> want; };
    const std::vector<Case> cases{
        {system + "/kde/org.kde.konsole.desktop", DesktopFileApp{"kde-org.kde.konsole", "Konsole"}},
        {elsewhere + "/zed.desktop", DesktopFileApp{"zed", std::nullopt}},  // outside the folders: its file name
        {elsewhere + "/notes.desktop", std::nullopt},
        {elsewhere + "/readme.txt", std::nullopt},
        {elsewhere + "/missing.desktop", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopFileApp(c.path, {user, system}), c.want) << c.path;
}

TEST(DesktopFileIdsFolders, FollowTheBaseDirectoryVariablesAndTheirDefaults) {
    const char* home = std::getenv("HOME");
    // Copied before the first setenv, because the text getenv points to may change once the
    // variable is set again.
    const std::string savedHome = home ? home : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    ::setenv("XDG_DATA_DIRS", "/one::/two", 1);
    // The empty entry between the two colons of "/one::/two" is dropped instead of giving
    // "/applications", and the home folder comes before the others.
    EXPECT_EQ(applicationFolders(), (std::vector<std::string>{"/data/home/applications", "/one/applications",
                                                              "/two/applications"}));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_DIRS");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(applicationFolders(), (std::vector<std::string>{"/home/u/.local/share/applications",
                                                              "/usr/local/share/applications", "/usr/share/applications"}));
    if (home) ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace qtdesktop
