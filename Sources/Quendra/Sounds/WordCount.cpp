#include "Sources/Quendra/Sounds/WordCount.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <cstddef>

namespace quendra {
namespace {

bool isKanaOrKanji(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF)     // hiragana and katakana
           || (c >= 0x31F0 && c <= 0x31FF)  // katakana phonetic extensions
           || (c >= 0x3400 && c <= 0x4DBF)  // CJK extension A
           || (c >= 0x4E00 && c <= 0x9FFF)  // CJK unified ideographs
           || (c >= 0xFF66 && c <= 0xFF9F);  // half-width katakana
}

bool isASCIILetter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }

}  // namespace

bool looksJapanese(std::string_view text) {
    size_t japanese = 0;
    size_t latin = 0;
    for (char32_t c : unicode::codePoints(text)) {
        if (isKanaOrKanji(c)) ++japanese;
        else if (isASCIILetter(c)) ++latin;
    }
    return japanese > 0 && japanese >= latin / 3;
}

}  // namespace quendra
