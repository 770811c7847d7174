/*
 * Lower-cases text before cutting it into words, and finds sound-alikes by exact match in the
 * end-phrase list; a word without an entry gives an empty list.
 */
#include "Sources/Quendra/ReadAloud/PhraseWords.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"

namespace quendra::ReadAloud {

std::vector<std::string> phraseWords(std::string_view text) { return splitWords(unicode::lowercased(text)); }

std::vector<std::string> soundAlikesOf(const std::string& word) {
    for (const auto& [phraseWord, alikes] : endPhraseWordVariants())
        if (phraseWord == word) return alikes;
    return {};
}

}  // namespace quendra::ReadAloud
