/*
 * Gives a chord's display text and looks up key names by scanning the chord table, so a new entry
 * there is found.
 */
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

#include "Platform/AppKit/KeyText.hpp"

namespace quendra::GlobalKeys {

std::string text(const Chord& chord) { return appkit::KeyText::held(chord.modifiers, chord.keyName); }

std::string_view keyName(int keyCode) {
    for (const Chord& chord : all)
        if (chord.keyCode == keyCode) return chord.keyName;
    return "?";
}

}  // namespace quendra::GlobalKeys
