#include "Velomir/ASR/Offline/LongClipWindows.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velomir {
namespace {

TEST(ClipWindows, LastWindowIsTheFirstReachingTheEnd) {
    struct Case {
        std::size_t count;
        std::vector<ClipWindow> windows;
    };
    // The recognizers' 15 s windows every 12 s at 16 kHz.
    const Case cases[] = {
        {0, {{0, 0}}},
        {240000, {{0, 240000}}},
        {240001, {{0, 240000}, {192000, 240001}}},
        {432000, {{0, 240000}, {192000, 432000}}},
        {432001, {{0, 240000}, {192000, 432000}, {384000, 432001}}},
    };
    for (const Case& c : cases) EXPECT_EQ(clipWindows(c.count, 240000, 192000), c.windows) << c.count;
    // 35 s windows every 30 s.
    const Case longer[] = {
        {560000, {{0, 560000}}},
        {560001, {{0, 560000}, {480000, 560001}}},
        {1040000, {{0, 560000}, {480000, 1040000}}},
        {1040001, {{0, 560000}, {480000, 1040000}, {960000, 1040001}}},
    };
    for (const Case& c : longer) EXPECT_EQ(clipWindows(c.count, 560000, 480000), c.windows) << c.count;
    EXPECT_THROW(clipWindows(10, 4, 0), std::invalid_argument);
    EXPECT_THROW(clipWindows(10, 4, 5), std::invalid_argument);
}

TEST(MergeWindowTokens, JoinsAtTheLongestCommonRunOfEnoughTokens) {
    using Tokens = std::vector<std::int64_t>;
    struct Case {
        Tokens previous, next, merged;
    };
    const Case cases[] = {
        {{8, 9, 10, 11, 12, 13, 14}, {11, 12, 13, 14, 15}, {8, 9, 10, 11, 12, 13, 14, 15}},
        // Three in common are too few: the next window comes whole.
        {{9, 10, 11, 12, 13, 14}, {12, 13, 14, 15}, {9, 10, 11, 12, 13, 14, 12, 13, 14, 15}},
        {{1, 2, 5, 6, 7, 8, 9}, {6, 7, 8, 9, 10, 11}, {1, 2, 5, 6, 7, 8, 9, 10, 11}},
        // The run may start anywhere in the head; what comes before it in the next list goes too.
        {{1, 2, 3, 4, 5}, {7, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {{}, {1, 2}, {1, 2}},
        {{1, 2}, {}, {1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(mergeWindowTokens(c.previous, c.next, 32, 4), c.merged);

    // Only the last and first `searchWindow` tokens are searched.
    Tokens previous = {1, 2, 3, 4};
    previous.insert(previous.end(), 32, 0);
    const Tokens next = {1, 2, 3, 4, 5};
    EXPECT_EQ(mergeWindowTokens(previous, next, 32, 4).size(), previous.size() + next.size());
}

}  // namespace
}  // namespace velomir
