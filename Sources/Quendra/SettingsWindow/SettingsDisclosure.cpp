/*
 * Gives each remembered fold the heading it is shown under, and an empty one for a value outside
 * the enum.
 */
#include "Sources/Quendra/SettingsWindow/SettingsDisclosure.hpp"

namespace quendra {

std::string_view title(SettingsDisclosure disclosure) {
    switch (disclosure) {
    case SettingsDisclosure::dictation: return "Advanced Dictation Options";
    case SettingsDisclosure::wakeWord: return "Advanced Wake Word Options";
    case SettingsDisclosure::diagnostics: return "Diagnostics";
    }
    return {};
}

}  // namespace quendra
