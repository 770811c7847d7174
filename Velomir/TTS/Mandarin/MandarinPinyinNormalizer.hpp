#pragma once
// Pinyin syllables: a toneless base ("v" for ü) and a tone (1 to 4, 5 for the neutral tone),
// read from tone-marked pinyin as the pinyin dictionaries write it (lǜ) or from numbered pinyin
// as users write it (lv4, nü3, ZHONG1). The erhua flags are set later, by MandarinErhua.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::MandarinPinyinNormalizer {

struct Syllable {
    std::string base;
    int tone = 5;
    bool erhua = false;          // an "r" colouring follows the final
    bool isErhuaSuffix = false;  // a 儿 that merges into the syllable before it
    bool operator==(const Syllable&) const = default;
};

struct ToneMark {
    std::string letter;  // one precomposed character, NFC
    char plain;
    int tone;  // 0: the letter carries no tone (ü)
};

// The 29 tone-marked letters, built once.
const std::vector<ToneMark>& toneMarks();

// Never fails: marked letters become plain letters and give the tone (the last mark wins),
// anything else is copied; no mark gives tone 5. Nothing is lower-cased or validated.
Syllable parseToneMarked(std::string_view pinyin);
// Letters a-z or ü (any case) followed by one tone digit 1-5; nothing otherwise.
std::optional<Syllable> parseNumbered(std::string_view pinyin);

}  // namespace velomir::MandarinPinyinNormalizer
