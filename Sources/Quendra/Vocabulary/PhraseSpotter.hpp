#pragma once
// Finding a spoken phrase (such as the command word or the wake phrase) among the first words
// of a text, also when its words run together or its command word is heard as a sound-alike.
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

struct PhraseSpot {
    std::string following;  // the text after the phrase, leading separators dropped
    bool operator==(const PhraseSpot&) const = default;
};

// The matches that start within the first `leadingWords` words of the text, in text order.
// The phrase's first word may also be heard as one of its command-word sound-alikes.
std::vector<PhraseSpot> spotPhrase(std::string_view text, std::string_view phrase, size_t leadingWords);

}  // namespace quendra
