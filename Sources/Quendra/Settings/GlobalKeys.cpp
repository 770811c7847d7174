#include "Sources/Quendra/Settings/GlobalKeys.hpp"

namespace quendra::GlobalKeys {

std::string text(const Chord& chord) {
    namespace flag = appkit::ModifierFlag;
    std::string shown;
    if (chord.modifiers & flag::control) shown += "⌃";
    if (chord.modifiers & flag::option) shown += "⌥";
    if (chord.modifiers & flag::shift) shown += "⇧";
    if (chord.modifiers & flag::command) shown += "⌘";
    return shown + std::string(chord.keyName);
}

std::string_view keyName(int keyCode) {
    for (const Chord& chord : all)
        if (chord.keyCode == keyCode) return chord.keyName;
    return "?";
}

}  // namespace quendra::GlobalKeys
