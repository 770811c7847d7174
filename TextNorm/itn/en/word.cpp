/*
 * Reads a span first as single letters followed by a number, then as a number followed by one
 * punctuation mark. When the last word is no number, the letter form falls through to the second,
 * which hands everything but the last byte to `cardinal::parse`.
 */
#include "TextNorm/itn/en/word.hpp"

#include "TextNorm/itn/en/cardinal.hpp"

#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>

namespace textnorm::itn::en::word {
namespace {

bool isAsciiPunctuation(char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool isSingleLetter(const std::string& word) { return word.size() == 1 && foundation::isAsciiAlpha(word[0]); }

}  // namespace

std::optional<std::string> parse(std::string_view text) {
    const auto words = wordsOf(text);
    if (words.size() >= 2 && std::all_of(words.begin(), words.end() - 1, isSingleLetter)) {
        if (const auto number = words_to_int64(words.back())) {
            std::string letters;
            for (auto word = words.begin(); word != words.end() - 1; ++word) letters += *word;
            return letters + decimalText(*number);
        }
    }
    // A lone mark has no number before it, so at least two bytes are needed.
    if (text.size() <= 1 || !isAsciiPunctuation(text.back())) return std::nullopt;
    const auto cardinal = cardinal::parse(text.substr(0, text.size() - 1), words_to_number);
    if (!cardinal) return std::nullopt;
    return *cardinal + " " + text.back();
}

}  // namespace textnorm::itn::en::word
