/*
 * Finds which of the application's global keys another program has grabbed and words the result
 * for the log and for the user. Both texts name the keys through the same helper and give nothing
 * for an empty list.
 */
#include "Sources/Quendra/Hotkey/TakenKeys.hpp"

#include "Platform/AppKit/Events.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"

namespace quendra {
namespace {

// Two entries give "A (x) and B (y)", three give "A (x), B (y) and C (z)".
std::string joined(const std::vector<TakenKey>& taken) {
    std::string text;
    for (size_t i = 0; i < taken.size(); ++i) {
        if (i > 0) text += i + 1 == taken.size() ? " and " : ", ";
        text += taken[i].key + " (" + taken[i].what + ")";
    }
    return text;
}

}  // namespace

std::vector<TakenKey> takenGlobalKeys(const appkit::KeyboardEvents& keyboard, const HotkeyChoice& hotkey) {
    std::vector<TakenKey> taken;
    // A mouse choice's number is a button, not a key code, so it must not be asked about. An
    // unknown answer counts as not taken, which keeps warnings to keys known to be held.
    if (hotkey.kind != HotkeyChoice::Kind::mouse &&
        keyboard.isKeyTakenElsewhere(uint16_t(hotkey.number), 0).value_or(false))
        taken.push_back({hotkey.displayName(), "dictation"});
    const std::pair<const GlobalKeys::Chord&, const char*> chords[] = {
        {GlobalKeys::toggleListening, "wake word listening on or off"},
        {GlobalKeys::pasteLast, "paste the last dictation again"},
    };
    // The table's order is the order in which the keys are named in the texts.
    for (const auto& [chord, what] : chords)
        if (keyboard.isKeyTakenElsewhere(uint16_t(chord.keyCode), chord.modifiers).value_or(false))
            taken.push_back({GlobalKeys::text(chord), what});
    return taken;
}

std::optional<std::string> takenKeysLogLine(const std::vector<TakenKey>& taken) {
    if (taken.empty()) return std::nullopt;
    return "hotkey: " + joined(taken) + (taken.size() == 1 ? " is" : " are") +
           " held by another program, which acts on it too: the X server refused to grab " +
           (taken.size() == 1 ? "it" : "them");
}

std::optional<std::string> takenKeysNotice(const std::vector<TakenKey>& taken) {
    if (taken.empty()) return std::nullopt;
    return "Another program also uses " + joined(taken) +
           ", so pressing it does that program's action too. Remove or change that shortcut in your "
           "desktop's keyboard settings.";
}

}  // namespace quendra
