#pragma once
// The dictation key: a modifier key held on its own, a key that types nothing, or an extra mouse
// button, with its stored text under "hotkey".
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

    bool operator==(const HotkeyChoice&) const = default;
};

}  // namespace quendra
