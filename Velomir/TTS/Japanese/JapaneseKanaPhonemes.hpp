#pragma once
// Kana readings to the phonemes of Kokoro's Japanese voices: a 189-entry table of kana, kana
// pairs and punctuation, plus the context rules for the long vowel ー (ː), the geminate っ (ʔ),
// the moraic nasal ん (m, ŋ, ɲ, n or ɴ by what follows), small kana and the repeat marks.
// Pure functions over constant tables.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velomir::JapaneseCutlet {

// Category numbers of MeCab's usual char.def order that the readings treat apart.
inline constexpr int64_t kSymbolCategory = 3;
inline constexpr int64_t kHiraganaCategory = 6;
inline constexpr int64_t kKatakanaCategory = 7;

struct Word {
    std::string surface;
    std::string hira;  // the reading in hiragana
    int64_t charType = 0;
};

// The table's phoneme text for a key, or nothing.
std::optional<std::string> tablePhoneme(std::string_view key);
// Katakana ァ ... ヶ turned into hiragana; everything else kept.
std::string hiragana(std::string_view reading);
// The voiced counterpart of one kana (か → が), or nothing.
std::optional<std::string> voiced(std::string_view kana);
// The phonemes of one hiragana character between its neighbours (empty views: none).
std::string kanaPhoneme(std::optional<std::string_view> previous, std::string_view current,
                        std::optional<std::string_view> next);
// An ASCII word as it stands, a symbol word through the table, a hiragana word through the
// kana rules, anything else silent.
std::string wordPhonemes(const Word& word);

}  // namespace velomir::JapaneseCutlet
