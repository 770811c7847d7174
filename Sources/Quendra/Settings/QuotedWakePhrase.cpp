/*
 * Quotes the wake phrase for display, falling back to the default phrase when trimming leaves
 * nothing, so a phrase of blanks counts as empty.
 */
#include "Sources/Quendra/Settings/QuotedWakePhrase.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra::StatusMenu {

std::string quotedWakePhrase(std::string_view phrase, std::string_view commandWord) {
    std::string trimmed = unicode::trimmedSpaces(phrase);
    if (trimmed.empty()) trimmed = Settings::defaultWakePhrase(commandWord);
    return "\u201c" + unicode::lowercased(trimmed) + "\u201d";
}

}  // namespace quendra::StatusMenu
