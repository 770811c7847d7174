#include "Platform/AppKit/ShortcutTable.hpp"

#include <algorithm>
#include <array>

#include "Platform/AppKit/Events.hpp"
#include "Platform/Foundation/AsciiText.hpp"

namespace appkit {
namespace {

struct Row {
    uint16_t keyCode;
    uint64_t flags;  // Shift, Control, Option and Command as posted
    std::optional<KeyChord> chord;
    std::optional<KeyChord> terminalChord;
};

const std::array<Row, 3>& rows() {
    static const std::array<Row, 3> table{{
        {KeyCode::v, ModifierFlag::command, KeyChord{"v", ChordModifier::control},
         KeyChord{"v", ChordModifier::control | ChordModifier::shift}},
        {KeyCode::z, ModifierFlag::command, KeyChord{"z", ChordModifier::control}, std::nullopt},
        {KeyCode::returnKey, 0, KeyChord{"Return", 0}, KeyChord{"Return", 0}},
    }};
    return table;
}

constexpr std::array<std::string_view, 15> terminals{
    "org.gnome.terminal", "org.gnome.console", "org.kde.konsole", "xterm",      "kitty",
    "alacritty",          "foot",              "com.mitchellh.ghostty",         "org.wezfurlong.wezterm",
    "xfce4-terminal",     "terminator",        "com.gexperts.tilix",            "urxvt",
    "st",                 "gnome-terminal-server"};

}  // namespace

std::optional<KeyChord> linuxChord(uint16_t keyCode, uint64_t flags, bool terminal) {
    const uint64_t relevant = flags & (ModifierFlag::shift | ModifierFlag::control | ModifierFlag::option | ModifierFlag::command);
    for (const Row& row : rows())
        if (row.keyCode == keyCode && row.flags == relevant) return terminal ? row.terminalChord : row.chord;
    return std::nullopt;
}

bool isTerminalApplication(std::string_view applicationIdentifier) {
    std::string id(applicationIdentifier);
    if (id.size() > 8 && id.compare(id.size() - 8, 8, ".desktop") == 0) id.resize(id.size() - 8);
    id = foundation::asciiLowercased(id);
    return std::find(terminals.begin(), terminals.end(), id) != terminals.end();
}

}  // namespace appkit
