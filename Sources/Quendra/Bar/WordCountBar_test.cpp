/*
 * Feeds a 120-word dictation to a fresh bar as sliding windows and checks the counts its corner
 * showed on the way.
 */
#include "Sources/Quendra/Bar/WordCountBar.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Speed/WordCount.hpp"
#include "Sources/Quendra/Sounds/WordCountSelfTest.hpp"

#include <gtest/gtest.h>

namespace quendra::WordCount {
namespace {

TEST(WordCountBar, TheBarsCountNeverDropsAndEndsNearTheWholeDictation) {
    std::vector<std::string> words;
    for (int i = 0; i < 120; ++i) words.push_back("word" + std::to_string(i % 41) + (i % 9 ? "" : "."));
    BarRun run = renderBarForTest(slidingWindows(words, 32, 3, " ", true));
    ASSERT_FALSE(run.counts.empty());
    // The message is evaluated only on failure, when drops has a first element to show.
    EXPECT_TRUE(run.drops.empty()) << run.drops.front();
    EXPECT_EQ(run.counts.front(), 3);
    EXPECT_LE(std::abs(run.counts.back() - countWords(unicode::joined(words, " "))), 2);
}

}  // namespace
}  // namespace quendra::WordCount
