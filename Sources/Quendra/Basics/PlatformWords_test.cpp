/*
 * Checks the wording, the search for leftover words and the name of the settings app under chosen
 * desktops. Functions ending in "For" take the desktop as an argument; the others read
 * XDG_CURRENT_DESKTOP at each call, so those tests hold a Desktop object that sets it for its
 * lifetime. Expected words are listed in the order the check looks for them, which can differ from
 * their order in the text.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace quendra::PlatformWords {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// XDG_CURRENT_DESKTOP as a test wants it, put back afterwards.
class Desktop {
public:
    explicit Desktop(const char* name) {
        // Copied into a string before the variable changes, since the pointer from getenv may not
        // survive setenv or unsetenv.
        if (const char* was = std::getenv("XDG_CURRENT_DESKTOP")) saved_ = was;
        if (name) ::setenv("XDG_CURRENT_DESKTOP", name, 1);
        else ::unsetenv("XDG_CURRENT_DESKTOP");
    }
    ~Desktop() {
        // No saved value means the variable was unset, so it is removed again instead of being
        // left empty.
        if (saved_) ::setenv("XDG_CURRENT_DESKTOP", saved_->c_str(), 1);
        else ::unsetenv("XDG_CURRENT_DESKTOP");
    }

private:
    std::optional<std::string> saved_;
};

TEST(PlatformWords, TheSettingsAppAndItsShortcutsPlaceAreNamedAsTheDesktopNamesThem) {
    const struct {
        const char* desktop;
        const char* app;
        const char* shortcuts;
    } rows[] = {{"KDE", "System Settings", "System Settings › Shortcuts › Quendra"},
                {"kde", "System Settings", "System Settings › Shortcuts › Quendra"},
                {"GNOME", "Settings", "Settings › Apps › Quendra"},
                {"ubuntu:GNOME", "Settings", "Settings › Apps › Quendra"},
                {"X-Cinnamon", "Settings", "Settings › Apps › Quendra"},
                {"", "Settings", "Settings › Apps › Quendra"},
                {"sway:KDE", "System Settings", "System Settings › Shortcuts › Quendra"},
                {"KDEX", "Settings", "Settings › Apps › Quendra"}};
    for (const auto& row : rows) {
        EXPECT_EQ(settingsAppFor(row.desktop), row.app) << row.desktop;
        EXPECT_EQ(appShortcutsPlaceFor(row.desktop), row.shortcuts) << row.desktop;
    }
}

TEST(PlatformWords, TextsReadInLinuxWords) {
    // Needs a name: an unnamed temporary would put the old value back at the end of this line.
    Desktop gnome("GNOME");
    const struct {
        const char* text;
        const char* linux;
    } rows[] = {
        {"None on this Mac", "None on this computer"},
        {"This Mac has no microphone connected.", "This computer has no microphone connected."},
        {"It runs on your Mac. Your Mac's default microphone.", "It runs on your computer. Your computer's default microphone."},
        {"Reveal in Finder", "Show in Files"},
        {"Quitting from the Dock closes Settings. Quendra keeps working from the menu bar.",
         "Quitting from the taskbar closes Settings. Quendra keeps working from the tray."},
        {"A MacBook's built-in mic turns off", "A laptop's built-in mic turns off"},
        {"Any audio or video file macOS can play works", "Any audio or video file your system can play works"},
        {"Click Open System Settings.", "Click Open Settings."},
        // Words inside other words stay.
        {"Machine, Macintosh-free, Dockerfile, menu barrel", "Machine, Macintosh-free, Dockerfile, menu barrel"},
    };
    for (const auto& row : rows) EXPECT_EQ(onLinux(row.text), row.linux) << row.text;
    // Saves "GNOME" as the value to put back. It is destroyed before `gnome`, which then restores
    // what the test began with.
    Desktop kde("KDE");
    EXPECT_EQ(onLinux("Click Open System Settings."), "Click Open System Settings.");
}

TEST(PlatformWords, TheCheckFindsEveryOtherPlatformWordOnce) {
    Desktop gnome("GNOME");
    // "System Settings" is looked for first, so it leads although it stands last in the text;
    // "Mac" stands there twice and is listed once.
    EXPECT_THAT(otherPlatformWords("Your Mac's Finder and the Mac's Dock, in System Settings"),
                ElementsAre("System Settings", "Mac", "Finder", "Dock"));
    EXPECT_THAT(otherPlatformWords("macOS on a MacBook, in the menu bar"), ElementsAre("macOS", "MacBook", "menu bar"));
    EXPECT_THAT(otherPlatformWords("Stays on this computer. Show in Files."), IsEmpty());
    // The text has ⌃ before ⌥, but the check looks for ⌥ first.
    EXPECT_THAT(otherPlatformWords("Hold Right Option, press ⌘V or ⌃⌥W, ⇧ sends"),
                ElementsAre("Right Option", "⌘", "⌥", "⌃", "⇧"));
    EXPECT_THAT(otherPlatformWords("Hold Right Alt, press Ctrl+V or Ctrl+Alt+W; voice commands"), IsEmpty());
    EXPECT_THAT(otherPlatformWords("Fn / Globe (🌐); Formats: MP4, CAF, AIFC; ask Spotlight"),
                ElementsAre("Globe", "Spotlight", "CAF", "AIFC"));
    // "globe" and "cafe" pass because matching minds case, and "cafe" would not be a whole word
    // for CAF either.
    EXPECT_THAT(otherPlatformWords("Formats: MP4, MKV, WEBM; a globe-trotter's cafe"), IsEmpty());
    EXPECT_THAT(otherPlatformWords("Drag me: Drag this icon into the list. Hold the mouse button down the whole way."),
                ElementsAre("Drag this icon", "Drag me", "Hold the mouse button down"));
    EXPECT_THAT(otherPlatformWords("Click the − button under the list. Allow… opens the matching page in Settings."),
                ElementsAre("under the list", "opens the matching page"));
    EXPECT_THAT(otherPlatformWords("Tap Alt to finish · Esc cancels; then tap Ctrl"), ElementsAre("Tap Alt", "tap Ctrl"));
    // None of these has a bare modifier name right after "Tap": a side, another key or "it" comes
    // first.
    EXPECT_THAT(otherPlatformWords("Tap Right Alt to finish; Tap Meta+Space to finish; tap it again"), IsEmpty());
    EXPECT_THAT(textsWithOtherPlatformWords({"fine", "on this Mac"}), ElementsAre("on this Mac [Mac]"));
    // Each replacement must itself pass the check, or a text worded from the table would be
    // flagged again.
    for (const auto& [otherPlatform, linux] : table()) EXPECT_THAT(otherPlatformWords(linux), IsEmpty()) << linux;
    // Here "System Settings" is the desktop's own name for the app, so the same words that were
    // reported under GNOME now pass.
    Desktop kde("KDE");
    EXPECT_THAT(otherPlatformWords("in System Settings"), IsEmpty());
}

}  // namespace
}  // namespace quendra::PlatformWords
