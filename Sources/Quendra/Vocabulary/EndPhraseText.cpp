/*
 * Prepares text for the end-phrase comparisons: the command word is lower-cased like the
 * tokenizer's words, and folding comes before joining because the join erases the boundary of the
 * leading word.
 */
#include "Sources/Quendra/Vocabulary/EndPhraseText.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Vocabulary/CommandWordMatching.hpp"

namespace quendra {

std::string currentCommandWord() { return unicode::lowercased(CommandWord::current()); }

std::string trimmedBeforePhrase(std::string_view text) {
    return unicode::trimmed(text, U" ,;:-\u2013\u2014\n");
}

std::string foldedTarget(const std::vector<std::string>& words, std::string_view commandWord) {
    return unicode::joined(CommandWord::foldLeadingWord(words, commandWord), "");
}

}  // namespace quendra
