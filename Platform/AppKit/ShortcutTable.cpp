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
    std::optional<KeyChord> primaryTerminalChord;
};

const std::array<Row, 3>& rows() {
    static const std::array<Row, 3> table{{
        {KeyCode::v, ModifierFlag::command, KeyChord{"v", ChordModifier::control},
         KeyChord{"v", ChordModifier::control | ChordModifier::shift}, KeyChord{"Insert", ChordModifier::shift}},
        {KeyCode::z, ModifierFlag::command, KeyChord{"z", ChordModifier::control}, std::nullopt, std::nullopt},
        {KeyCode::returnKey, 0, KeyChord{"Return", 0}, KeyChord{"Return", 0}, KeyChord{"Return", 0}},
    }};
    return table;
}

// Terminal emulators whose Ctrl+Shift+V pastes the clipboard, by desktop-file id and window class.
constexpr std::array<std::string_view, 28> clipboardTerminals{
    "org.gnome.terminal",  "gnome-terminal",     "gnome-terminal-server", "org.gnome.console",
    "kgx",                 "org.kde.konsole",    "konsole",               "xfce4-terminal",
    "foot",                "footclient",         "kitty",                 "alacritty",
    "org.wezfurlong.wezterm", "wezterm",         "wezterm-gui",           "com.gexperts.tilix",
    "tilix",               "terminator",         "com.mitchellh.ghostty", "ghostty",
    "mate-terminal",       "lxterminal",         "qterminal",             "sakura",
    "terminology",         "st",                 "st-256color",           "io.elementary.terminal"};

// The xterm family: Shift+Insert pastes the primary selection, and no default key pastes the
// clipboard.
constexpr std::array<std::string_view, 9> primaryTerminals{
    "xterm", "uxterm", "debian-xterm", "debian-uxterm", "urxvt", "rxvt", "rxvt-unicode", "urxvtc", "aterm"};

// Desktop shells: the desktop and the panels of Plasma, Xfce, MATE, LXQt, Budgie and Cinnamon's
// desktop, by desktop-file id and window class. GNOME Shell is not among them: the search of its
// overview takes typed text.
constexpr std::array<std::string_view, 10> desktopShells{
    "org.kde.plasmashell", "plasmashell",  "xfdesktop",    "xfce4-panel",        "mate-panel",
    "lxqt-panel",          "budgie-panel", "nemo-desktop", "org.xfce.xfdesktop", "org.xfce.panel"};

// The identifier as the tables hold it: lower case, without ".desktop".
std::string tableKey(std::string_view applicationIdentifier) {
    std::string id(applicationIdentifier);
    if (id.size() > 8 && id.compare(id.size() - 8, 8, ".desktop") == 0) id.resize(id.size() - 8);
    return foundation::asciiLowercased(id);
}

}  // namespace

PasteSource pasteSource(KeyTarget target) {
    return target == KeyTarget::primaryTerminal ? PasteSource::primarySelection : PasteSource::clipboard;
}

std::optional<KeyChord> linuxChord(uint16_t keyCode, uint64_t flags, KeyTarget target) {
    const uint64_t relevant = flags & (ModifierFlag::shift | ModifierFlag::control | ModifierFlag::option | ModifierFlag::command);
    for (const Row& row : rows()) {
        if (row.keyCode != keyCode || row.flags != relevant) continue;
        switch (target) {
        case KeyTarget::application: return row.chord;
        case KeyTarget::terminal: return row.terminalChord;
        case KeyTarget::primaryTerminal: return row.primaryTerminalChord;
        }
    }
    return std::nullopt;
}

const std::array<ModifierKeysym, 3>& modifierKeysyms() {
    static const std::array<ModifierKeysym, 3> keys{{{ChordModifier::control, "Control_L"},
                                                     {ChordModifier::shift, "Shift_L"},
                                                     {ChordModifier::alt, "Alt_L"}}};
    return keys;
}

std::vector<std::string> chordKeysyms() {
    std::vector<std::string> keys;
    uint32_t modifiers = 0;
    for (const Row& row : rows())
        for (const auto& chord : {row.chord, row.terminalChord, row.primaryTerminalChord}) {
            if (!chord) continue;
            modifiers |= chord->modifiers;
            if (std::find(keys.begin(), keys.end(), chord->keysym) == keys.end()) keys.push_back(chord->keysym);
        }
    for (const auto& [bit, name] : modifierKeysyms())
        if (modifiers & bit) keys.push_back(name);
    return keys;
}

uint64_t shortcutModifier(const KeyChord& chord) {
    if (chord.modifiers & ChordModifier::control) return ModifierFlag::control;
    if (chord.modifiers & ChordModifier::alt) return ModifierFlag::option;
    if (chord.modifiers & ChordModifier::shift) return ModifierFlag::shift;
    return 0;
}

KeyTarget keyTargetOf(std::string_view applicationIdentifier) {
    const std::string id = tableKey(applicationIdentifier);
    if (std::find(primaryTerminals.begin(), primaryTerminals.end(), id) != primaryTerminals.end())
        return KeyTarget::primaryTerminal;
    if (std::find(clipboardTerminals.begin(), clipboardTerminals.end(), id) != clipboardTerminals.end())
        return KeyTarget::terminal;
    return KeyTarget::application;
}

bool isTerminalApplication(std::string_view applicationIdentifier) {
    return keyTargetOf(applicationIdentifier) != KeyTarget::application;
}

bool isDesktopShell(std::string_view applicationIdentifier) {
    const std::string id = tableKey(applicationIdentifier);
    return std::find(desktopShells.begin(), desktopShells.end(), id) != desktopShells.end();
}

}  // namespace appkit
