/*
 * Checks the plan's indices and weights against hand-worked tables, then applies plans to small
 * rows. Exact float comparison works because the chosen lengths yield fractions that are multiples
 * of a quarter.
 */
#include "Velomir/Diarization/Offline/LinearInterpolationPlan.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(LinearInterpolationPlan, WorkedExamples) {
    struct Row {
        std::int64_t n, m;
        std::vector<std::int64_t> lower, upper;
        std::vector<float> upperWeights;
        std::int64_t maxSourceIndex;
    };
    // Covers enlarging, halving, equal lengths and a single source value. For 8 to 4 the first
    // position is 0.5 / 0.5 - 0.5 = 0.5, an even blend of values 0 and 1. With one source value
    // every position clamps to 0.
    const Row rows[] = {
        {4, 8, {0, 0, 0, 1, 1, 2, 2, 3}, {1, 1, 1, 2, 2, 3, 3, 3},
         {0, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0}, 3},
        {8, 4, {0, 2, 4, 6}, {1, 3, 5, 7}, {0.5f, 0.5f, 0.5f, 0.5f}, 7},
        {3, 3, {0, 1, 2}, {1, 2, 2}, {0, 0, 0}, 2},
        {1, 3, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0},
    };
    for (const auto& row : rows) {
        const auto plan = makeLinearInterpolationPlan(row.n, row.m);
        EXPECT_EQ(plan.lowerIndices, row.lower) << row.n << "->" << row.m;
        EXPECT_EQ(plan.upperIndices, row.upper) << row.n << "->" << row.m;
        EXPECT_EQ(plan.upperWeights, row.upperWeights) << row.n << "->" << row.m;
        for (std::size_t i = 0; i < plan.lowerWeights.size(); ++i)
            EXPECT_EQ(plan.lowerWeights[i] + plan.upperWeights[i], 1.0f);
        EXPECT_EQ(plan.maxSourceIndex, row.maxSourceIndex);
        EXPECT_EQ(plan.outputCount, row.m);
    }
}

TEST(LinearInterpolationPlan, Application) {
    const std::vector<float> four = {1, 2, 3, 4};
    // Output 3 blends 2 and 3 as 2 * 0.75 + 3 * 0.25 = 2.25, while both ends clamp to the source's
    // end values.
    EXPECT_EQ(applyLinearInterpolationPlan(four, makeLinearInterpolationPlan(4, 8)),
              (std::vector<float>{1, 1.25f, 1.75f, 2.25f, 2.75f, 3.25f, 3.75f, 4}));
    EXPECT_EQ(applyLinearInterpolationPlan(four, makeLinearInterpolationPlan(4, 2)),
              (std::vector<float>{1.5f, 3.5f}));
    EXPECT_EQ(applyLinearInterpolationPlan(std::vector<float>{7}, makeLinearInterpolationPlan(1, 5)),
              (std::vector<float>(5, 7.0f)));
    // Refusals never read out of bounds.
    EXPECT_TRUE(applyLinearInterpolationPlan({}, makeLinearInterpolationPlan(4, 8)).empty());
    // The plan reads up to index 3, so a row of two values is refused whole rather than partly
    // resampled.
    EXPECT_TRUE(applyLinearInterpolationPlan(std::vector<float>{1, 2}, makeLinearInterpolationPlan(4, 8)).empty());
    EXPECT_EQ(makeLinearInterpolationPlan(0, 3).outputCount, 0);
}

}  // namespace
}  // namespace velomir
