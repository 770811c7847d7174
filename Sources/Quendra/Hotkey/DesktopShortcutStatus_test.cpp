/*
 * Checks the note's wording by phase and desktop, the notifications of the status, and the path
 * from a desktop's answer to both the caller's handler and the published state. A scripted
 * shortcut stands in for the desktop: it stores the handlers it is started with, and the test
 * calls them in the order it wants.
 */
#include "Sources/Quendra/Hotkey/DesktopShortcutStatus.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using State = DesktopShortcutState;

// Spelled out here and not built with dictationLink, so that a change to the wording or to a link
// makes the cases below fail.
constexpr const char* kLinks =
    "bind a key to quendra://start (press) and quendra://stop (release) in your desktop's keyboard settings.";
// GNOME runs a custom shortcut on its press only: one key toggles.
constexpr const char* kGnomeLinks =
    "bind a key to quendra://toggle in Settings › Keyboard › Custom Shortcuts (GNOME runs a shortcut on its press "
    "only).";

TEST(DesktopShortcutNote, TheLinksStayUntilTheDesktopGivesAKeyAndThenTheKeyAndItsPlaceAreNamed) {
    // Each row gives a state, the desktop's name and the whole expected note, where nullopt means
    // that nothing is said. The GNOME rows differ from the others both in the link and in the
    // place where the key is changed.
    const struct {
        DesktopShortcutState state;
        const char* desktop;
        std::optional<std::string> note;
    } cases[] = {
        {State::notStarted(), "KDE",
         std::string("Asking your desktop for a dictation shortcut. Until there is one, ") + kLinks},
        {State::unavailable(), "sway",
         std::string("Your desktop gives Quendra no dictation shortcut. To dictate with a key, ") + kLinks},
        {State::unavailable("the shortcut was not bound: the user cancelled the desktop's dialog"), "KDE",
         std::string("Your desktop gives Quendra no dictation shortcut (the shortcut was not bound: the user "
                     "cancelled the desktop's dialog). To dictate with a key, ") +
             kLinks},
        {State::choosing(), "KDE",
         std::string("Choose the dictation key in System Settings › Shortcuts › Quendra. Until then, ") + kLinks},
        {State::choosing(), "ubuntu:GNOME",
         std::string("Choose the dictation key in Settings › Apps › Quendra. Until then, ") + kGnomeLinks},
        {State::unavailable(), "GNOME",
         std::string("Your desktop gives Quendra no dictation shortcut. To dictate with a key, ") + kGnomeLinks},
        // Given without a key: the user has yet to choose one.
        {State::ready(""), "KDE",
         std::string("Choose the dictation key in System Settings › Shortcuts › Quendra. Until then, ") + kLinks},
        {State::ready("Meta+D"), "KDE",
         "Your desktop's shortcut dictates: Meta+D. Change it in System Settings › Shortcuts › Quendra."},
        {State::ready("Super+Space"), "GNOME",
         "Your desktop's shortcut dictates: Super+Space. Change it in Settings › Apps › Quendra."},
        // Where Quendra hears the keys itself the picker's key works: only a given shortcut is told of.
        {State::unavailable().hearingKeys(), "", std::nullopt},
        {State::notStarted().hearingKeys(), "KDE", std::nullopt},
        {State::choosing().hearingKeys(), "KDE", std::nullopt},
        {State::ready("F9").hearingKeys(), "KDE",
         "Your desktop's shortcut dictates: F9. Change it in System Settings › Shortcuts › Quendra."},
    };
    for (const auto& c : cases) {
        // The phase is traced as its number in the enum, counted from 0 for notStarted, to tell
        // which row failed.
        SCOPED_TRACE(std::string(c.desktop) + " " + std::to_string(int(c.state.phase)) + " " + c.state.trigger);
        EXPECT_EQ(desktopShortcutNote(c.state, c.desktop), c.note);
    }
}

TEST(DesktopShortcutStatus, TellsItsSubscribersOnlyOfChangesAndWordsTheNoteForItsDesktop) {
    DesktopShortcutStatus status("KDE", State::notStarted());
    int told = 0;
    auto subscription = status.subscribe([&] { ++told; });
    // Equal to the initial state, so nobody is told.
    status.set(State::notStarted());
    EXPECT_EQ(told, 0);
    status.set(State::choosing());
    EXPECT_EQ(told, 1);
    status.set(State::ready("Meta+D"));
    EXPECT_EQ(told, 2);
    EXPECT_EQ(status.state().trigger, "Meta+D");
    EXPECT_EQ(status.note(), "Your desktop's shortcut dictates: Meta+D. Change it in System Settings › Shortcuts › "
                             "Quendra.");
    // After this the state still changes, but the count stays at 2.
    subscription.cancel();
    status.set(State::unavailable());
    EXPECT_EQ(told, 2);
}

// A desktop whose answers the test gives.
class ScriptedShortcut final : public appkit::DesktopShortcut {
public:
    // Keeps the handlers as startDesktopShortcut wrapped them, so calling one runs both the
    // caller's part and the publishing.
    void start(Handlers given) override { handlers = std::move(given); }
    bool isPressed() const override { return false; }
    std::string trigger() const override { return {}; }
    Handlers handlers;
};

TEST(DesktopShortcutStatus, FollowsTheDesktopsAnswersWhileTheShortcutsOwnHandlersStillRun) {
    ScriptedShortcut shortcut;
    // Begins as unavailable, so that finding notStarted after the start proves it was published by
    // the start itself and was not just the initial value.
    DesktopShortcutStatus status("GNOME", State::unavailable());
    std::vector<std::string> heard;
    // No choosing handler is given, which leaves that answer with its publishing half only: the
    // status must follow it although nothing is added to `heard`.
    startDesktopShortcut(shortcut,
                         {.pressed = [&] { heard.push_back("press"); },
                          .released = {},
                          .unavailable = [&](const std::string& reason) { heard.push_back("unavailable " + reason); },
                          .ready = [&](const std::string& trigger) { heard.push_back("ready " + trigger); }},
                         &status, false);
    EXPECT_EQ(status.state(), State::notStarted());
    shortcut.handlers.choosing();
    EXPECT_EQ(status.state(), State::choosing());
    shortcut.handlers.ready("Super+Space");
    EXPECT_EQ(status.state(), State::ready("Super+Space"));
    // A press is handed on to the caller but publishes nothing, so it leaves the state at ready.
    shortcut.handlers.pressed();
    shortcut.handlers.unavailable("the desktop removed the shortcut");
    EXPECT_EQ(status.state(), State::unavailable("the desktop removed the shortcut"));
    // Three entries for four calls, in the order they were made; the choosing answer is the one
    // without an entry.
    EXPECT_EQ(heard, (std::vector<std::string>{"ready Super+Space", "press", "unavailable the desktop removed the "
                                                                           "shortcut"}));
    // Without a status the shortcut starts all the same.
    ScriptedShortcut alone;
    // Every handler is empty and there is no status, so the two calls below must get past both
    // missing parts without throwing or using the null pointer.
    startDesktopShortcut(alone, {}, nullptr, true);
    alone.handlers.ready("F9");
    alone.handlers.choosing();
}

}  // namespace
}  // namespace quendra
