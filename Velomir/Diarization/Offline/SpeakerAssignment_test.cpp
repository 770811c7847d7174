/*
 * Checks the clustering helpers on inputs small enough to work out by hand, covering the fallbacks
 * for unusable, missing or out-of-range data as well as the plain results.
 */
#include "Velomir/Diarization/Offline/SpeakerAssignment.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(SpeakerAssignment, ResolvedSpeakerCountConstraints) {
    struct Row {
        int usable;
        std::optional<int> num, min, max;
        ResolvedSpeakerConstraints expected;
    };
    // The rows cover, in order: a minimum above the maximum, a count above the usable embeddings,
    // a maximum of 0 raised to 1, an open maximum that becomes the usable count, and bounds kept
    // as given.
    const Row rows[] = {
        {10, std::nullopt, 5, 3, {3, 3, 3}},
        {2, 4, std::nullopt, std::nullopt, {2, 2, 2}},
        {10, std::nullopt, std::nullopt, 0, {1, 1, 1}},
        {10, std::nullopt, 2, std::nullopt, {std::nullopt, 2, 10}},
        {10, std::nullopt, 2, 4, {std::nullopt, 2, 4}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(resolveSpeakerCountConstraints(row.usable, row.num, row.min, row.max), row.expected);
}

TEST(SpeakerAssignment, FiniteIndicesAndCentroids) {
    const double nan = std::nan("");
    // The empty row at index 2 qualifies, as it holds no value that is not finite.
    EXPECT_EQ(finiteEmbeddingIndices({{1, 2}, {nan, 1}, {}, {3, INFINITY}}),
              (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(finiteEmbeddingIndices({{nan}, {nan}}), (std::vector<std::size_t>{0, 1}));

    const std::vector<std::vector<double>> embeddings = {{2, 0}, {4, 0}, {0, 6}};
    VBxOutput output;
    output.gamma = {{1, 0, 0}, {0.5, 0, 0.5}, {0, 0, 1}};
    output.pi = {0.5, 0.0, 0.5};
    // The second kept speaker weighs rows 1 and 2 by 0.5 and 1: (0.5 * 4) / 1.5 = 4/3 and 6 / 1.5
    // = 4.
    EXPECT_EQ(centroidsFromVBx(embeddings, output, {0, 0, 1}),
              (std::vector<std::vector<double>>{{8.0 / 3, 0}, {4.0 / 3, 4}}));
    output.pi = {0, 0, 0};  // no kept speaker: one centroid per warm-start label
    EXPECT_EQ(centroidsFromVBx(embeddings, output, {1, 1, 0}),
              (std::vector<std::vector<double>>{{0, 6}, {3, 0}}));
    output.wasAdjusted = true;
    output.centroids = {{9, 9}};
    EXPECT_EQ(centroidsFromVBx(embeddings, output, {0, 0, 1}), output.centroids);
    EXPECT_FALSE(meanCentroid({}));
    EXPECT_TRUE(centroidsFromLabels(embeddings, {0}).empty());
}

TEST(SpeakerAssignment, NearestCentroidAssignments) {
    const std::vector<std::vector<double>> centroids = {{1, 0}, {0, 1}};
    const std::vector<std::vector<double>> rows = {{3, 1}, {2, 1}, {1, 5}, {std::nan(""), 1}};
    // The last row has NaN similarities, which beat nothing, so it keeps index 0.
    EXPECT_EQ(nearestCentroidAssignments(rows, centroids), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(nearestCentroidAssignments(rows, {}), (std::vector<int>{0, 0, 0, 0}));
}

TEST(SpeakerAssignment, ChunkTableSkipsWhatIsOutOfRange) {
    SegmentationOutput segmentation;
    segmentation.numChunks = 2;
    segmentation.numSpeakers = 3;
    std::vector<TimedEmbedding> timed(5);
    const int places[5][2] = {{0, 0}, {0, 2}, {1, 3}, {2, 0}, {1, 1}};
    for (int i = 0; i < 5; ++i) {
        timed[i].chunkIndex = places[i][0];
        timed[i].speakerIndex = places[i][1];
    }
    // Entry 2 names speaker 3 of 3, entry 3 names chunk 2 of 2, and entry 4 carries assignment 5
    // with two speakers, so those three leave no mark.
    EXPECT_EQ(chunkSpeakerAssignments(segmentation, timed, {1, 0, 1, 1, 5}, 2),
              (std::vector<std::vector<int>>{{1, -2, 0}, {-2, -2, -2}}));
}

}  // namespace
}  // namespace velomir
