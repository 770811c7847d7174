#include "Sources/Quendra/Speed/WordCount.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(LooksJapanese, WeighsKanaAndKanjiAgainstASCIILetters) {
    struct Row { const char* text; bool japanese; };
    const Row rows[] = {
        {"", false},
        {"so I was thinking", false},
        {"お疲れさまです。", true},
        {"東京都庁", true},                // kanji alone
        {"ｱｲｳ", true},                     // half-width katakana
        {"ㇰ", true},                        // katakana phonetic extension
        {"あabcde", true},                  // 5 / 3 = 1
        {"あabcdef", false},                // 6 / 3 = 2
        {"。、「」", false},                // Japanese punctuation counts for nothing
        {"ＡＢＣ", false},                  // full-width Latin is neither side
        {"我们明天再讨论这个问题", true},  // kanji are shared with Chinese
        {"Это", false},
        {"é 12 あ", true},                  // accented letters and digits are ignored
    };
    for (const auto& row : rows) EXPECT_EQ(looksJapanese(row.text), row.japanese) << row.text;
}

TEST(WordCount, CountsPiecesThatHoldALetterOrNumber) {
    struct Row { const char* text; int64_t words; };
    const Row rows[] = {
        {"", 0}, {"  ", 0}, {"Hello", 1}, {"Hi , there —", 2}, {"Book the 寿司 place for Friday", 6},
        {"one\ttwo\nthree\u3000four", 4}, {"42 , ½", 2},
    };
    for (const auto& row : rows) EXPECT_EQ(countWords(row.text), row.words) << row.text;
}

TEST(WordCount, LabelsCountsInWordsOrCharacters) {
    EXPECT_EQ(wordCountLabel(0, false), std::nullopt);
    EXPECT_EQ(wordCountLabel(-3, true), std::nullopt);
    EXPECT_EQ(wordCountLabel(1, false), "1 word");
    EXPECT_EQ(wordCountLabel(101, false), "101 words");
    EXPECT_EQ(wordCountLabel(1, true), "1文字");
    EXPECT_EQ(wordCountLabel(107, true), "107文字");
}

TEST(WordCount, LabelsAWholeDictation) {
    EXPECT_EQ(wordCountText(" \n "), std::nullopt);
    EXPECT_EQ(wordCountText("Hello"), "1 word");
    EXPECT_EQ(wordCountText("Hi , there —"), "2 words");
    EXPECT_EQ(wordCountText(" — "), "0 words");
    EXPECT_EQ(wordCountText("Book the 寿司 place for Friday"), "6 words");
    // Punctuation counts as a character, blanks (the ideographic one too) never do.
    EXPECT_EQ(wordCountText("お疲れ様です。\u3000明日 よろしく"), "13文字");
}

}  // namespace
}  // namespace quendra
