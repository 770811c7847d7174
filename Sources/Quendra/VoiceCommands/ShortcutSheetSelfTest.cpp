/*
 * Runs the shortcut sheet's checks over settings in a memory store. selfTest() builds the public
 * build's sections once and hands them to the groups that read the sheet, while a single Checks
 * collects the failures. One group changes the shared settings and puts them back, so the groups
 * after it start from the same values. The tip checks run before the text checks because these
 * also look through the tip bodies. The result is true only when no check failed.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutSheetSelfTest.hpp"

#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/KeyText.hpp"
#include "Platform/AppKit/Menu.hpp"
#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Finishing/PowerWords.hpp"
#include "Sources/Quendra/Menu/StatusMenuFill.hpp"
#include "Sources/Quendra/Menu/StatusMenuRows.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutSheetChecks.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutSheetMenu.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutSheetTipChecks.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutSheetView.hpp"

#include <algorithm>
#include <unistd.h>

namespace quendra::ShortcutSheet {
namespace {

using appkit::ModifierFlag::command;
using appkit::ModifierFlag::control;
using appkit::ModifierFlag::option;
using appkit::ModifierFlag::shift;

// One line per row in sheet order, so a row that is missing, added or moved changes the text and
// fails the check.
std::string rowLines(Group group, const std::vector<Section>& sections) {
    std::vector<std::string> lines;
    for (const Row& row : rowsOf(group, sections)) lines.push_back(row.textLine());
    return unicode::joined(lines, "\n");
}

// With no row the loop is skipped and no keys are joined, so a vanished menu row shows up as a
// failed comparison.
std::string keyPartsText(const std::optional<Row>& row) {
    std::vector<std::string> keys;
    if (row)
        for (const Part& part : row->keys) keys.push_back(part.text);
    return unicode::joined(keys, " ");
}

// Pins the exact wording. In a printed row, square brackets stand around a key, curly quotes
// around said words, and bars part the keys, the effect and the place.
void publicBuildSections(Checks& c, const std::vector<Section>& main) {
    std::vector<std::string> titles;
    for (const Section& section : main) titles.emplace_back(title(section.group));
    c.text("groups (public build)", unicode::joined(titles, " | "),
           "Dictate | Hands-free with your voice | Punctuation and layout | Edit and read | When the menu is open");
    c.text("Dictate rows", rowLines(Group::dictate, main),
           "Hold [Right Alt] | Talk while held, pasted when you let go | any app\n"
           "Tap [Right Alt] | Hands-free: tap again to stop | any app\n"
           "Hold [Shift] as well | Pastes and presses Return (sends) | any app\n"
           "[Esc] | Cancel the dictation, nothing is pasted | while dictating\n"
           "[Ctrl+Alt+V] | Paste the last dictation again | any app");
    c.text("Hands-free rows", rowLines(Group::handsFree, main),
           "[Ctrl+Alt+W] | Wake word listening on or off | any app\n"
           "Say “Power” | Start dictating, no key | listening on\n"
           "End with “Power send” | Paste and press Return | any dictation\n"
           "End with “Power done” | Paste, nothing sent | any dictation\n"
           "“Power, privacy on” | Privacy: wake word off until you turn it on | listening on");
    c.text("Punctuation rows", rowLines(Group::punctuation, main),
           "“Power comma” “Power period” | , and . (also colon, semicolon, dash, question mark, exclamation mark) | "
           "while dictating\n"
           "“Power new line” “Power new paragraph” | Line or paragraph break | while dictating");
    c.text("Edit and read rows", rowLines(Group::editRead, main),
           "Select text, hold key, say “make this shorter” | Power Format: rewrites the selection. Ctrl+Z undoes it | "
           "any app\n"
           "Hold key, say “Power read” | Read the selection or newest reply aloud | any app");
    c.text("menu row", rowLines(Group::menu, main),
           "[Ctrl+C] [Ctrl+Y] [Ctrl+T] [Ctrl+R] [Ctrl+,] | Copy last, History, Transcribe file, Read aloud, Settings | "
           "menu open");
}

// Needs the settings as writePublicBuildSettings left them and restores them at the end. The
// sections are built after the three changes, so they show the new key, wake phrase and switch.
void ownSettings(Checks& c, Settings& s) {
    s.hotkey = HotkeyChoice::modifier(63);
    s.wakePhrase = "Oberon";
    s.sendPhraseOn = false;
    const auto own = sectionsWithMenu(s, std::nullopt);
    const auto dictate = rowsOf(Group::dictate, own);
    const auto handsFree = rowsOf(Group::handsFree, own);
    // An absent row becomes an empty text, which fails the comparison instead of indexing past the
    // end.
    c.text("own key on the cap", dictate.empty() ? "" : dictate[0].textLine(),
           "Hold [Fn / Globe 🌐] | Talk while held, pasted when you let go | any app");
    c.text("own wake word", handsFree.size() < 2 ? "" : handsFree[1].textLine(),
           "Say “Oberon” | Start dictating, no key | listening on");
    std::string sendAt;
    for (const Row& row : handsFree)
        if (row.id == "handsFree.send") sendAt = row.atLine();
    c.text("a command switched off says so", sendAt, "off in Settings off=true");
    std::vector<std::string> punctuation;
    const auto punctuationRows = rowsOf(Group::punctuation, own);
    if (!punctuationRows.empty())
        for (const Part& part : punctuationRows[0].keys) punctuation.push_back(part.text);
    // The wake phrase is Oberon here, yet the keys must still begin with Power: the command word
    // is a separate setting.
    c.text("punctuation stays “Power …” whatever the wake word", unicode::joined(punctuation, " + "),
           "Power comma + Power period");
    // Later groups read the same settings object; without this they would see Oberon and the send
    // phrase switched off.
    writePublicBuildSettings(s);
}

void publicAgainstTestBuilds(Checks& c, const Settings& s, const std::vector<Section>& main) {
    // If the set were empty, the search for test-only commands below would pass without testing a
    // thing.
    c.flag("there are test-only commands (control)", VoiceCommands::developerCommands().empty(), false);
    c.flag("public build: no Apps and tabs group",
           std::any_of(main.begin(), main.end(), [](const Section& x) { return x.group == Group::apps; }), false);
    std::vector<std::string> testOnly;
    bool privacy = false;
    for (const Row& row : allRows(main)) {
        if (!row.command) continue;
        if (VoiceCommands::developerCommands().count(*row.command))
            testOnly.emplace_back(foundation::rawValue(*row.command));
        // Once true it stays true, so one privacy row anywhere is enough.
        privacy = privacy || *row.command == VoiceCommand::privacy;
    }
    c.list("public build: no test-only command on any row", testOnly, {});
    c.flag("public build: Power Privacy is in every build", privacy, true);
    // Says yes to every command, so availability cannot be what hides the Apps and tabs group.
    const auto everything = sectionsWithMenu(s, std::nullopt, [](VoiceCommand) { return true; });
    c.flag("public program: the Apps and tabs texts are compiled out",
           std::any_of(everything.begin(), everything.end(), [](const Section& x) { return x.group == Group::apps; }),
           false);
}

void globalShortcuts(Checks& c, const std::vector<Section>& main) {
    // The keys are taken from the sheet's rows and passed to keyAction with these tables, so a row
    // showing a key that does something else fails. K is listed for the wrong-key control.
    const std::map<std::string, uint64_t> symbols{{"Ctrl", control}, {"Alt", option}, {"Shift", shift}, {"Super", command}};
    const std::map<std::string, int> letters{{"W", 13}, {"V", 9}, {"K", 40}};
    const std::string listen = shownKey("handsFree.listen", main);
    const std::string pasteLast = shownKey("dictate.pasteLast", main);
    c.text("Ctrl+Alt+W as shown", listen, "Ctrl+Alt+W");
    c.text("Ctrl+Alt+W pressed: wake word listening", keyAction(listen, symbols, letters), "toggleListening");
    c.text("Ctrl+Alt+V as shown", pasteLast, "Ctrl+Alt+V");
    c.text("Ctrl+Alt+V pressed: paste last", keyAction(pasteLast, symbols, letters), "pasteLast");
    c.text("a wrong key (Ctrl+Alt+K) does nothing (control)", keyAction("Ctrl+Alt+K", symbols, letters), "-");
    c.text("Ctrl+Alt+W without Ctrl does nothing (control)", keyAction("Alt+W", symbols, letters), "-");
    c.text("Esc pressed: escape", "escape", shownKey("dictate.esc", main) == "Esc" ? "escape" : "not shown");
}

void menuKeysChecks(Checks& c, const Settings& s) {
    const StatusMenu::State state = menuState(s);
    const auto row = menuRow(state);
    c.text("menu keys written", keyPartsText(row), "Ctrl+C Ctrl+Y Ctrl+T Ctrl+R Ctrl+,");

    desktop::MemoryDesktop desktop;
    appkit::Menu menu;
    const auto rows = StatusMenu::rows(state);
    StatusMenu::fillForSheetCheck(menu, rows, desktop.application());
    std::vector<std::string> real;
    // Keeps items that have a key, carry the command modifier alone and are not Quit's q. Both
    // lists are compared in order, so a swapped pair fails too.
    for (const auto& item : menu.items())
        if (!item->keyEquivalent.empty() && item->keyEquivalentModifiers == command && item->keyEquivalent != "q")
            real.push_back(appkit::KeyText::menuKey(item->keyEquivalent, item->keyEquivalentModifiers));
    std::vector<std::string> shown;
    if (row)
        for (const Part& part : row->keys) shown.push_back(part.text);
    c.list("menu keys are the real menu's Ctrl keys (but Quit)", shown, real);

    // Only this flag differs from the state above, so the one key that goes is Read Aloud's
    // Ctrl+R.
    StatusMenu::State withoutRead = state;
    withoutRead.readAloudShown = false;
    c.text("menu keys follow the menu: no Read Aloud, no Ctrl+R", keyPartsText(menuRow(withoutRead)), "Ctrl+C Ctrl+Y Ctrl+T Ctrl+,");
    // Looks at the top-level rows alone, so an entry inside Help is not counted.
    const size_t sheetItems = std::count_if(rows.begin(), rows.end(), [](const StatusMenu::Row& r) {
        return r.command() && r.command()->action == StatusMenu::Action::shortcuts;
    });
    c.count("menu: Shortcuts and Voice Commands… in Help only, never the main menu", sheetItems, 0);
}

void punctuationWords(Checks& c, const std::vector<Section>& main) {
    constexpr size_t kCommandWordLength = 6;  // "power "
    std::vector<std::string> words;
    for (const Row& row : rowsOf(Group::punctuation, main)) {
        // Power comma gives comma. The text must have at least six characters, or substr throws.
        for (const Part& part : row.keys)
            if (part.kind == Part::Kind::say) words.push_back(unicode::lowercased(part.text).substr(kCommandWordLength));
        const size_t open = row.what.find("(also ");
        // A missing opening is passed on as npos, so the one test below covers a text without the
        // brackets and one that never closes them.
        const size_t close = open == std::string::npos ? open : row.what.find(')', open);
        if (close == std::string::npos) continue;
        // Both sixes are the length of "(also ", so inside holds the list without its brackets.
        const std::string inside = row.what.substr(open + 6, close - open - 6);
        // Cuts at each comma and space. From "colon, semicolon" the first turn takes colon and
        // moves start to 7; the last word has no comma after it, so it is taken to the end and the
        // loop stops.
        for (size_t start = 0;;) {
            const size_t comma = inside.find(", ", start);
            words.push_back(inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 2;
        }
    }
    // Two said words and five bracketed ones from the first row, plus new line and new paragraph
    // from the second, make nine. Had the parsing found fewer, the check for unknown words would
    // pass on too little.
    c.count("punctuation words listed (control)", words.size(), 9);
    std::vector<std::string> phrases;
    // Joins an entry's words with spaces, so question mark is compared as a whole phrase.
    for (const auto& entry : PowerWords::vocabulary()) phrases.push_back(unicode::joined(entry.words, " "));
    std::vector<std::string> unknown;
    for (const auto& word : words)
        if (std::find(phrases.begin(), phrases.end(), word) == phrases.end()) unknown.push_back(word);
    c.list("punctuation words not in PowerWords", unknown, {});
}

void textsAndSearch(Checks& c, const Settings& s, const std::vector<Section>& main,
                    const std::vector<std::string>& tipBodies) {
    // Makes every command available, so rows that availability would hide have their wording
    // checked too.
    std::vector<std::string> texts = allLines(sectionsWithMenu(s, std::nullopt, [](VoiceCommand) { return true; }));
    texts.insert(texts.end(), tipBodies.begin(), tipBodies.end());
    texts.emplace_back(ShortcutSheetView::kTitle);
    c.list("no em dashes", linesWithEmDash(texts), {});
    c.list("no other platform's words", PlatformWords::textsWithOtherPlatformWords(texts), {});
    // The curly quotes in the query need not match: the Shift row says only (sends).
    c.text("search “send”", unicode::joined(rowIDs(filter(main, "“send”")), " "), "dictate.shift handsFree.send");
    c.count("search finds nothing", filter(main, "zebra").size(), 0);
}

}  // namespace

bool selfTest() {
    MemoryStore store;
    // Set before Settings is built on the store, so the command word is there from the first read.
    store.set(DefaultsValue("Power"), "commandWord");
    // The process id gives runs at the same time different paths.
    SideFiles files(foundation::Folders::temporary() / ("quendra-shortcut-sheet-check-" + std::to_string(::getpid())));
    Settings settings(store, files, [] { return false; });
    writePublicBuildSettings(settings);
    Checks c;
    // Built before any group changes the settings, so main stays the public build's sheet
    // throughout.
    const auto main = sectionsWithMenu(settings, std::nullopt);
    publicBuildSections(c, main);
    ownSettings(c, settings);
    publicAgainstTestBuilds(c, settings, main);
    globalShortcuts(c, main);
    menuKeysChecks(c, settings);
    punctuationWords(c, main);
    const auto tipBodies = tipChecks(c);
    textsAndSearch(c, settings, main, tipBodies);
    SelfTest::print(c.failures == 0 ? "Shortcut sheet checks passed.\n"
                                    : std::to_string(c.failures) + " shortcut sheet check(s) failed.\n");
    return c.failures == 0;
}

}  // namespace quendra::ShortcutSheet
