/*
 * Checks the window texts, the leading number and the printed check lines against exact expected
 * values, including empty, missing and overflowing input.
 */
#include "Sources/Quendra/Sounds/WordCountSelfTest.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include <gtest/gtest.h>

namespace quendra::WordCount {
namespace {

using Texts = std::vector<std::string>;

TEST(WordCountSelfTest, SlidingWindowsHideTheEarlyItemsBehindAnEllipsis) {
    Texts items;
    for (int i = 1; i <= 10; ++i) items.push_back("w" + std::to_string(i));
    // The second window holds items 3 to 6 and the ellipsis replaces w3, so four items show as
    // three.
    EXPECT_EQ(slidingWindows(items, 4, 3, " ", false), (Texts{"w1 w2 w3", "…w4 w5 w6", "…w7 w8 w9", "…w8 w9 w10"}));
    // The third window of more than 6 items revises its middle one.
    EXPECT_EQ(slidingWindows(items, 8, 3, " ", true)[2], "…w3 w4 w5 W6, w7 w8 w9");
    // The ends are 2, 4 and 5. The window ending at 4 starts at the second item, whose one
    // character gives way to the ellipsis.
    EXPECT_EQ(slidingWindows({"東", "京", "都", "庁", "前"}, 3, 2, "", false), (Texts{"東京", "…都庁", "…庁前"}));
    EXPECT_EQ(slidingWindows({}, 3, 2, " ", false), Texts{""});
}

TEST(WordCountSelfTest, LeadingNumberReadsTheDigitsAtTheStart) {
    EXPECT_EQ(leadingNumber(std::string("101 words · 138 wpm")), 101);
    EXPECT_EQ(leadingNumber(std::string("107文字")), 107);
    EXPECT_EQ(leadingNumber(std::string("~ wpm")), -1);
    EXPECT_EQ(leadingNumber(std::nullopt), -1);
    EXPECT_EQ(leadingNumber(std::string("99999999999999999999999 words")), -1);
}

TEST(WordCountSelfTest, ChecksPrintListsAndBoolsByTheirPrintedForm) {
    // Set up before the checks run, so that their lines land in it.
    SelfTest::OutputCapture capture;
    int failures = 0;
    selfTestCheck("lists", Texts{"1 word", "none"}, Texts{"1 word", "none"}, failures);
    // A list is one check: it differs in its second entry and adds a single failure.
    selfTestCheck("flags", std::vector<bool>{true, false}, std::vector<bool>{true, true}, failures);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(capture.text(),
              "ok   word count: lists\n"
              "FAIL word count: flags\n     got:  [true, false]\n     want: [true, true]\n");
}

}  // namespace
}  // namespace quendra::WordCount
