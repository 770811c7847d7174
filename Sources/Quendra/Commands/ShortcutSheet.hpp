#pragma once
// The shortcut sheet's content: every key and spoken phrase the user can use, in sections of
// rows built afresh from the settings on every call (so it always follows them), one row as a
// line of plain text, and the search over them. The status menu sits above this folder, so its
// keys come in as a ready menu row (VoiceCommands/ShortcutSheetMenu builds it).
#include "Platform/Foundation/RawValue.hpp"
#include "Sources/Quendra/Settings/VoiceCommand.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

class Settings;
struct HotkeyChoice;

namespace ShortcutSheet {

// The sections in order. `apps` is kept for the developer commands' rows, which this program
// never builds, so a section of it is never produced.
enum class Group { dictate, handsFree, punctuation, editRead, apps, menu };
std::string_view title(Group group);

// One piece of the keys column: plain words, a key cap or a said-words chip.
struct Part {
    enum class Kind { text, key, say };
    Kind kind = Kind::text;
    std::string text;
    bool operator==(const Part&) const = default;
};

// The key action a row stands for.
struct Binding {
    enum class Kind { global, menu, holdHotkey, tapHotkey, shiftWithHotkey, escape };
    Kind kind = Kind::holdHotkey;
    int keyCode = 0;         // global
    uint64_t modifiers = 0;  // global
    std::vector<std::string> menuActions;  // menu: the status menu's action names, in menu order
    bool operator==(const Binding&) const = default;
};

struct Row {
    std::string id;  // stable dotted name, "dictate.hold"
    std::vector<Part> keys;
    std::string what;
    std::string at;  // "any app", "while dictating", ... or "off in Settings"
    bool off = false;
    std::optional<Binding> binding;
    std::optional<VoiceCommand> command;
    bool operator==(const Row&) const = default;

    // "Hold [Shift] as well | Pastes and presses Return (sends) | any app"
    std::string textLine() const;
    // "off in Settings off=true"
    std::string atLine() const;
};

struct Section {
    Group group = Group::dictate;
    std::vector<Row> rows;
    bool operator==(const Section&) const = default;
    // The title, then each row's text line.
    std::vector<std::string> lines() const;
};

using Availability = std::function<bool(VoiceCommand)>;

// True unless the command belongs to a developer feature.
bool isAvailable(VoiceCommand command);

// The sections dictate, handsFree, punctuation, editRead and menu, leaving out empty ones.
// `menuRow` is the row of the menu's own keys (none: no menu section).
std::vector<Section> sections(const Settings& settings, const std::optional<Row>& menuRow,
                              const Availability& available = isAvailable);

// Keeps the rows whose section title and text line hold every word of the query (lower-cased,
// straight and curly double quotes read as blanks); no words keep everything.
std::vector<Section> filter(const std::vector<Section>& sections, std::string_view query);

// A global shortcut as its keys are held ("Ctrl+Alt+W").
std::string keysText(int keyCode, uint64_t modifiers);
// The key cap of the dictation key: "Right Alt", "Fn / Globe 🌐", else its display name.
std::string hotkeyKeyText(const HotkeyChoice& hotkey);
// Trimmed, first character upper-cased ("power send" → "Power send").
std::string saidText(std::string_view phrase);

// A top-level action row of the status menu: its action's name and its key equivalent.
struct MenuKey {
    std::string action;
    std::string keyEquivalent;  // empty: the item has no key
};
// The six menu actions the sheet lists, in order, with their short titles.
const std::vector<std::pair<std::string, std::string>>& menuTitles();
// The row of the menu's keys ("[Ctrl+C] [Ctrl+Y] ..."), none when no listed action has a key.
std::optional<Row> menuRow(const std::vector<MenuKey>& topLevelRows);

// Check support.
// The public build's settings the checks start from: Right Alt, wake phrase "Power", Shift
// sends, the send, finish, read and privacy phrases stored and on, Format on.
void writePublicBuildSettings(Settings& settings);
std::vector<std::string> rowIDs(const std::vector<Section>& sections);
std::vector<Row> allRows(const std::vector<Section>& sections);
std::vector<std::string> allLines(const std::vector<Section>& sections);
// The rows of the first section of the group; empty when there is none.
std::vector<Row> rowsOf(Group group, const std::vector<Section>& sections);
// The text of the first key part of the first row with the id; empty when there is none.
std::string shownKey(std::string_view rowID, const std::vector<Section>& sections);
std::vector<std::string> linesWithEmDash(const std::vector<std::string>& lines);
// What the key handling does for a shown key text ("Ctrl+Alt+W": modifier names of `symbols`
// and a key of `letters` between "+"): "escape", "pasteLast", "toggleListening", "-" for any
// other known key, or "unparsed <text>" when no key is known.
std::string keyAction(std::string_view keyText, const std::map<std::string, uint64_t>& symbols,
                      const std::map<std::string, int>& letters);

}  // namespace ShortcutSheet
}  // namespace quendra

template <>
struct foundation::RawValues<quendra::ShortcutSheet::Group> {
    static constexpr std::array<std::string_view, 6> names{"dictate", "handsFree", "punctuation", "editRead", "apps", "menu"};
};
