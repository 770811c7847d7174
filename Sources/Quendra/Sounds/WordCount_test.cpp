#include "Sources/Quendra/Sounds/WordCount.hpp"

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

}  // namespace
}  // namespace quendra
