/*
 * Checks the three assignment functions against small matrices whose best pairing can be worked
 * out by hand. The tables cover rectangular, empty and non-finite input, and expected columns are
 * compared exactly, so they also pin which answer is given when totals tie.
 */
#include "Velomir/Diarization/LinearAssignment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace velomir {
namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(LinearAssignment, WorkedExamples) {
    struct Row {
        std::vector<std::vector<double>> similarities;
        std::vector<std::int64_t> expected;
    };
    // In the second row 0.8 + 0.95 = 1.75 beats 0.9 + 0.1 = 1.0, so row 0 gives up its own best
    // column. Where everything is NaN the costs are equal, and the expected order comes from how
    // the solver breaks ties.
    const Row rows[] = {
        {{{0.9, 0.1}, {0.8, 0.7}}, {0, 1}},
        {{{0.9, 0.8}, {0.95, 0.1}}, {1, 0}},
        {{{0.2}, {0.9}, {0.5}}, {-1, 0, -1}},
        {{{0.1, 0.3, 0.2}}, {1}},
        {{{0.5, nan}, {0.4, 0.3}}, {0, 1}},
        {{{nan, 0.2}, {nan, 0.9}}, {0, 1}},  // the not-a-number column only when nothing is left
        {{{nan, nan}, {nan, nan}}, {0, 1}},
        {{{nan, nan, nan}, {nan, nan, nan}}, {0, 1}},
        {{{nan}, {nan}, {nan}}, {-1, -1, 0}},
        {{{}, {}}, {-1, -1}},
        {{}, {}},
    };
    for (const auto& row : rows) EXPECT_EQ(assignmentMap(row.similarities), row.expected);
}

TEST(LinearAssignment, HungarianMinimisesIntegerCosts) {
    EXPECT_EQ(hungarianAssignment(std::vector<std::int64_t>{5}, 1), (std::vector<std::int64_t>{0}));
    EXPECT_TRUE(hungarianAssignment({}, 0).empty());
    // Row minima alone would give 0, 0, 0; the optimum (total 1 + 2 + 3 = 6) must spread them.
    const std::vector<std::int64_t> cost = {1, 2, 3,   //
                                            2, 4, 6,   //
                                            3, 6, 9};
    // The chosen cells cost 3, 4 and 3, which is 10; the diagonal would cost 1 + 4 + 9 = 14.
    const auto result = hungarianAssignment(cost, 3);
    std::int64_t total = 0;
    for (std::int64_t r = 0; r < 3; ++r) total += cost[r * 3 + result[r]];
    EXPECT_EQ(total, 10);
    EXPECT_EQ(result, (std::vector<std::int64_t>{2, 1, 0}));
}

TEST(LinearAssignment, GroupedRowsNeverShareAColumn) {
    using Scores = std::vector<std::vector<double>>;
    using Keys = std::vector<std::int64_t>;
    struct Row {
        const char* name;
        Scores scores;
        Keys keys;
        std::vector<std::int64_t> expected;
    };
    // With one key, 80 + 85 = 165 beats 90 + 10 = 100; with two keys both rows may take column 0.
    const Row rows[] = {
        {"nothing", {}, {}, {}},
        {"one group: the larger sum wins", {{90, 80}, {85, 10}}, {4, 4}, {1, 0}},
        {"two groups: each its best", {{90, 80}, {85, 10}}, {4, 5}, {0, 0}},
        {"more rows than columns", {{90, 10}, {80, 70}, {20, 30}}, {1, 1, 1}, {0, 1, -2}},
        {"no columns", {{}, {}}, {0, 0}, {-2, -2}},
        {"groups need not be adjacent", {{1, 9}, {5, 1}, {2, 8}}, {7, 3, 7}, {1, 0, 0}},
        {"negative keys are keys", {{1, 9}, {2, 8}}, {-1, -1}, {1, 0}},
        {"all non-finite alone", {{nan, nan}}, {0}, {0}},
    };
    for (const auto& row : rows) {
        const auto result = groupedAssignment(row.scores, row.keys);
        EXPECT_EQ(result, row.expected) << row.name;
        // The ungrouped function's -1 must not leak into a grouped result, where -2 means no
        // column.
        EXPECT_EQ(std::count(result.begin(), result.end(), -1), 0) << row.name;
    }
    EXPECT_THROW(groupedAssignment({{1}, {2}}, {0}), std::invalid_argument);
    // An empty score list with one key still throws, so the length check must come before any
    // shortcut for empty input.
    EXPECT_THROW(groupedAssignment({}, {0}), std::invalid_argument);
}

}  // namespace
}  // namespace velomir
