/*
 * Covers the login entry from writing it to asking the question. Tests that touch files run in a
 * temporary home, and where the entry's state is what matters an in-memory login item takes its
 * place. The question is answered by a scripted desktop, so no dialog appears. Failures and moves
 * are checked through the log lines they leave.
 */
#include "Sources/Quendra/Onboarding/LoginPrompt.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/ServiceManagement/LoginItem.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Settings/HotkeyChoice.hpp"
#include "Sources/Quendra/Transcription/AppLogLines.hpp"

namespace quendra {
namespace {

using servicemanagement::LoginItemStatus;

// Counts lines equal to `line` as a whole, not lines that contain it.
size_t count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST(LoginPrompt, TheAgentIsAnAutostartEntryThatAsks) {
    testing::TemporaryHome home;
    LoginPrompt::setAskAtLogin(true);
    const auto entry = LoginPrompt::autostartFolder() / "com.quendra.app.ask-at-login.desktop";
    const std::string text = foundation::readFileText(entry);
    // The newline in the search text checks that the argument ends its line, with nothing after
    // it.
    EXPECT_NE(text.find(" --ask\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Exec=/"), std::string::npos) << text;  // an absolute path
    EXPECT_TRUE(LoginPrompt::isOn());
    LoginPrompt::setAskAtLogin(false);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(LoginPrompt::isOn());
}

// Setup run from a build that is not the installed one: the login starts the installed one, the
// `quendra` the session's PATH finds; with none installed, the running build.
TEST(LoginPrompt, TheEntryRunsTheInstalledQuendraWhereThereIsOne) {
    // Sets up one folder for each reason to pass over a candidate, and one that holds a runnable
    // program.
    testing::TemporaryHome home;
    const std::filesystem::path root = home.root();
    const std::filesystem::path build = root / "checkout/build/quendra", bin = root / "prefix/bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(root / "other");
    std::filesystem::create_directories(root / "notes/quendra");  // a folder of that name is no program
    foundation::writeFileAtomically(root / "other/quendra", std::string("not runnable"));
    foundation::writeFileAtomically(bin / "quendra", std::string("#!/bin/sh\n"));
    std::filesystem::permissions(bin / "quendra", std::filesystem::perms::owner_all);
    const std::string notes = (root / "notes").string(), other = (root / "other").string();
    // Traced in order: `notes` has a folder of that name, `other` a file without execute
    // permission, then come an empty entry and ".", which are skipped, and `bin` matches at last.
    EXPECT_EQ(LoginPrompt::loginExecutable(build, notes + ":" + other + "::.:" + bin.string()), bin / "quendra");
    // The same path without `bin` has no runnable candidate, so the running build is returned.
    EXPECT_EQ(LoginPrompt::loginExecutable(build, notes + ":" + other), build);
    EXPECT_EQ(LoginPrompt::loginExecutable(build, ""), build);
}

TEST(LoginPrompt, AnEntrySwitchedOffByTheDesktopIsNotOnAndFailuresAreLogged) {
    testing::TemporaryHome home;
    servicemanagement::MemoryLoginItem item;
    // The entry exists but is switched off, which must count as not on.
    item.disableByUser();
    EXPECT_FALSE(LoginPrompt::isOn(item));
    // A program path that is not absolute cannot be registered.
    servicemanagement::XDGAutostartLoginItem broken("com.quendra.app.ask-at-login", "quendra", {"--ask"});
    LoginPrompt::setAskAtLogin(broken, true);
    const auto lines = testing::appLogMessages();
    // An assertion that stops the test, because calling `back()` on an empty list is undefined.
    ASSERT_FALSE(lines.empty());
    // `rfind` from position 0 tests for a prefix, leaving the wording of the reason open.
    EXPECT_EQ(lines.back().rfind("login item register failed: ", 0), 0u) << lines.back();
}

TEST(LoginPrompt, OldFormsGoAndTheCurrentEntryIsWrittenOnce) {
    testing::TemporaryHome home;
    const auto folder = LoginPrompt::autostartFolder();
    servicemanagement::MemoryLoginItem item;
    EXPECT_FALSE(LoginPrompt::removeOldAgents(folder));  // nothing there: nothing happens

    // Each old name is tried alone, so either one must be enough to cause the move.
    for (const char* name : {"local.varnolet.login-prompt.desktop", "com.quendra.app.login-prompt.desktop"}) {
        foundation::writeFileAtomically(folder / name, std::string("[Desktop Entry]\nExec=/old/varnolet\n"));
        LoginPrompt::moveOldLoginItem(item, folder);
        EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
        EXPECT_EQ(item.status(), LoginItemStatus::enabled) << name;
        // Switched off again so that in the next round an enabled item proves that round wrote it.
        item.unregisterItem();
    }
    LoginPrompt::moveOldLoginItem(item, folder);  // a later launch: nothing left to move
    // The item was switched off at the end of the loop and stays off, since no older file was
    // found.
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    // One line for each of the two moves; the calls that found nothing add none.
    EXPECT_EQ(count(testing::appLogMessages(), "login item moved to SMAppService"), 2u);
}

// The four cases pair both buttons with both checkbox states: the button alone decides `starts`,
// the checkbox alone decides `after`. Choosing "Start" with the box ticked therefore starts the
// program and still removes the entry.
TEST(LoginPrompt, TheQuestionAtLoginStartsOrNotAndItsCheckboxRemovesTheEntry) {
    struct Case {
        int button;
        bool ticked;
        bool starts;
        LoginItemStatus after;
    };
    for (const Case& c : std::vector<Case>{{0, false, true, LoginItemStatus::enabled},
                                           {1, false, false, LoginItemStatus::enabled},
                                           {0, true, true, LoginItemStatus::notRegistered},
                                           {1, true, false, LoginItemStatus::notRegistered}}) {
        // A new desktop for each case, so the count of alerts below starts from zero.
        desktop::MemoryDesktop desk;
        servicemanagement::MemoryLoginItem item;
        // Registered beforehand, so a missing entry afterwards can come from nothing but the
        // question.
        item.registerItem();
        // The answer has to be in place before `ask` runs, because `ask` returns with it.
        desk.panels().scriptAnswer(c.button, c.ticked);
        EXPECT_EQ(LoginPrompt::ask(desk.application(), desk.panels(), HotkeyChoice(), item), c.starts);
        EXPECT_EQ(item.status(), c.after);
        ASSERT_EQ(desk.panels().alertsShown().size(), 1u);
        const appkit::Alert& alert = desk.panels().alertsShown().front();
        EXPECT_EQ(alert.messageText, "Start Quendra?");
        // The key name comes from a default `HotkeyChoice`, so changing that default changes this
        // text.
        EXPECT_EQ(alert.informativeText, "Hold Right Alt to dictate into any app.");
        EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Start", "Not Now"}));
        EXPECT_EQ(desk.panels().suppressionTitlesShown(), (std::vector<std::string>{"Don't ask at login again"}));
        EXPECT_TRUE(desk.application().isActive());
    }
}

}  // namespace
}  // namespace quendra
