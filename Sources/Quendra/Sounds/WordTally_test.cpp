#include "Sources/Quendra/Sounds/WordTally.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Speed/WordCount.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using Tokens = std::vector<std::string>;

// The live texts of a growing dictation whose bar shows only its last `show` items.
std::vector<std::string> windows(const Tokens& items, size_t show, size_t step, const std::string& separator) {
    std::vector<std::string> texts;
    for (size_t k = 1;; ++k) {
        size_t end = std::min(items.size(), k * step);
        size_t start = end > show ? end - show : 0;
        Tokens window(items.begin() + start, items.begin() + end);
        if (start > 0) {
            std::string rest = separator.empty() ? unicode::joined(window, "").substr(window[0].size())
                                                 : unicode::joined(Tokens(window.begin() + 1, window.end()), separator);
            texts.push_back("…" + rest);
        } else {
            texts.push_back(unicode::joined(window, separator));
        }
        if (k * step >= items.size()) return texts;
    }
}

TEST(WordTally, ScrolledOffIsTheShiftOfTheLongestCommonRun) {
    struct Row { Tokens previous, current; size_t minimumRun; std::optional<int64_t> shift; };
    const Row rows[] = {
        {{"a", "b", "c", "d", "e"}, {"c", "d", "e", "f", "g"}, 3, 2},  // the worked example
        {{}, {"a"}, 3, std::nullopt},
        {{"a", "b"}, {"a", "b", "c"}, 3, 0},                   // the run needed shrinks to 2
        {{"x", "a"}, {"a", "y", "z"}, 3, std::nullopt},        // one shared word is no match
        {{"a", "b", "a", "b"}, {"a", "b"}, 3, 0},              // equal runs: the smaller shift
        {{"", "", ""}, {"", "", ""}, 3, std::nullopt},         // empty tokens never match
        {{"a", "b", "c", "d"}, {"b", "c", "d", "a", "b", "c", "d"}, 3, -3},  // the longest wins
    };
    for (const auto& row : rows) EXPECT_EQ(WordTally::scrolledOff(row.previous, row.current, row.minimumRun), row.shift);
}

TEST(WordTally, TokensDropLeadingEllipsesAndWordlessPieces) {
    EXPECT_EQ(WordTally::tokens("  …...… so , we — go ", false), (Tokens{"so", "we", "go"}));
    EXPECT_EQ(WordTally::tokens("…", false), Tokens{});
    EXPECT_EQ(WordTally::tokens("…東京 です。", true), (Tokens{"東", "京", "で", "す", "。"}));
}

TEST(WordTally, BanksWhatScrolledOffAndNeverGoesDown) {
    WordTally tally;
    EXPECT_EQ(tally.update("a b c d e"), 5);  // the first window banks nothing
    EXPECT_EQ(tally.update("…c d e f g"), 7);
    EXPECT_EQ(tally.update("..."), 7);      // no tokens: the count stays
    EXPECT_EQ(tally.update("h i"), 7);      // nothing to match against
    EXPECT_EQ(tally.update("Book the table"), 7);
    EXPECT_EQ(tally.update("BOOK, the table now"), 7);  // same words after normalizing, no shift
    EXPECT_EQ(WordTally{}.update("Book the table"), 3);
}

TEST(WordTally, FollowsSlidingWindowsOfALongDictation) {
    Tokens words;
    for (int i = 0; i < 190; ++i) words.push_back("w" + std::to_string(i % 37) + (i % 5 ? "" : ","));
    // Every third window revises its middle word, as the recognizer does.
    auto english = windows(words, 32, 3, " ");
    WordTally tally;
    int64_t last = 0;
    for (size_t k = 0; k < english.size(); ++k) {
        std::string text = english[k];
        if ((k + 1) % 3 == 0) {
            auto tokens = unicode::splitAtWhitespace(text);
            tokens[tokens.size() / 2] = unicode::uppercased(tokens[tokens.size() / 2]) + ",";
            text = unicode::joined(tokens, " ");
        }
        int64_t count = tally.update(text);
        EXPECT_GE(count, last);
        last = count;
    }
    EXPECT_LE(std::abs(last - countWords(unicode::joined(words, " "))), 2);

    Tokens characters = unicode::characters("お疲れさまです。明日の打ち合わせの件ですが、資料は今日中に共有します。よろしくお願いいたします。"
                                            "来週の予定も確認させてください。会議室は三階の大きい部屋を予約しました。");
    WordTally japanese;
    last = 0;
    for (const auto& text : windows(characters, 45, 4, "")) {
        int64_t count = japanese.update(text);
        EXPECT_GE(count, last);
        last = count;
    }
    EXPECT_LE(std::abs(last - static_cast<int64_t>(characters.size())), 3);
}

}  // namespace
}  // namespace quendra
