/*
 * Tests the flat linkage function first and then the clustering class built on it, both mostly
 * through tables of inputs and exact results. The linkage rows pin down the merge order among
 * equal distances, on which the node ids in later rows depend. The clustering rows cover the early
 * returns, the threshold limits and the fallback after a failed linkage.
 */
#include "Velomir/Diarization/AHCClustering.hpp"

#include "Velomir/Diarization/CentroidLinkage.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace velomir {
namespace {

using Labels = std::vector<std::int64_t>;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

std::vector<double> linkageOf(const std::vector<double>& observations, std::size_t n, std::size_t d) {
    // Filled with −1, which is no valid id, height or count, so a value left unwritten shows up in
    // the comparison.
    std::vector<double> output(4 * (n - 1), -1.0);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(observations.data(), n, d, output.data(),
                                                   output.size()),
              CentroidLinkageStatus::success);
    return output;
}

TEST(CentroidLinkage, MergeOrderHeightsAndTies) {
    struct Row {
        std::vector<double> observations;
        std::size_t n, d;
        std::vector<double> expected;
    };
    // In the first row 0 and 1 merge at distance 1 into node 3 with centroid 0.5, and observation
    // 2 joins it at 1.5. In the last row the square's two opposite sides merge first, and their
    // centroids are again 1 apart.
    const Row rows[] = {
        {{0, 1, 2}, 3, 1, {0, 1, 1, 2, 2, 3, 1.5, 3}},
        {{5, 5, 5, 5}, 4, 1, {0, 1, 0, 2, 2, 4, 0, 3, 3, 5, 0, 4}},
        {{0, 0, 1, 0, 0, 1, 1, 1}, 4, 2, {0, 1, 1, 2, 2, 3, 1, 2, 4, 5, 1, 4}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(linkageOf(row.observations, row.n, row.d), row.expected);
}

TEST(CentroidLinkage, StatusChecksInOrder) {
    const std::vector<double> data = {0, 1, 2};
    std::vector<double> out(8);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(nullptr, 3, 1, out.data(), 8), 1u);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(data.data(), 3, 1, nullptr, 8), 1u);
    // n = 0 is accepted before d is looked at, whereas d = 0 with three observations is refused on
    // the next line.
    EXPECT_EQ(fastcluster_compute_centroid_linkage(data.data(), 0, 0, out.data(), 0), 0u);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(data.data(), 3, 0, out.data(), 8), 1u);
    // The size is refused before any observation is read; data holds only three values.
    EXPECT_EQ(fastcluster_compute_centroid_linkage(data.data(), 3, std::size_t{1} << 31, out.data(), 8), 2u);
    // Three observations need two rows of four values, so 7 is one short.
    EXPECT_EQ(fastcluster_compute_centroid_linkage(data.data(), 3, 1, out.data(), 7), 3u);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(data.data(), 1, 1, out.data(), 0), 0u);
    const std::vector<double> withNaN = {0, kNaN, 2};
    EXPECT_EQ(fastcluster_compute_centroid_linkage(withNaN.data(), 3, 1, out.data(), 8), 5u);
    ASSERT_EQ(fastcluster_compute_centroid_linkage(data.data(), 3, 1, out.data(), 8), 0u);
    EXPECT_EQ(out[4], 2);  // the last row joins node 3 with the remaining observation
    EXPECT_EQ(out[5], 3);
    EXPECT_EQ(out[7], 3);
}

TEST(AHCClustering, LabelsFromCuttingTheTree) {
    const AHCClustering ahc(AppLogger("OfflineAHC"));
    // a and a2 are about 0.1 apart and b and b2 even closer, while the two pairs lie about 1.4
    // apart, so 0.6 separates them clearly.
    const std::vector<double> a = {1, 0.05, 0}, a2 = {1, -0.05, 0.02}, b = {0, 0, 1},
                              b2 = {0.03, 0.02, 1};
    struct Row {
        std::vector<std::vector<double>> embeddings;
        double threshold;
        Labels expected;
    };
    // Perpendicular unit vectors are √2 ≈ 1.41 apart: 0.6 keeps them separate and 1.5 joins them.
    // NaN and −1 act as 0, while 3 and infinity act as 2.
    const Row rows[] = {
        {{}, 0.6, {}},
        {{{}, {}}, 0.6, {0, 0}},
        {{{3, 4}}, 0.6, {0}},
        {{{1, 2}, {1, 2}}, 0.0, {0, 0}},
        {{{1, 0}, {0, 1}}, 0.6, {0, 1}},
        {{{1, 0}, {0, 1}}, 1.5, {0, 0}},
        {{{1, 0}, {0, 1}, {-1, 0}}, 2.0, {0, 0, 0}},
        {{a, b, a2, b2}, 0.6, {0, 1, 0, 1}},
        {{{7, 0.35, 0}, b, a2, {0.3, 0.2, 10}}, 0.6, {0, 1, 0, 1}},  // scaling changes nothing
        {{{1, 0}, {0, 1}}, kNaN, {0, 1}},
        {{{1, 0}, {0, 1}}, -1, {0, 1}},
        {{{1, 0}, {0, 1}}, 3, {0, 0}},
        {{{1, 0}, {0, 1}}, inf, {0, 0}},
        {{{1, 0}, {kNaN, 1}, {0, 1}}, 0.6, {0, 1, 2}},  // linkage failure: each alone
    };
    for (const auto& row : rows) EXPECT_EQ(ahc.cluster(row.embeddings, row.threshold), row.expected);
}

}  // namespace
}  // namespace velomir
