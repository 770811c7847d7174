/*
 * Checks both pinyin parsers against tables of inputs and whole Syllable values, so the erhua
 * flags, left false by the parsers, are compared too.
 */
#include "Velomir/TTS/Mandarin/MandarinPinyinNormalizer.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using MandarinPinyinNormalizer::Syllable;

// The literal for lu plus a combining diaeresis is split before the 3, because a hex escape would
// otherwise take that digit in as well. A lone 5 fails for want of letters, ma6 for its digit, and
// mā1 because ā is neither a-z nor ü.
TEST(MandarinPinyinNormalizerTest, NumberedPinyinIsLettersAndOneToneDigit) {
    const struct {
        const char* text;
        std::optional<Syllable> syllable;
    } cases[] = {
        {"lv4", Syllable{"lv", 4}}, {"lü4", Syllable{"lv", 4}},   {"LÜ4", Syllable{"lv", 4}},
        {"ZHONG1", Syllable{"zhong", 1}}, {"ma5", Syllable{"ma", 5}}, {"lu\xCC\x88" "3", Syllable{"lv", 3}},
        {"ma0", std::nullopt},      {"ma6", std::nullopt},      {"ma", std::nullopt},
        {"5", std::nullopt},        {"", std::nullopt},          {"lu:4", std::nullopt},
        {"xi'an1", std::nullopt},   {"mā1", std::nullopt},       {"m a1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MandarinPinyinNormalizer::parseNumbered(c.text), c.syllable) << c.text;
}

// The capital in Lǜ survives, unlike in the numbered form, since this parser does not change case.
// ǹg shows that a mark on a consonant sets the tone too.
TEST(MandarinPinyinNormalizerTest, ToneMarksGiveTheToneAndPlainLetters) {
    const struct {
        const char* text;
        Syllable syllable;
    } cases[] = {
        {"lǜ", {"lv", 4}},  {"Lǜ", {"Lv", 4}},  {"ma", {"ma", 5}},   {"nü", {"nv", 5}},  {"ǹg", {"ng", 4}},
        {"xiè", {"xie", 4}}, {"", {"", 5}},     {"ḿ", {"m", 2}},     {"xia\xCC\x8C", {"xia", 3}},  // a + combining caron
        {"āá", {"aa", 2}},   // the later mark wins
    };
    for (const auto& c : cases) EXPECT_EQ(MandarinPinyinNormalizer::parseToneMarked(c.text), c.syllable) << c.text;
    EXPECT_EQ(MandarinPinyinNormalizer::toneMarks().size(), 29u);
}

}  // namespace
}  // namespace velomir
