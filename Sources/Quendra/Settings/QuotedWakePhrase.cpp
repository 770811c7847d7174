#include "Sources/Quendra/Settings/QuotedWakePhrase.hpp"

#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra::StatusMenu {

std::string quotedWakePhrase(std::string_view phrase, std::string_view commandWord) {
    constexpr std::string_view blanks = " \t\n\r\v\f";
    auto first = phrase.find_first_not_of(blanks);
    std::string trimmed;
    if (first != std::string_view::npos) trimmed = phrase.substr(first, phrase.find_last_not_of(blanks) - first + 1);
    if (trimmed.empty()) trimmed = Settings::defaultWakePhrase(commandWord);
    return "\u201c" + trimmed + "\u201d";
}

}  // namespace quendra::StatusMenu
