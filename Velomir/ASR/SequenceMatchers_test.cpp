/*
 * Checks the token comparison first, then both searches built on it, mostly through tables of
 * named rows. Rows made without frames test the ids alone, and rows with frames test the
 * tolerance. Expected matches give the start in the previous tokens, the start in the current ones
 * and the length.
 */
#include "Velomir/ASR/SequenceMatchers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velomir {
namespace {

using Tokens = std::vector<TimedToken>;

// Tokens without positions: every timestamp unknown.
Tokens ids(std::initializer_list<std::int64_t> values) {
    // A timestamp of -1 matches at every tolerance, so only ids decide in these rows.
    Tokens tokens;
    for (auto id : values) tokens.push_back({id, -1});
    return tokens;
}

// Pairs are id, then frame.
Tokens timed(std::initializer_list<std::pair<std::int64_t, std::int64_t>> values) {
    Tokens tokens;
    for (auto [id, frame] : values) tokens.push_back({id, frame});
    return tokens;
}

// The rows cover the tolerance of 25 frames from both sides, since the comparison must not depend
// on which token is later.
TEST(TimedTokenTest, MatchesEqualIdsWithinToleranceOrAtUnknownPositions) {
    struct Row {
        TimedToken a, b;
        bool matches;
    };
    const Row rows[] = {
        {{5, 10}, {5, 35}, true},   // exactly the tolerance apart
        {{5, 36}, {5, 10}, false},  // one frame too far, either order
        {{5, -1}, {5, 900}, true},  // unknown on one side
        {{5, 10}, {6, 10}, false},  // other id
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.a.matches(row.b, 25), row.matches)
            << row.a.timestamp << " " << row.b.timestamp;
}

TEST(SequenceMatchersTest, SuffixPrefixOverlapTakesTheLongestRunThatEndsPreviousAndStartsCurrent) {
    struct Row {
        std::string name;
        Tokens previous, current;
        int maxOverlap;
        std::optional<SequenceMatch> expected;
    };
    // In the timed rows the frames decide: 40 against 70 is 30 apart and fails, while 40 against
    // 60 and 44 against 69 are 20 and 25 apart and pass. The repeated 7s match at several lengths,
    // so they show that the longest is taken and that the cap moves the left start from 0 to 1.
    const Row rows[] = {
        {"two shared", ids({1, 2, 3, 4}), ids({3, 4, 5}), 12, SequenceMatch{2, 0, 2}},
        {"longest wins", ids({7, 7, 7}), ids({7, 7, 7, 8}), 12, SequenceMatch{0, 0, 3}},
        {"capped by maxOverlap", ids({7, 7, 7}), ids({7, 7, 7, 8}), 2, SequenceMatch{1, 0, 2}},
        {"one token never counts", ids({1, 2}), ids({2, 5}), 12, std::nullopt},
        {"maxOverlap below two", ids({1, 2}), ids({1, 2}), 1, std::nullopt},
        {"inside but not a prefix", ids({1, 2, 3}), ids({9, 2, 3}), 12, std::nullopt},
        {"too far in time", timed({{1, 0}, {3, 40}, {4, 44}}), timed({{3, 70}, {4, 74}}), 12,
         std::nullopt},
        {"within time", timed({{1, 0}, {3, 40}, {4, 44}}), timed({{3, 60}, {4, 69}}), 12,
         SequenceMatch{1, 0, 2}},
        {"empty", {}, ids({1, 2}), 12, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(findSuffixPrefixOverlap(row.previous, row.current, row.maxOverlap, 25),
                  row.expected)
            << row.name;
}

// Uses a tolerance of 0 or 1 frame, where the tables use 25. Tokens 7 and 9 each lie one frame
// later on the right, so they match at 1 and fail at 0.
TEST(SequenceMatchersTest, SeamSearchesUnderTheSeamMergesOwnLimits) {
    const auto left = timed({{5, 10}, {7, 11}, {9, 12}});
    const auto right = timed({{7, 12}, {9, 13}, {4, 14}});
    EXPECT_EQ(findSuffixPrefixOverlap(left, right, 12, 1), (SequenceMatch{1, 0, 2}));
    EXPECT_EQ(findSuffixPrefixOverlap(left, right, 12, 0), std::nullopt);  // frame 11 against 12
    EXPECT_EQ(findSuffixPrefixOverlap(timed({{5, 10}, {7, -1}, {9, 12}}), timed({{7, 40}, {9, 12}}), 12, 0),
              (SequenceMatch{1, 0, 2}));  // an unknown frame matches any
    // A single shared token is too short for either search.
    EXPECT_EQ(findSuffixPrefixOverlap(ids({3}), ids({3}), 12, 1), std::nullopt);
    EXPECT_EQ(findDuplicateSequence(ids({3}), ids({3}), 15, 20, 1), std::nullopt);

    // The run 3 4 starts at index 2 on the left and 1 on the right. A boundary search of 1 tries
    // right start 0 alone, where the 9 stands, and finds nothing.
    const auto earlier = ids({1, 2, 3, 4}), later = ids({9, 3, 4, 5});
    EXPECT_EQ(findDuplicateSequence(earlier, later, 15, 20, 1), (SequenceMatch{2, 1, 2}));
    EXPECT_EQ(findDuplicateSequence(earlier, later, 15, 1, 1), std::nullopt);
}

// Several rows hold more than one valid run, so the result depends on the search order: length
// first, then left start, then right start.
TEST(SequenceMatchersTest, DuplicateSequencePrefersLongestThenEarliestStarts) {
    struct Row {
        std::string name;
        Tokens previous, current;
        int maxLength, boundarySearch;
        std::optional<SequenceMatch> expected;
    };
    // In "longer run beats earlier run", 1 2 matches at {0, 0} but 2 3 4 at {1, 3} is longer and
    // wins. In "run older than maxLength", the last 3 of 5 tokens begin at index 2, so the run at
    // index 0 is out of reach.
    const Row rows[] = {
        {"after one stray token", ids({1, 2, 3}), ids({9, 2, 3, 5}), 15, 20,
         SequenceMatch{1, 1, 2}},
        {"longer run beats earlier run", ids({1, 2, 3, 4}), ids({1, 2, 9, 2, 3, 4}), 15, 20,
         SequenceMatch{1, 3, 3}},
        {"earliest left start", ids({4, 5, 0, 4, 5}), ids({8, 4, 5}), 15, 20,
         SequenceMatch{0, 1, 2}},
        {"earliest right start", ids({4, 5}), ids({4, 5, 4, 5}), 15, 20, SequenceMatch{0, 0, 2}},
        {"start beyond boundary search", ids({1, 2, 3}), ids({9, 9, 2, 3}), 15, 2, std::nullopt},
        {"start at the last allowed", ids({1, 2, 3}), ids({9, 9, 2, 3}), 15, 3,
         SequenceMatch{1, 2, 2}},
        {"no boundary search", ids({1, 2}), ids({1, 2}), 15, 0, std::nullopt},
        {"run older than maxLength", ids({2, 3, 0, 0, 0}), ids({2, 3}), 3, 20, std::nullopt},
        {"single current token", ids({1, 2}), ids({2}), 15, 20, std::nullopt},
        {"too far in time", timed({{2, 10}, {3, 12}}), timed({{2, 50}, {3, 52}}), 15, 20,
         std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(findDuplicateSequence(row.previous, row.current, row.maxLength,
                                        row.boundarySearch, 25),
                  row.expected)
            << row.name;
}

}  // namespace
}  // namespace velomir
