/*
 * Builds the sheet's sections from the current settings, turns rows into text, and searches them
 * by that same text. sections() calls the row builders, takes the menu row ready-made from its
 * caller, and drops groups left without rows; filter() and the flattening helpers work on that
 * result without reading the settings again. A feature that is switched off keeps its row, marked
 * as off, while a row that cannot apply is left out. keyAction() goes the other way, from a shown
 * key text to the action it triggers.
 */
#include "Sources/Quendra/Commands/ShortcutSheet.hpp"

#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/KeyText.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Commands/VoiceCommandTable.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <algorithm>

namespace quendra::ShortcutSheet {
namespace {

using appkit::ModifierFlag::control;
using appkit::ModifierFlag::option;

constexpr int kEscapeKey = 53;
// Compared with the number of a modifier hotkey, to tell whether Shift is itself the dictation
// key.
constexpr int64_t kLeftShift = 56;
constexpr int64_t kRightShift = 60;
constexpr std::string_view kOff = "off in Settings";

Part text(std::string words) { return {Part::Kind::text, std::move(words)}; }
Part key(std::string label) { return {Part::Kind::key, std::move(label)}; }
Part say(std::string words) { return {Part::Kind::say, std::move(words)}; }

// Key code and modifiers stay 0, as they have a meaning just for global bindings.
Binding plain(Binding::Kind kind) { return {kind, 0, 0, {}}; }
Binding global(int keyCode, uint64_t modifiers) { return {Binding::Kind::global, keyCode, modifiers, {}}; }

// Callers pass the same condition here and, negated, as the row's off flag. Change the two
// together, or a row could say "off in Settings" without being marked off.
std::string where(bool on, std::string_view when) { return std::string(on ? when : kOff); }

std::vector<Row> dictateRows(const Settings& s) {
    const HotkeyChoice& hotkey = s.hotkey.get();
    const std::string cap = hotkeyKeyText(hotkey);
    std::vector<Row> rows{
        {"dictate.hold", {text("Hold"), key(cap)}, "Talk while held, pasted when you let go", "any app", false,
         plain(Binding::Kind::holdHotkey), std::nullopt},
        {"dictate.tap", {text("Tap"), key(cap)}, "Hands-free: tap again to stop", "any app", false,
         plain(Binding::Kind::tapHotkey), std::nullopt},
    };
    // When either Shift is the dictation key it cannot be held "as well", so the row is left out
    // and the section has four rows instead of five.
    const bool shiftIsTheKey = hotkey.kind == HotkeyChoice::Kind::modifier &&
                               (hotkey.number == kLeftShift || hotkey.number == kRightShift);
    if (!shiftIsTheKey)
        rows.push_back({"dictate.shift", {text("Hold"), key(std::string(appkit::KeyText::shift)), text("as well")},
                        "Pastes and presses Return (sends)", where(s.shiftSends, "any app"), !s.shiftSends,
                        plain(Binding::Kind::shiftWithHotkey), std::nullopt});
    rows.push_back({"dictate.esc", {key("Esc")}, "Cancel the dictation, nothing is pasted", "while dictating", false,
                    plain(Binding::Kind::escape), std::nullopt});
    // The shown text and the binding come from the same chord, so they cannot disagree.
    rows.push_back({"dictate.pasteLast", {key(GlobalKeys::text(GlobalKeys::pasteLast))},
                    "Paste the last dictation again", "any app", false, global(GlobalKeys::pasteLast.keyCode, GlobalKeys::pasteLast.modifiers),
                    std::nullopt});
    return rows;
}

std::vector<Row> handsFreeRows(const Settings& s, const Availability& available) {
    const std::string wake = saidText(VoiceCommands::phrase(VoiceCommand::wake, s));
    const bool sendOn = VoiceCommands::isOn(VoiceCommand::send, s);
    const bool finishOn = VoiceCommands::isOn(VoiceCommand::finish, s);
    std::vector<Row> rows{
        {"handsFree.listen", {key(GlobalKeys::text(GlobalKeys::toggleListening))}, "Wake word listening on or off", "any app",
         false, global(GlobalKeys::toggleListening.keyCode, GlobalKeys::toggleListening.modifiers), std::nullopt},
        {"handsFree.wake", {text("Say"), say(wake)}, "Start dictating, no key", "listening on", false, std::nullopt,
         VoiceCommand::wake},
        {"handsFree.send", {text("End with"), say(saidText(VoiceCommands::phrase(VoiceCommand::send, s)))},
         "Paste and press Return", where(sendOn, "any dictation"), !sendOn, std::nullopt, VoiceCommand::send},
        {"handsFree.finish", {text("End with"), say(saidText(VoiceCommands::phrase(VoiceCommand::finish, s)))},
         "Paste, nothing sent", where(finishOn, "any dictation"), !finishOn, std::nullopt, VoiceCommand::finish},
    };
    // An unavailable command gets no row at all, whereas one that is available but switched off
    // keeps its row, marked off. With the wake phrase "power" and the privacy phrase "privacy on",
    // the chip reads "Power, privacy on".
    if (available(VoiceCommand::privacy))
        rows.push_back({"handsFree.privacy", {say(wake + ", " + VoiceCommands::phrase(VoiceCommand::privacy, s))},
                        "Privacy: wake word off until you turn it on", where(s.privacyCommandOn, "listening on"),
                        !s.privacyCommandOn, std::nullopt, VoiceCommand::privacy});
    return rows;
}

// Follows the command word, never the wake phrase.
std::vector<Row> punctuationRows(const std::string& word) {
    // The command word goes in as it is, without saidText(), so "power" gives "power comma". No
    // setting switches these rows off, and they carry neither a binding nor a command.
    return {
        {"punctuation.marks", {say(word + " comma"), say(word + " period")},
         ", and . (also colon, semicolon, dash, question mark, exclamation mark)", "while dictating", false,
         std::nullopt, std::nullopt},
        {"punctuation.lines", {say(word + " new line"), say(word + " new paragraph")}, "Line or paragraph break",
         "while dictating", false, std::nullopt, std::nullopt},
    };
}

std::vector<Row> editReadRows(const Settings& s, const std::string& word) {
    // A switch-on that is still pending counts as on, so the row does not claim that reading is
    // off in Settings.
    const bool readOn = s.readAloud || s.readAloudPending;
    return {
        {"edit.format", {text("Select text, hold key, say"), say("make this shorter")},
         word + " Format: rewrites the selection. " + std::string(appkit::KeyText::undo) + " undoes it", where(s.commandMode, "any app"), !s.commandMode,
         std::nullopt, VoiceCommand::command},
        {"edit.read", {text("Hold key, say"), say(saidText(VoiceCommands::phrase(VoiceCommand::read, s)))},
         "Read the selection or newest reply aloud", where(readOn, "any app"), !readOn, std::nullopt,
         VoiceCommand::read},
    };
}

// Lower-cased just as filter() does with the query; if one side changed, matches would be lost.
// The section title is included, so "punctuation" finds all rows of that section.
std::string searchText(const Section& section, const Row& row) {
    return unicode::lowercased(std::string(title(section.group)) + " " + row.textLine());
}

}  // namespace

std::string_view title(Group group) {
    switch (group) {
    case Group::dictate: return "Dictate";
    case Group::handsFree: return "Hands-free with your voice";
    case Group::punctuation: return "Punctuation and layout";
    case Group::editRead: return "Edit and read";
    case Group::apps: return "Apps and tabs";
    case Group::menu: return "When the menu is open";
    }
    // A group added without a case above would end up here with an empty title.
    return {};
}

// Key caps go into brackets and spoken words into curly quotes, so that the kinds stay apart in
// plain text. filter() searches this line, so a change of its format also changes what a query can
// find.
std::string Row::textLine() const {
    std::vector<std::string> parts;
    for (const Part& part : keys) {
        switch (part.kind) {
        case Part::Kind::text: parts.push_back(part.text); break;
        case Part::Kind::key: parts.push_back("[" + part.text + "]"); break;
        case Part::Kind::say: parts.push_back("“" + part.text + "”"); break;
        }
    }
    return unicode::joined(parts, " ") + " | " + what + " | " + at;
}

std::string Row::atLine() const { return at + " off=" + (off ? "true" : "false"); }

std::vector<std::string> Section::lines() const {
    std::vector<std::string> result{std::string(title(group))};
    for (const Row& row : rows) result.push_back(row.textLine());
    return result;
}

bool isAvailable(VoiceCommand command) { return !VoiceCommands::developerCommands().count(command); }

std::vector<Section> sections(const Settings& settings, const std::optional<Row>& menuRow,
                              const Availability& available) {
    const std::string word = settings.commandWordInForce();
    // The order of this list is the order of the result. An empty Availability would throw
    // std::bad_function_call when called, so isAvailable stands in for it.
    std::vector<Section> all{
        {Group::dictate, dictateRows(settings)},
        {Group::handsFree, handsFreeRows(settings, available ? available : Availability(isAvailable))},
        {Group::punctuation, punctuationRows(word)},
        {Group::editRead, editReadRows(settings, word)},
        {Group::menu, menuRow ? std::vector<Row>{*menuRow} : std::vector<Row>{}},
    };
    // In practice this removes the menu section when no menu row was given, since the four
    // builders above return at least two rows each.
    std::erase_if(all, [](const Section& section) { return section.rows.empty(); });
    return all;
}

std::vector<Section> filter(const std::vector<Section>& sections, std::string_view query) {
    std::string cleaned = unicode::lowercased(query);
    // Quotes turn into blanks instead of vanishing, so words with just a quote between them stay
    // separate. A pasted “power send” becomes the two words "power" and "send".
    for (std::string_view quote : {"\"", "“", "”"}) cleaned = unicode::replacingOccurrences(cleaned, quote, " ");
    const std::vector<std::string> words = unicode::splitAtWhitespace(cleaned);
    // A query of nothing but blanks or quotes returns the sections unchanged.
    if (words.empty()) return sections;
    std::vector<Section> kept;
    for (const Section& section : sections) {
        Section found{section.group, {}};
        for (const Row& row : section.rows) {
            const std::string haystack = searchText(section, row);
            // All words must occur, but in any order and also inside longer words: "paste hold"
            // finds the row "Hold ... pasted when you let go".
            if (std::all_of(words.begin(), words.end(),
                            [&](const std::string& w) { return haystack.find(w) != std::string::npos; }))
                found.rows.push_back(row);
        }
        // A section without a matching row is dropped, title included.
        if (!found.rows.empty()) kept.push_back(std::move(found));
    }
    return kept;
}

std::string keysText(int keyCode, uint64_t modifiers) {
    // A throwaway chord, so that the text has the same format as that of the named global
    // shortcuts.
    return GlobalKeys::text({keyCode, modifiers, GlobalKeys::keyName(keyCode), ""});
}

std::string hotkeyKeyText(const HotkeyChoice& hotkey) {
    // A modifier without a cap of its own falls through to the display name, as the other kinds of
    // hotkey do.
    if (hotkey.kind == HotkeyChoice::Kind::modifier)
        if (auto cap = HotkeyChoice::modifierKeyCap(hotkey.number)) return *cap;
    return hotkey.displayName();
}

std::string saidText(std::string_view phrase) {
    // Trimming comes first; otherwise a leading blank would be taken for the first character and
    // the word would stay lower-cased.
    return unicode::uppercasingFirstCharacter(unicode::trimmingBlanks(phrase));
}

const std::vector<std::pair<std::string, std::string>>& menuTitles() {
    // The first of each pair is matched with MenuKey::action, the second is the title shown.
    static const std::vector<std::pair<std::string, std::string>> titles{
        {"copyLast", "Copy last"}, {"history", "History"},   {"transcribe", "Transcribe file"},
        {"readAloud", "Read aloud"}, {"settings", "Settings"}};
    return titles;
}

// The three lists grow together, so the same position in each describes the same menu item. They
// follow the order of the incoming rows, not that of menuTitles().
std::optional<Row> menuRow(const std::vector<MenuKey>& topLevelRows) {
    std::vector<Part> keys;
    std::vector<std::string> titles, actions;
    for (const MenuKey& item : topLevelRows) {
        // Items without a key or a listed title are skipped before any list is touched, which
        // keeps the lists in step.
        if (item.keyEquivalent.empty()) continue;
        auto listed = std::find_if(menuTitles().begin(), menuTitles().end(),
                                   [&](const auto& entry) { return entry.first == item.action; });
        if (listed == menuTitles().end()) continue;
        // MenuKey has no field for modifiers, so Command is supplied here.
        keys.push_back(key(appkit::KeyText::menuKey(item.keyEquivalent, appkit::ModifierFlag::command)));
        titles.push_back(listed->second);
        actions.push_back(item.action);
    }
    // With no row returned, sections() leaves out the menu section.
    if (keys.empty()) return std::nullopt;
    return Row{"menu.keys", keys, unicode::joined(titles, ", "), "menu open", false,
               Binding{Binding::Kind::menu, 0, 0, actions}, std::nullopt};
}

// readAloudPending is not assigned here.
void writePublicBuildSettings(Settings& s) {
    s.hotkey = HotkeyChoice::rightOption();
    s.wakePhrase = "Power";
    s.shiftSends = true;
    s.sendPhrase = "power send";
    s.sendPhraseOn = true;
    s.finishPhrase = "power done";
    s.finishPhraseOn = true;
    s.readPhrase = "power read";
    s.readAloud = true;
    s.commandMode = true;
    s.privacyPhrase = "privacy on";
    s.privacyCommandOn = true;
}

std::vector<std::string> rowIDs(const std::vector<Section>& sections) {
    std::vector<std::string> ids;
    for (const Row& row : allRows(sections)) ids.push_back(row.id);
    return ids;
}

std::vector<Row> allRows(const std::vector<Section>& sections) {
    std::vector<Row> rows;
    for (const Section& section : sections) rows.insert(rows.end(), section.rows.begin(), section.rows.end());
    return rows;
}

std::vector<std::string> allLines(const std::vector<Section>& sections) {
    std::vector<std::string> lines;
    for (const Section& section : sections) {
        auto own = section.lines();
        lines.insert(lines.end(), own.begin(), own.end());
    }
    return lines;
}

std::vector<Row> rowsOf(Group group, const std::vector<Section>& sections) {
    for (const Section& section : sections)
        if (section.group == group) return section.rows;
    return {};
}

std::string shownKey(std::string_view rowID, const std::vector<Section>& sections) {
    for (const Row& row : allRows(sections)) {
        if (row.id != rowID) continue;
        for (const Part& part : row.keys)
            if (part.kind == Part::Kind::key) return part.text;
        // The row was found but shows no key cap, as with "handsFree.wake", so the search ends
        // without trying later rows.
        return {};
    }
    return {};
}

std::vector<std::string> linesWithEmDash(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    // The dash takes several bytes in UTF-8, so it is searched for as a string, not as a single
    // char.
    for (const std::string& line : lines)
        if (line.find("—") != std::string::npos) found.push_back(line);
    return found;
}

std::string keyAction(std::string_view keyText, const std::map<std::string, uint64_t>& symbols,
                      const std::map<std::string, int>& letters) {
    uint64_t flags = 0;
    std::optional<int> keyCode;
    bool sawKey = false;
    // In "Ctrl+Alt+W" the first two parts add their flags and "W" sets the key code, given that
    // the maps know them.
    for (const std::string& c : unicode::splitOmittingEmpty(keyText, '+')) {
        if (auto symbol = symbols.find(c); symbol != symbols.end()) {
            flags |= symbol->second;
            continue;
        }
        auto letter = letters.find(c);
        // A later key part replaces an earlier one, and an unknown part clears the code, so the
        // text then ends as unparsed.
        keyCode = letter == letters.end() ? std::nullopt : std::optional<int>(letter->second);
        sawKey = true;
    }
    // Modifiers alone, such as "Ctrl+Alt", name no key and are unparsed too.
    if (!sawKey || !keyCode) return "unparsed " + std::string(keyText);
    // Other flag bits are masked out, so that just these four modifiers decide the comparison
    // below.
    const uint64_t chord = flags & (control | option | appkit::ModifierFlag::shift | appkit::ModifierFlag::command);
    // Tested before the chords and without regard to modifiers, so Escape with Shift is still
    // "escape".
    if (*keyCode == kEscapeKey) return "escape";
    // Modifiers must match exactly: a global key with one modifier too many matches no chord and
    // gives "-".
    for (const GlobalKeys::Chord& global : GlobalKeys::all)
        if (*keyCode == global.keyCode && chord == global.modifiers) return std::string(global.action);
    return "-";
}

}  // namespace quendra::ShortcutSheet
