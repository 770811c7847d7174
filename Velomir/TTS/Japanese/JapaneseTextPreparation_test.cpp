/*
 * Pins the number readings, the prepared text and the kana widening to exact strings, so a changed
 * space or sound shift fails.
 */
#include "Velomir/TTS/Japanese/JapaneseTextPreparation.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(JapaneseTextPreparationTest, ReadsDigitsTheJapaneseWay) {
    const struct {
        const char* digits;
        const char* reading;
    } cases[] = {
        {"0", "ゼロ"},
        {"00", "ゼロ"},
        {"007", "なな"},
        {"10", "じゅう"},
        {"11", "じゅういち"},
        {"20", "にじゅう"},
        {"25", "にじゅうご"},
        {"100", "ひゃく"},
        {"101", "ひゃくいち"},
        {"250", "にひゃくごじゅう"},
        {"300", "さんびゃく"},
        {"600", "ろっぴゃく"},
        {"800", "はっぴゃく"},
        {"1000", "せん"},
        {"2025", "にせんにじゅうご"},
        {"3000", "さんぜん"},
        {"8000", "はっせん"},
        {"10000", "いちまん"},
        {"11000", "いちまんいっせん"},
        {"10000000", "いっせんまん"},
        {"100000000", "いちおく"},
        {"100001000", "いちおくいっせん"},
        {"123456789", "いちおくにせんさんびゃくよんじゅうごまんろくせんななひゃくはちじゅうきゅう"},
        {"1234567890", "いちにさんよんごろくななはちきゅうゼロ"},
        {"1,000", "せん"},
        {",", ""},
    };
    // The input is streamed so that a failure names its row.
    for (const auto& c : cases) EXPECT_EQ(JapaneseCutlet::readDigits(c.digits), c.reading) << c.digits;
    // Called directly, since readDigits would strip the spaces being checked.
    EXPECT_EQ(JapaneseCutlet::readNumber({'2', '5'}), "に じゅう ご");
}

TEST(JapaneseTextPreparationTest, PreparesTextForTheDictionary) {
    // 〜 before a letter survives because it has no compatibility form, while ～ at the end of the
    // text becomes ~ through NFKC.
    const struct {
        const char* text;
        const char* prepared;
    } cases[] = {
        {"第1回", "第 いち回"},
        {"3〜5円", " さんから ご円"},
        {"〜a", "〜a"},
        {"10～", " じゅう~"},
        {"１２", " じゅうに"},
        {"1,000", " いち, ゼロ"},
        {"ㇰㇿ", "クロ"},
        {"ｶﾞ", "ガ"},
    };
    for (const auto& c : cases) EXPECT_EQ(JapaneseCutlet::preprocess(c.text), c.prepared) << c.text;
}

TEST(JapaneseTextPreparationTest, WidensHalfWidthKanaForTheJapaneseVoices) {
    // The kana still waiting must be written before the dash, or the two would swap places.
    EXPECT_EQ(normalizeJapaneseForLanguage("ｶﾞ～10"), "ガ〜10");
    // Neither dash stands before a digit: one precedes a letter, the other ends the text.
    EXPECT_EQ(normalizeJapaneseForLanguage("ｱｲ～a～"), "アイ～a～");
    EXPECT_EQ(normalizeJapaneseForLanguage("ＡＢ１"), "ＡＢ１");
}

}  // namespace
}  // namespace velomir
