/*
 * Checks the status menu at two levels: the rows that `rows` derives from a State, read as plain
 * text lines, and the appkit menu that `fill` makes of those rows. The text checks start from
 * named samples, and some copy a sample and change single fields to see which line follows. The
 * menu checks run on a MemoryDesktop, whose status bar and application let a test choose items and
 * see a quit without a real desktop. The remaining tests cover the fill for the sheet check and
 * the table of action messages.
 */
#include "Sources/Quendra/Menu/StatusMenuFill.hpp"
#include "Sources/Quendra/Menu/StatusMenuRows.hpp"

#include "Platform/AppKit/MenuItemKey.hpp"
#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

namespace quendra {
namespace {

using namespace StatusMenu;

// Flattens a menu to one string per row, so a test can compare order, ticks, shortcuts and the off
// state at once. A submenu stays on the line of its parent row, which is why Help is a single
// entry below.
std::vector<std::string> lines(const State& state) {
    std::vector<std::string> out;
    for (const auto& row : rows(state)) out.push_back(row.textLine());
    return out;
}

// Matches whole lines only: a row that gains "(off)" or "[x]" no longer equals its plain form. The
// tests below rely on this to tell an enabled row from a disabled one and a ticked row from an
// unticked one.
bool hasLine(const std::vector<std::string>& all, const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
}

TEST(StatusMenu, TheReadyWakeOnSampleReadsLineByLine) {
    // Compares the complete list, so a row that is added, dropped or moved anywhere in the menu
    // fails here. The other sample checks look only at the opening lines and at chosen rows.
    EXPECT_EQ(lines(sample("3-ready-wake-on")),
              (std::vector<std::string>{
                  "** Ready to Dictate", "   Hold Right Alt to dictate", "-- Listening for wake word “power”",
                  "---", "Copy Last Dictation Ctrl+C", "Paste Last Dictation Ctrl+Alt+V", "Dictation History… Ctrl+Y",
                  "Transcribe Audio File… Ctrl+T", "Read Aloud Ctrl+R", "Open Log (Alt)", "Open Full Log (Alt)",
                  "Run Setup Again… (Alt)", "---", "[x] Enable wake word “power” Ctrl+Alt+W", "---", "Settings… Ctrl+,",
                  "Help ▸ Quick Start… | Shortcuts and Voice Commands… | Get Help… | Troubleshooting… | --- | "
                  "Check for Updates… | About Quendra",
                  "---", "Quit Quendra Ctrl+Q"}));
}

TEST(StatusMenu, EverySampleShowsItsReadinessAndWhatItAllows) {
    // `opening` must match from the first row on, in order, while the other two lists are looked
    // up anywhere in the menu. For "7-fn-key-wake-off", finding "Enable wake word “power”
    // Ctrl+Alt+W" shows that the row is both enabled and unticked, as "(off)" or "[x]" would make
    // it a different line.
    struct Case {
        const char* sample;
        std::vector<std::string> opening;  // the first lines
        std::vector<std::string> alsoShown;
        std::vector<std::string> notShown;
    };
    const Case cases[] = {
        {"1-first-launch",
         {"** Getting Ready…", "   Downloading the speech model (about 0.6 GB)…", "Quick Start…"},
         {"Copy Last Dictation Ctrl+C (off)", "Paste Last Dictation Ctrl+Alt+V (off)", "Transcribe Audio File… Ctrl+T (off)",
          "Enable wake word “power” Ctrl+Alt+W (off)"},
         {}},
        {"2-microphone-needed",
         {"!! Microphone Access Needed", "Allow Microphone…", "Quick Start…", "---"},
         {"Transcribe Audio File… Ctrl+T", "Enable wake word “power” Ctrl+Alt+W (off)"},
         {}},
        {"2b-accessibility-needed",
         {"!! Accessibility Access Needed", "Allow Accessibility…", "Quick Start…", "---"},
         {"Enable wake word “power” Ctrl+Alt+W"},
         {}},
        {"3b-ready-before-first-dictation",
         {"** Ready to Dictate", "   Hold Right Alt to dictate", "Quick Start…",
          "-- Listening for wake word “power”"},
         {},
         {}},
        {"6-test-build",
         {"** Ready to Dictate", "   Hold Right Alt to dictate",
          "-- Listening for wake word “power” on AB17X USB Audio", "-- Saving audio recordings", "---"},
         {},
         {"-- 1.0.8 (b4c9f1c)"}},
        {"7-fn-key-wake-off",
         {"** Ready to Dictate", "   Hold Fn / Globe (🌐) to dictate", "---"},
         {"Enable wake word “power” Ctrl+Alt+W"},
         {"-- Listening for wake word “power”"}},
        {"8-download-failed",
         {"** Ready to Dictate", "   Hold Right Alt to dictate",
          "!  Wake word off: the voice detector didn't download", "Try Download Again", "---"},
         {},
         {}},
    };
    for (const auto& c : cases) {
        const auto all = lines(sample(c.sample));
        // Has to come before the next check, which builds a range of `opening.size()` lines from
        // `all` and would run past its end for a shorter menu.
        ASSERT_GE(all.size(), c.opening.size()) << c.sample;
        EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + c.opening.size()), c.opening) << c.sample;
        for (const auto& line : c.alsoShown) EXPECT_TRUE(hasLine(all, line)) << c.sample << ": " << line;
        for (const auto& line : c.notShown) EXPECT_FALSE(hasLine(all, line)) << c.sample << ": " << line;
    }
    // Seven samples are in the table above and "3-ready-wake-on" has its own test, which makes
    // eight. A new sample fails this count until it is raised, a reminder to add a case for it as
    // well.
    EXPECT_EQ(samples().size(), 8u);
    EXPECT_EQ(samples()[0].name, "1-first-launch");
}

TEST(StatusMenu, NotesSubtitlesReadingAndTheQuotedPhraseFollowTheState) {
    // A copy, because the samples are built once and shared by all the tests.
    State state = sample("3-ready-wake-on");
    state.note = "Paused while you type";
    state.canCopy = false;
    state.lastCancelled = "So the plan for tomorrow is";
    state.speaking = true;
    // Blanks only, not an empty string: the wake item must treat this as no phrase and quote the
    // command word instead.
    state.wakePhrase = "  ";
    state.speedTitle = "Speaking 142 wpm";
    state.speedSubtitle = "3× your typing";
    // Must stay in scope while `lines` runs, since `rows` reads the command word at that moment.
    // "Quenny" comes back as “hey quenny” in the wake row.
    const CommandWord::ScopedOverride word("Quenny");
    auto all = lines(state);
    EXPECT_EQ(all[1], "   Paused while you type");
    // Two changes meet in this row: `canCopy` set to false adds "(off)", and the cancelled text
    // becomes the subtitle after the dash.
    EXPECT_TRUE(hasLine(all, "Paste Last Dictation Ctrl+Alt+V — “So the plan for tomorrow is” cancelled (off)"));
    EXPECT_TRUE(hasLine(all, "Stop Reading Ctrl+R"));
    EXPECT_TRUE(hasLine(all, "[x] Enable wake word “hey quenny” Ctrl+Alt+W"));
    const auto speed = std::find(all.begin(), all.end(), "Speaking 142 wpm — 3× your typing");
    // Ends the test if the row is missing, because the lines below step to both sides of the
    // iterator.
    ASSERT_NE(speed, all.end());
    EXPECT_EQ(*(speed - 1), "---");
    EXPECT_EQ(*(speed + 1), "---");

    for (auto readiness : {Readiness::needsMicrophone(), Readiness::needsAccessibility()}) {
        state.readiness = readiness;
        all = lines(state);
        // Row 0 is the head and row 1 the button that allows access, so a separator at row 2
        // proves that nothing was put between them.
        EXPECT_EQ(all[2], "---") << all[0];  // no hint, no wake line: the note is not shown
        EXPECT_FALSE(hasLine(all, "   Paused while you type"));
    }
    state.readiness = Readiness::gettingReady("Loading the speech model…");
    // The note takes the place of the "Loading the speech model…" detail here, just as it takes
    // the place of the key hint when ready.
    EXPECT_EQ(lines(state)[1], "   Paused while you type");
}

// The window that stands in for a tray shows the menu all along: its head says what runs, and
// where the dictation key is not heard its hint says how a dictation starts there.
TEST(StatusMenu, TheHeadFollowsARunningDictationAndTheHintTheWayToStart) {
    State state = sample("3b-ready-before-first-dictation");
    state.startHint = "Hold Meta+Space to dictate";
    const auto shown = lines(state);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 2),
              (std::vector<std::string>{"** Ready to Dictate", "   Hold Meta+Space to dictate"}));
    // Only the head changes with this field; the readiness is still `ready`.
    state.dictating = "Recording\u2026";
    EXPECT_EQ(lines(state)[0], "** Recording\u2026");
    state.note = "Reading aloud";
    // Order of precedence for the second row: the note, then `startHint`, then the hint made from
    // the dictation key. `startHint` is still set here and loses.
    EXPECT_EQ(lines(state)[1], "   Reading aloud");  // a note still comes first
}

// Follows one menu from filling to choosing. Hidden items, keys, tooltips and title styles are
// read from the menu itself, then three rows are chosen through the status item to see where each
// one ends up.
TEST(StatusMenu, FilledIntoTheStatusItemHidesTheOptionItemsAndQuitsThroughTheApplication) {
    desktop::MemoryDesktop desktop;
    auto menu = std::make_shared<appkit::Menu>();
    std::vector<Action> chosen;
    fill(*menu, rows(sample("3-ready-wake-on")), [&](Action action) { chosen.push_back(action); },
         desktop.application());
    auto item = desktop.statusBar().makeStatusItem();
    item->setMenu(menu);
    auto& shown = *desktop.statusBar().items().front();

    const auto titles = shown.shownTitles();
    for (const char* option : {"Open Log", "Open Full Log", "Run Setup Again…"}) {
        EXPECT_FALSE(hasLine(titles, option)) << option;
        // The item is still in the menu and merely hidden, so both sides are checked: absent from
        // the shown titles, yet found by its title.
        EXPECT_TRUE(menu->itemWithTitle(option)->hidden);
    }
    auto paste = menu->itemWithTitle("Paste Last Dictation");
    EXPECT_EQ(paste->keyEquivalent, "v");
    // Control with option reads as "Ctrl+Alt" in the text lines, while the `command` modifier on
    // Copy below reads as "Ctrl". The modifiers must therefore be compared as flags, not by their
    // text.
    EXPECT_EQ(paste->keyEquivalentModifiers, appkit::ModifierFlag::control | appkit::ModifierFlag::option);
    EXPECT_EQ(paste->representedObject, "pasteLast");
    EXPECT_EQ(paste->toolTip, "Pastes your last dictation into the app in front. Ctrl+Alt+V works from any app.");
    EXPECT_EQ(menu->itemWithTitle("Copy Last Dictation")->keyEquivalentModifiers, appkit::ModifierFlag::command);
    EXPECT_EQ(menu->itemWithTitle("Enable wake word “power”")->toolTip, "Also Ctrl+Alt+W from any app");

    auto head = menu->items()[0];
    EXPECT_FALSE(head->enabled);
    EXPECT_EQ(head->infoTitleStyle, (appkit::InfoTitleStyle{true, 0, appkit::InfoTitleStyle::Color::label}));
    EXPECT_EQ(menu->items()[1]->infoTitleStyle,
              (appkit::InfoTitleStyle{false, -1, appkit::InfoTitleStyle::Color::secondaryLabel}));
    auto help = menu->itemWithTitle("Help");
    ASSERT_TRUE(help->submenu);
    EXPECT_EQ(help->submenu->title(), "Help");
    // Six commands and the separator, which counts as an item too.
    EXPECT_EQ(help->submenu->items().size(), 7u);

    ASSERT_TRUE(shown.openMenu());
    // This row sits in the Help submenu, so it also shows that nested items report to the same
    // callback as the top-level ones.
    EXPECT_TRUE(shown.choose("Troubleshooting…"));
    ASSERT_TRUE(shown.openMenu());
    EXPECT_TRUE(shown.choose("Copy Last Dictation"));
    desktop.advance(0);
    EXPECT_EQ(chosen, (std::vector<Action>{Action::troubleshooting, Action::copyLast}));
    EXPECT_FALSE(desktop.application().isTerminated());
    ASSERT_TRUE(shown.openMenu());
    EXPECT_TRUE(shown.choose("Quit Quendra"));
    desktop.advance(0);
    EXPECT_TRUE(desktop.application().isTerminated());
    // Still the two earlier actions: Quit went to the application and did not pass through the
    // callback.
    EXPECT_EQ(chosen.size(), 2u);
}

// A row's key as a user reads it where the menu is drawn: the title with its access key's letter
// in brackets, then the shortcut shown beside it.
std::string drawnRow(const appkit::MenuItem& item, appkit::MenuPlace place) {
    const appkit::MenuItemKey key = appkit::menuItemKey(item, place);
    std::string text = item.title;
    // The closing bracket goes in first, because inserting the opening one would shift the letter
    // by one place. For "Dictation History…" with the key at 16, "]" goes in at 17 and then "[" at
    // 16, which gives "Histor[y]".
    if (key.accessKeyAt) text.insert(*key.accessKeyAt + 1, "]").insert(*key.accessKeyAt, "[");
    return key.shortcut.empty() ? text : text + " " + key.shortcut;
}

// The global keys work from any app, so both places show them as shortcuts. The menu's own keys
// work as shortcuts only in the window that holds the menu where there is no tray (while it is
// active); a tray host delivers none of them, so there each is the open menu's access key, or
// not shown when no letter of the title stands for it.
TEST(StatusMenu, EachRowsKeyReadsAsItWorksInTheTrayAndInTheWindow) {
    desktop::MemoryDesktop desktop;
    appkit::Menu menu;
    fill(menu, rows(sample("3-ready-wake-on")), [](Action) {}, desktop.application());
    struct Case {
        const char* title;
        const char* inTray;
        const char* inWindow;
    };
    // Copy, with C, takes the first letter of its title, and History, with Y, takes a later one.
    // Settings has a comma as its key, which is no letter of the title, so the tray shows nothing
    // for it. The head row has no key and reads the same in both places.
    const Case cases[] = {
        {"Copy Last Dictation", "[C]opy Last Dictation", "Copy Last Dictation Ctrl+C"},
        {"Paste Last Dictation", "Paste Last Dictation Ctrl+Alt+V", "Paste Last Dictation Ctrl+Alt+V"},
        {"Dictation History\u2026", "Dictation Histor[y]\u2026", "Dictation History\u2026 Ctrl+Y"},
        {"Transcribe Audio File\u2026", "[T]ranscribe Audio File\u2026", "Transcribe Audio File\u2026 Ctrl+T"},
        {"Read Aloud", "[R]ead Aloud", "Read Aloud Ctrl+R"},
        {"Enable wake word \u201cpower\u201d", "Enable wake word \u201cpower\u201d Ctrl+Alt+W",
         "Enable wake word \u201cpower\u201d Ctrl+Alt+W"},
        {"Settings\u2026", "Settings\u2026", "Settings\u2026 Ctrl+,"},
        {"Quit Quendra", "[Q]uit Quendra", "Quit Quendra Ctrl+Q"},
        {"Ready to Dictate", "Ready to Dictate", "Ready to Dictate"},
    };
    for (const Case& c : cases) {
        const auto item = menu.itemWithTitle(c.title);
        // Stops before the item is dereferenced, and names the title that was not found.
        ASSERT_TRUE(item) << c.title;
        EXPECT_EQ(drawnRow(*item, appkit::MenuPlace::tray), c.inTray);
        EXPECT_EQ(drawnRow(*item, appkit::MenuPlace::window), c.inWindow);
    }
    // No two rows of the open tray menu share an access key.
    std::set<char> accessKeys;
    for (const auto& item : menu.items()) {
        const auto at = appkit::menuItemKey(*item, appkit::MenuPlace::tray).accessKeyAt;
        if (!at) continue;
        // `insert` reports false for a letter that is already in the set. Lower-casing makes "C"
        // and "c" collide, as one key press would reach both rows.
        EXPECT_TRUE(accessKeys.insert(char(std::tolower(item->title[*at]))).second) << item->title;
    }
}

TEST(StatusMenu, TheSheetCheckFillSendsEveryCommandToTerminate) {
    desktop::MemoryDesktop desktop;
    appkit::Menu menu;
    fillForSheetCheck(menu, rows(sample("3-ready-wake-on")), desktop.application());
    EXPECT_EQ(menu.itemWithTitle("Settings…")->keyEquivalent, ",");
    // Settings stands for the commands that are not Quit: with the ordinary fill it would report
    // to the callback, here its action ends the application. The action is called directly, with
    // no status item involved.
    menu.itemWithTitle("Settings…")->action();
    EXPECT_TRUE(desktop.application().isTerminated());
}

TEST(StatusMenu, ActionsSendTheDelegatesMessages) {
    EXPECT_EQ(actionMessage(Action::quickStart), "openTips");
    EXPECT_EQ(actionMessage(Action::runSetup), "openFirstRun");
    EXPECT_EQ(actionMessage(Action::toggleWake), "toggleListeningFromMenu");
    EXPECT_EQ(actionMessage(Action::quit), "terminate:");
    EXPECT_EQ(caseName(Action::yourSpeed), "yourSpeed");
    // Each action's numeric value must equal its position in `allActions`, so adding or moving an
    // enumerator means making the same change in that list.
    for (size_t i = 0; i < allActions.size(); ++i) EXPECT_EQ(static_cast<size_t>(allActions[i]), i);
}

}  // namespace
}  // namespace quendra
