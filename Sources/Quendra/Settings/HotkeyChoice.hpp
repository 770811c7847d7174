#pragma once
// The dictation key: a modifier key held on its own, a key that types nothing, or an extra mouse
// button, with its stored text under "hotkey" and the names it is shown under. Key codes and
// modifier flags are the desktop layer's virtual ones (Platform/AppKit/Events.hpp).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendra {

struct HotkeyChoice {
    enum class Kind { modifier, key, mouse };
    Kind kind = Kind::modifier;
    int64_t number = 61;  // key code, or the mouse button counted from 0

    static HotkeyChoice modifier(int64_t keyCode) { return {Kind::modifier, keyCode}; }
    static HotkeyChoice key(int64_t keyCode) { return {Kind::key, keyCode}; }
    static HotkeyChoice mouse(int64_t button) { return {Kind::mouse, button}; }
    static HotkeyChoice rightOption() { return modifier(61); }

    // The legacy word of eight common choices, else "modifier:", "key:" or "mouse:" and the number.
    std::string storageValue() const;
    // The reverse; nothing for a text that is neither a legacy word nor an allowed kind:number.
    static std::optional<HotkeyChoice> fromStorageValue(std::string_view text);
    static bool isAllowed(Kind kind, int64_t number);
    // The modifier flag a modifier key of the table sets (Option for both Alt keys).
    static std::optional<uint64_t> modifierFlag(int64_t keyCode);
    // A modifier key of the table as its key cap shows it: "Right Alt", "Fn / Globe 🌐".
    static std::optional<std::string> modifierKeyCap(int64_t keyCode);

    // For lists and settings: "Right Alt", "Left Super", "F13", "Mouse button 4 (side, back)".
    std::string displayName() const;
    // Inside sentences: the modifier's label ("Alt"), "fn", "英数", "かな", a key's name, "the button".
    std::string symbol() const;
    // In running text: "Right Alt", "fn", a key's name, "the middle mouse button", "mouse button 6".
    std::string compactName() const;
    // A mouse button in running text; a key or modifier by its display name.
    std::string mouseName() const;
    // The note shown under the chosen shortcut, when it has one.
    std::optional<std::string> caveat() const;
    // The modifiers among event flags as held keys ("Ctrl+Alt", appkit::KeyText::held); "none" without any.
    static std::string modifierNames(uint64_t flags);

    bool operator==(const HotkeyChoice&) const = default;
};

}  // namespace quendra
