#pragma once
// The spoken cancel words: the command word followed by "cancel", "clear" or "never mind" at the
// end of the live text, with the guards that keep ordinary speech ("our cancel policy", "the
// power club") from throwing a dictation away. The command word in force is read at every call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::DictationCancel {

// How many live checks in a row found a cancel phrase; the live timer acts at two.
struct Watch {
    int64_t seen = 0;
    bool operator==(const Watch&) const = default;
};

// The command word, lower-cased, followed by " cancel", " clear" and " never mind".
std::vector<std::string> cancelPhrases();

// The cancel phrase (one of cancelPhrases()) that ends the text, or nothing.
std::optional<std::string> spokenCancel(std::string_view text);

// The command word followed by "clearer" or "club" (a mishearing of "clear") at the end of the
// text, not after a determiner ("the power club").
bool clearSoundAlike(std::string_view text);

// Whether the phrase is the command word followed by "clear".
bool isClearPhrase(std::string_view phrase);

}  // namespace quendra::DictationCancel
