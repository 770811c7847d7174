/*
 * Checks the kana rules as literal input and output pairs, mostly through wordPhonemes, so that
 * each expected string covers the table, the neighbour rules and the category choice together.
 */
#include "Velomir/TTS/Japanese/JapaneseKanaPhonemes.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using JapaneseCutlet::Word;

TEST(JapaneseKanaPhonemesTest, ReadsHiraganaWithTheContextRules) {
    const struct {
        const char* hira;
        const char* phonemes;
    } cases[] = {
        {"きゃく", "kʲakɯ"}, {"しんぶん", "ɕimbɯɴ"}, {"あんない", "annai"}, {"せんせい", "seɴsei"},
        {"さんか", "saŋka"},  {"こんにちは", "koɲɲiʨiha"}, {"かった", "kaʔta"}, {"っきゃ", "ʔkʲa"}, {"っぁ", ""},
        {"みぇ", "mʲe"},      {"ぁ", ""},            {"ーあ", "ːa"},     {"さゝ", "sasa"},
        {"すゞ", "sɨzɨ"},     {"すヾ", "sɨzɨ"},      {"あゞ", "a"},      {"ゝ", ""},
        {"人々", ""},         {"ゔゅ", "bʲɨ"},       {"ヷ", "va"},
    };
    // The surface repeats the reading because a non-ASCII surface is needed to get past the early
    // ASCII return.
    for (const auto& c : cases)
        EXPECT_EQ(JapaneseCutlet::wordPhonemes({c.hira, c.hira, JapaneseCutlet::kHiraganaCategory}), c.phonemes) << c.hira;
    // Here surface and reading differ, which shows that the phonemes come from the reading. The
    // katakana is folded first, and ー survives the folding to become "ː".
    EXPECT_EQ(JapaneseCutlet::wordPhonemes({"東京", JapaneseCutlet::hiragana("トーキョー"), 6}), "toːkʲoː");
}

TEST(JapaneseKanaPhonemesTest, TreatsEachCategoryApart) {
    EXPECT_EQ(JapaneseCutlet::hiragana("トーキョーヴヷヽA漢"), "とーきょーゔヷヽA漢");
    EXPECT_EQ(JapaneseCutlet::voiced("か"), "が");
    EXPECT_EQ(JapaneseCutlet::voiced("あ"), std::nullopt);
    EXPECT_EQ(JapaneseCutlet::wordPhonemes({"OK", "OK", 5}), "OK");
    EXPECT_EQ(JapaneseCutlet::wordPhonemes({"漢字", "漢字", 2}), "");
    // x has no table entry and is kept, and the empty reading does not matter for a symbol word.
    EXPECT_EQ(JapaneseCutlet::wordPhonemes({"。「x", "", JapaneseCutlet::kSymbolCategory}), ".“x");
}

}  // namespace
}  // namespace velomir
