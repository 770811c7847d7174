/*
 * Pins the generator's exact output first, because the clustering expectations depend on which
 * rows a seed shuffles to the front. The clustering tests then use plane vectors built from an
 * angle and a length, so that direction alone should decide the groups. The last test also covers
 * the early returns for empty input, too few rows, zero clusters and zero iterations.
 */
#include "Velomir/Diarization/Offline/KMeansClustering.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace velomir {
namespace {

std::vector<double> atAngle(double degrees, double length) {
    const double radians = degrees * M_PI / 180.0;
    return {length * std::cos(radians), length * std::sin(radians)};
}

TEST(KMeansRandomGenerator, ReproducesTheReferenceSequence) {
    KMeansRandomGenerator generator(0);
    // With state 0 the multiplier contributes nothing, so the first value is the increment itself.
    EXPECT_EQ(generator.next(), 1442695040888963407ULL);
    EXPECT_EQ(generator.next(), 1876011003808476466ULL);
    EXPECT_EQ(generator.next(), 11166244414315200793ULL);

    KMeansRandomGenerator draws(0);
    std::vector<std::uint64_t> got;
    for (int i = 0; i < 6; ++i) got.push_back(draws.bounded(10));
    // Each draw is scaled by 10 / 2^64: the three values above give about 0.78, 1.02 and 6.05,
    // hence 0, 1, 6.
    EXPECT_EQ(got, (std::vector<std::uint64_t>{0, 1, 6, 4, 3, 5}));

    struct Row {
        std::uint64_t seed;
        int length;
        std::vector<std::int64_t> expected;
    };
    const Row rows[] = {{42, 8, {4, 2, 0, 6, 3, 5, 1, 7}},
                        {0, 4, {0, 1, 3, 2}},
                        {1, 4, {1, 2, 3, 0}},
                        {2, 4, {3, 0, 1, 2}}};
    for (const auto& row : rows) {
        std::vector<std::int64_t> values(row.length);
        for (int i = 0; i < row.length; ++i) values[i] = i;
        KMeansRandomGenerator shuffler(row.seed);
        shuffler.shuffle(values);
        EXPECT_EQ(values, row.expected) << "seed " << row.seed;
    }
}

TEST(KMeansClustering, OneClusterTakesTheShuffledRowOfLeastInertia) {
    // Seeds 0, 1, 2 pick rows 0, 1, 3 first; the 30-degree row is the most central of them.
    const std::vector<std::vector<double>> rows = {atAngle(0, 2), atAngle(30, 2), atAngle(60, 2),
                                                   atAngle(90, 2)};
    const auto single = KMeansClustering::runOnce(rows, 1, 100, std::nullopt);
    EXPECT_EQ(single.labels, (std::vector<int>{0, 0, 0, 0}));
    ASSERT_EQ(single.centroids.size(), 1u);
    // With one cluster the first assignment equals the initial zero labels, so the run ends before
    // any averaging.
    EXPECT_NEAR(single.centroids[0][0], 1.0, 1e-15);  // row 0, normalised, never averaged

    // Summed squared distances are about 3.27 for the 0 and 90 degree rows and 1.54 for the 30
    // degree row, so seed 1 wins.
    const auto best = KMeansClustering::cluster(rows, 1, 100, 3, 0);
    const auto expected = atAngle(30, 1);
    ASSERT_EQ(best.centroids.size(), 1u);
    EXPECT_NEAR(best.centroids[0][0], expected[0], 1e-15);
    EXPECT_NEAR(best.centroids[0][1], expected[1], 1e-15);
}

TEST(KMeansClustering, SeparatedGroupsAndDegenerateInputs) {
    std::vector<std::vector<double>> rows;
    // Lengths vary with the wobble (0.8, 1.0, 1.2), and each group occupies three consecutive
    // rows.
    for (double angle : {0.0, 120.0, 240.0})
        for (double wobble : {-2.0, 0.0, 2.0}) rows.push_back(atAngle(angle + wobble, 1 + 0.1 * wobble));
    const auto result = KMeansClustering::cluster(rows, 3, 100, 10, 0);
    ASSERT_EQ(result.labels.size(), 9u);
    // Cluster numbers depend on the seed, so labels are compared with each other. The modulo pairs
    // rows 0-3, 3-6 and 6-0, which shows all three groups differ.
    for (int group = 0; group < 3; ++group) {
        EXPECT_EQ(result.labels[group * 3], result.labels[group * 3 + 1]);
        EXPECT_EQ(result.labels[group * 3], result.labels[group * 3 + 2]);
        EXPECT_NE(result.labels[group * 3], result.labels[(group * 3 + 3) % 9]);
    }
    EXPECT_EQ(KMeansClustering::cluster(rows, 3, 100, 10, 0), result);  // reproducible

    const std::vector<std::vector<double>> two = {{3, 0}, {0, 5}};
    const auto own = KMeansClustering::cluster(two, 2, 100, 10, 0);
    EXPECT_EQ(own.labels, (std::vector<int>{0, 1}));
    EXPECT_EQ(own.centroids, two);  // as given, not normalised

    EXPECT_EQ(KMeansClustering::cluster({}, 2, 100, 10, 0), KMeansResult{});
    EXPECT_EQ(KMeansClustering::cluster(rows, 0, 100, 10, 0).labels, std::vector<int>(9, 0));
    // A cap of 0 returns before any assignment: two centroids are chosen, yet all labels are still
    // 0.
    const auto noIterations = KMeansClustering::runOnce(rows, 2, 0, 5);
    EXPECT_EQ(noIterations.labels, std::vector<int>(9, 0));
    EXPECT_EQ(noIterations.centroids.size(), 2u);
}

}  // namespace
}  // namespace velomir
