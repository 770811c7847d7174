/*
 * Checks the login item against real files: the tests that touch the disk point XDG_CONFIG_HOME at
 * a scratch folder, then register, read the status or unregister, and look at the entry left
 * behind. The item works out its path anew at each call, so the scratch object has to live as long
 * as the item is used. Two tests also put the written entry to desktop-file-validate and so need
 * that program.
 */
#include "Platform/ServiceManagement/LoginItem.hpp"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"

namespace servicemanagement {
namespace {

// XDG_CONFIG_HOME pointed at a fresh folder while the object lives.
class ScratchConfig {
public:
    // The process id keeps parallel runs apart and the counter keeps objects within one run apart.
    // Clearing the folder first removes what an earlier process with the same id may have left.
    ScratchConfig() {
        static int serial = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("quendra-login-" + std::to_string(getpid()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        if (old) saved_ = old;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    ~ScratchConfig() {
        // With nothing saved the variable is removed, not set to an empty text.
        if (saved_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        std::filesystem::remove_all(root_);
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::string saved_;
};

// Needs no scratch folder, as desktopExecValue only turns text into text. The expected values
// carry C++ escapes on top of the file's own: four backslashes before $HOME in the source are two
// in the file, one from the quoting and one from the string escape.
TEST(LoginItem, ExecValuesQuoteAndEscapeAsTheDesktopEntrySpecificationSays) {
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;  // as it stands in the file
    };
    for (const Case& c : std::vector<Case>{
             {{"/usr/bin/quendra"}, "/usr/bin/quendra"},
             {{"/opt/My Apps/quendra"}, "\"/opt/My Apps/quendra\""},
             {{"/opt/100%/quendra"}, "/opt/100%%/quendra"},
             {{"/opt/$HOME/q"}, "\"/opt/\\\\$HOME/q\""},            // \$ inside quotes, then \\ for the string
             {{"/opt/a\"b/q"}, "\"/opt/a\\\\\"b/q\""},              // \" inside quotes, then \\ for the string
             {{"/opt/back\\slash/q"}, "\"/opt/back\\\\\\\\slash/q\""},  // \\ inside quotes, each doubled again
             {{"/usr/bin/quendra", ""}, "/usr/bin/quendra \"\""},
         })
        EXPECT_EQ(desktopExecValue(c.arguments), c.expected) << c.arguments[0];
}

TEST(LoginItem, RegisterWritesTheAutostartEntryAndUnregisterRemovesIt) {
    ScratchConfig config;
    // The space in the path is what makes the Exec line checked below come out in quotes.
    XDGAutostartLoginItem item("quendra", "/opt/Quendra Apps/bin/quendra");
    EXPECT_EQ(item.entryPath(), config.root() / "autostart" / "quendra.desktop");
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    item.unregisterItem();  // nothing to remove is fine

    item.registerItem();
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    const std::string text = foundation::readFileText(item.entryPath());
    // A search backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the header.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=\"/opt/Quendra Apps/bin/quendra\"\n"), std::string::npos) << text;
    auto validated = foundation::runProcess({"desktop-file-validate", item.entryPath().string()});
    EXPECT_EQ(validated.exitStatus, 0) << validated.standardOutput << validated.standardError;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(item.entryPath().parent_path()),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left beside it

    item.unregisterItem();
    EXPECT_FALSE(std::filesystem::exists(item.entryPath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}

TEST(LoginItem, TheEntryRunsItsArgumentsQuotedAndNamesItsIcon) {
    ScratchConfig config;
    // The path exercises two rules at once: "%" is doubled and the space brings the quotes, while
    // --ask stays bare. The icon differs from the desktop id, so the Icon check fails if the
    // fallback is used by mistake.
    XDGAutostartLoginItem item("com.quendra.app.ask-at-login", "/opt/100% Quendra/quendra", {"--ask"},
                               "app.quendra.Quendra");
    item.registerItem();
    const std::string text = foundation::readFileText(item.entryPath());
    EXPECT_NE(text.find("\nExec=\"/opt/100%% Quendra/quendra\" --ask\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=app.quendra.Quendra\n"), std::string::npos) << text;
    auto validated = foundation::runProcess({"desktop-file-validate", item.entryPath().string()});
    EXPECT_EQ(validated.exitStatus, 0) << validated.standardOutput << validated.standardError;
}

TEST(LoginItem, AnEntrySwitchedOffByTheDesktopReadsAsDisabledAndRegisteringSwitchesItOn) {
    // Entries as GNOME Tweaks and KDE's settings leave them, written by hand.
    struct Case {
        const char* written;
        LoginItemStatus expected;
    };
    // In order: Hidden alone, the GNOME key with CRLF line ends, spaces around "=" with a capital
    // in the value, the GNOME key set to true, and a Hidden that is commented out or in another
    // group, which must not count.
    for (const Case& c : std::vector<Case>{
             {"[Desktop Entry]\nType=Application\nExec=/usr/bin/quendra\nHidden=true\n", LoginItemStatus::disabledByUser},
             {"[Desktop Entry]\r\nExec=/usr/bin/quendra\r\nX-GNOME-Autostart-enabled=false\r\n",
              LoginItemStatus::disabledByUser},
             {"[Desktop Entry]\nExec=/usr/bin/quendra\nHidden = True\n", LoginItemStatus::disabledByUser},
             {"[Desktop Entry]\nExec=/usr/bin/quendra\nX-GNOME-Autostart-enabled=true\n", LoginItemStatus::enabled},
             {"# Hidden=true\n[Desktop Entry]\nExec=/usr/bin/quendra\n[Desktop Action x]\nHidden=true\n",
              LoginItemStatus::enabled},
         }) {
        ScratchConfig config;
        XDGAutostartLoginItem item("quendra", "/usr/bin/quendra");
        // The autostart folder does not exist yet in the fresh scratch folder, so this write has
        // to create it.
        foundation::writeFileAtomically(item.entryPath(), std::string(c.written));
        EXPECT_EQ(item.status(), c.expected) << c.written;
        // Registering must lead to enabled from each starting state, including an entry that was
        // already on.
        item.registerItem();
        EXPECT_EQ(item.status(), LoginItemStatus::enabled) << c.written;
    }
}

TEST(LoginItem, FailuresAreErrorsThatNameTheEntry) {
    ScratchConfig config;
    // A relative path is refused before any write, which leaves the name "autostart" free for the
    // plain file made next.
    XDGAutostartLoginItem relative("quendra", "bin/quendra");
    EXPECT_THROW(relative.registerItem(), foundation::Error);
    // A file where the autostart folder should be: no write can succeed, not even root's.
    foundation::writeFileAtomically(config.root() / "autostart", std::string("not a folder"));
    XDGAutostartLoginItem item("quendra", "/usr/bin/quendra");
    try {
        item.registerItem();
        // Reached only when registerItem returns without throwing; without it the test would pass
        // silently in that case.
        ADD_FAILURE() << "an unwritable autostart folder was written";
    } catch (const foundation::Error& error) {
        // The word comes from the entry's path, which registerItem adds to the message when it
        // rethrows the write error.
        EXPECT_NE(std::string(error.what()).find("autostart"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace servicemanagement
