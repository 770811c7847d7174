/*
 * Measures a text in words or characters and labels the result. wordCountText trims the text, lets
 * looksJapanese pick the unit from the code points, then counts with nonBlankCharacters or
 * countWords. wordCountLabel does no counting and only puts a given count into words. Splitting,
 * trimming and classifying characters is left to the unicode functions.
 */
#include "Sources/Quendra/Speed/WordCount.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <cstddef>

namespace quendra {
namespace {

// Japanese punctuation such as 。 (0x3002) lies below the first range and so does not count.
bool isKanaOrKanji(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF)     // hiragana and katakana
           || (c >= 0x31F0 && c <= 0x31FF)  // katakana phonetic extensions
           || (c >= 0x3400 && c <= 0x4DBF)  // CJK extension A
           || (c >= 0x4E00 && c <= 0x9FFF)  // CJK unified ideographs
           || (c >= 0xFF66 && c <= 0xFF9F);  // half-width katakana
}

bool isASCIILetter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

std::string countText(int64_t count, const char* unit) { return std::to_string(count) + unit; }

}  // namespace

bool looksJapanese(std::string_view text) {
    size_t japanese = 0;
    size_t latin = 0;
    for (char32_t c : unicode::codePoints(text)) {
        if (isKanaOrKanji(c)) ++japanese;
        else if (isASCIILetter(c)) ++latin;
    }
    // The first test is needed since latin / 3 is 0 for up to two letters: "hi" would otherwise
    // pass with 0 >= 0.
    return japanese > 0 && japanese >= latin / 3;
}

bool holdsLetterOrNumber(std::string_view piece) {
    auto points = unicode::codePoints(piece);
    return std::any_of(points.begin(), points.end(),
                       [](char32_t c) { return unicode::isLetter(c) || unicode::isNumber(c); });
}

std::vector<std::string> nonBlankCharacters(std::string_view text) {
    std::vector<std::string> kept;
    for (auto& character : unicode::characters(text)) {
        auto points = unicode::codePoints(character);
        if (!std::all_of(points.begin(), points.end(), unicode::isWhitespace)) kept.push_back(std::move(character));
    }
    return kept;
}

int64_t countWords(std::string_view text) {
    auto pieces = unicode::splitAtWhitespace(text);
    return std::count_if(pieces.begin(), pieces.end(), [](const std::string& piece) { return holdsLetterOrNumber(piece); });
}

std::optional<std::string> wordCountLabel(int64_t count, bool inCharacters) {
    if (count < 1) return std::nullopt;
    if (inCharacters) return countText(count, "文字");
    return count == 1 ? std::string("1 word") : countText(count, " words");
}

std::optional<std::string> wordCountText(std::string_view text) {
    std::string trimmed = unicode::trimmedWhitespace(text);
    if (trimmed.empty()) return std::nullopt;
    // A few kanji in English text do not switch the unit: "Book the 寿司 place for Friday" has 2
    // against 21 / 3 = 7.
    if (looksJapanese(trimmed)) {
        return countText(static_cast<int64_t>(nonBlankCharacters(trimmed).size()), "文字");
    }
    int64_t words = countWords(trimmed);
    // wordCountLabel would give nothing for 0, but punctuation alone is to read "0 words".
    return words == 1 ? std::string("1 word") : countText(words, " words");
}

}  // namespace quendra
