/*
 * Exercises the mixture clustering on synthetic speakers and on tiny inputs whose results can be
 * computed by hand. The larger tests draw three well separated groups of points, cluster them from
 * good and bad warm starts, and compare labels within and across groups, since the label numbers
 * themselves carry no meaning. The others call runVBx directly or build outputs by hand, to pin
 * down smoothing, stopping, fallbacks and the choice of the enforced count.
 */
#include "Velomir/Diarization/Offline/VBxClustering.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace velomir {
namespace {

// Gaussian draws from a fixed generator through Box-Muller, the same on every platform.
class Normal {
public:
    explicit Normal(std::uint64_t seed) : engine_(seed) {}
    double operator()() {
        // The shift leaves 53 random bits, which a double holds exactly. Adding 1 puts u1 in (0,
        // 1], so the logarithm never sees 0.
        const double u1 = (static_cast<double>(engine_() >> 11) + 1.0) * 0x1.0p-53;
        const double u2 = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
    }

private:
    std::mt19937_64 engine_;
};

constexpr int dimension = 128;
constexpr int pointsPerSpeaker = 20;

// Three speakers whose centres lie far apart relative to the unit within-speaker spread.
std::vector<std::vector<double>> threeSpeakers() {
    // A fresh generator with a fixed seed makes each call return the same points, ordered speaker
    // by speaker with 20 rows each.
    Normal normal(7);
    std::vector<std::vector<double>> centres(3, std::vector<double>(dimension));
    for (auto& centre : centres)
        for (double& value : centre) value = 3.0 * normal();
    // Centre values have a variance of 9. Two centres are thus typically about sqrt(2 * 9 * 128) =
    // 48 apart, against sqrt(2 * 128) = 16 for two points of one speaker.
    std::vector<std::vector<double>> points;
    for (const auto& centre : centres)
        for (int i = 0; i < pointsPerSpeaker; ++i) {
            std::vector<double> point(dimension);
            for (int d = 0; d < dimension; ++d) point[d] = centre[d] + normal();
            points.push_back(point);
        }
    return points;
}

// cluster takes nothing but psi from the transform, so a null first argument is enough here.
VBxClustering makeVBx(std::vector<double> psi, OfflineDiarizerConfig config = {}) {
    return VBxClustering(config, PLDATransform(nullptr, std::move(psi)));
}

TEST(VBxClustering, SeparatesThreeSpeakersFromAnOversplitWarmStart) {
    const auto points = threeSpeakers();
    // Five warm-start clusters: the first speaker split in two, and one cluster that mixes a
    // point of every speaker.
    std::vector<int> labels;
    for (int speaker = 0; speaker < 3; ++speaker)
        for (int i = 0; i < pointsPerSpeaker; ++i) {
            // Speaker 0 fills labels 0 and 1, speakers 1 and 2 get labels 2 and 3, and point 5 of
            // each speaker goes to the mixed label 4.
            int label = speaker == 0 ? (i < 10 ? 0 : 1) : speaker + 1;
            if (i == 5) label = 4;
            labels.push_back(label);
        }
    const auto output = makeVBx(std::vector<double>(dimension, 9.0)).cluster(points, labels);
    // The five columns of the warm start remain even though only three of them still win frames.
    EXPECT_EQ(output.numClusters, 5);
    EXPECT_EQ(output.assignedClusterCount(), 3);
    ASSERT_EQ(output.hardClusters.size(), 1u);
    const auto& hard = output.hardClusters[0];
    // Each point is compared with the first of its speaker, because which column ends up with a
    // speaker is not fixed.
    for (int speaker = 0; speaker < 3; ++speaker)
        for (int i = 0; i < pointsPerSpeaker; ++i)
            EXPECT_EQ(hard[speaker * pointsPerSpeaker + i], hard[speaker * pointsPerSpeaker])
                << "speaker " << speaker << " point " << i;
    EXPECT_NE(hard[0], hard[pointsPerSpeaker]);
    EXPECT_NE(hard[0], hard[2 * pointsPerSpeaker]);
    EXPECT_NE(hard[pointsPerSpeaker], hard[2 * pointsPerSpeaker]);
    EXPECT_FALSE(output.elbos.empty());
    EXPECT_LE(output.elbos.size(), 20u);
}

TEST(VBxClustering, SpeakerCountBoundsRegroupTheThreeSpeakers) {
    const auto points = threeSpeakers();
    const auto vbx = makeVBx(std::vector<double>(dimension, 9.0));
    // Each speaker's points must share one label, and the labels must come out as `count`.
    auto expectGroups = [&](const VBxOutput& output, int count, const char* what) {
        // A failed ASSERT leaves just this lambda; the test itself goes on.
        ASSERT_EQ(output.hardClusters.size(), 1u) << what;
        const auto& labels = output.hardClusters[0];
        // Collecting the labels of all points catches two speakers merged by mistake, which the
        // comparison within each speaker would not show.
        std::set<int> used;
        for (int speaker = 0; speaker < 3; ++speaker)
            for (int i = 0; i < pointsPerSpeaker; ++i) {
                EXPECT_EQ(labels[speaker * pointsPerSpeaker + i], labels[speaker * pointsPerSpeaker])
                    << what << ": speaker " << speaker << " point " << i;
                used.insert(labels[speaker * pointsPerSpeaker + i]);
            }
        EXPECT_EQ(static_cast<int>(used.size()), count) << what;
        EXPECT_EQ(output.numClusters, count) << what;
    };
    std::vector<int> bySpeaker;
    for (int speaker = 0; speaker < 3; ++speaker) bySpeaker.insert(bySpeaker.end(), pointsPerSpeaker, speaker);
    const auto three = vbx.cluster(points, bySpeaker);
    // Within the bounds nothing changes; at most two merges two speakers whole.
    EXPECT_EQ(vbx.enforceSpeakerCount(three, points, ResolvedSpeakerConstraints{3, 3, 3}), three);
    // Three speakers exceed the maximum of 2, so the target is the upper bound.
    const auto two = vbx.enforceSpeakerCount(three, points, ResolvedSpeakerConstraints{std::nullopt, 1, 2});
    EXPECT_TRUE(two.wasAdjusted);
    expectGroups(two, 2, "at most two");
    // A warm start that found one speaker is split back into the three with at least three.
    const auto one = vbx.cluster(points, std::vector<int>(points.size(), 0));
    // One speaker lies below the minimum of 3, so the target is the lower bound, not the 5 that
    // would also be allowed.
    const auto split = vbx.enforceSpeakerCount(one, points, ResolvedSpeakerConstraints{std::nullopt, 3, 5});
    EXPECT_EQ(split.originalClusterCount, 1);
    expectGroups(split, 3, "at least three");
}

TEST(VBxClustering, WarmStartSmoothingAndIterationLimits) {
    const std::vector<double> features = {1, 2, 3};  // T = 3, D = 1
    const std::vector<double> psi = {1};
    // Three rows of two columns: frames 0 and 1 start with speaker 0, frame 2 with speaker 1.
    const std::vector<double> oneHot = {1, 0, 1, 0, 0, 1};
    // Zero iterations expose the smoothed warm start itself. The scores 7 and 0 of frame 0 give
    // e^7 / (e^7 + 1).
    const auto smoothed = VBxClustering::runVBx({features, 3, 1, psi, oneHot, 2, 0, 1e-4, 0.07, 0.8, 7.0});
    EXPECT_NEAR(smoothed.gamma[0], std::exp(7.0) / (std::exp(7.0) + 1), 1e-12);
    EXPECT_NEAR(smoothed.gamma[0], 0.99909, 1e-5);
    EXPECT_TRUE(smoothed.elbos.empty());

    const auto once = VBxClustering::runVBx({features, 3, 1, psi, oneHot, 2, 1, 1e-4, 0.07, 0.8, 7.0});
    EXPECT_EQ(once.elbos.size(), 1u);
    // A tolerance no change can reach stops after the second iteration.
    const auto loose = VBxClustering::runVBx({features, 3, 1, psi, oneHot, 2, 20, 1e9, 0.07, 0.8, 7.0});
    EXPECT_EQ(loose.elbos.size(), 2u);

    // Labels are counted, not taken as column numbers: [0, 5] gives two columns.
    const auto output = makeVBx({1}).cluster({{1}, {2}}, {0, 5});
    // Label 5 is clamped into column 1, next to label 0 in column 0.
    EXPECT_EQ(output.numClusters, 2);
    // With one column the softmax and the weight are exactly 1, so exact comparison works here.
    const auto single = makeVBx({1}).cluster({{4}}, {0});
    EXPECT_EQ(single.gamma, (std::vector<std::vector<double>>{{1.0}}));
    EXPECT_EQ(single.pi, std::vector<double>{1.0});
    EXPECT_EQ(single.hardClusters, (std::vector<std::vector<int>>{{0}}));
}

TEST(VBxClustering, PsiOfTheWrongLengthFallsBackToIdentity) {
    const std::vector<std::vector<double>> features = {{1, 0}, {0, 1}, {1, 1}};
    const std::vector<int> labels = {0, 1, 0};
    // Three psi values do not fit two dimensions and are replaced by ones, hence the same output
    // as with {1, 1}.
    EXPECT_EQ(makeVBx({5, 5, 5}).cluster(features, labels), makeVBx({1, 1}).cluster(features, labels));
    EXPECT_EQ(makeVBx({1}).cluster({}, {}), VBxOutput{});
    // Vectors of length 0 give the same default output as no vectors at all.
    EXPECT_EQ(makeVBx({1}).cluster({{}, {}}, {0, 0}), VBxOutput{});
}

TEST(VBxClustering, SpeakerCountBoundsAreEnforcedWithKMeans) {
    // Gamma rows whose winners give the assigned count; pi entries above 1e-7 the active count.
    auto outputWith = [](int assigned, int active) {
        VBxOutput output;
        const int clusters = std::max(assigned, active);
        for (int t = 0; t < 8; ++t) {
            std::vector<double> row(clusters, 0.0);
            // Frames take turns among the assigned columns. Eight frames are enough for the
            // largest count used, 6, so each of those columns wins at least once.
            row[t % assigned] = 1.0;
            output.gamma.push_back(row);
        }
        output.pi.assign(clusters, 0.0);
        for (int s = 0; s < active; ++s) output.pi[s] = 1.0 / active;
        output.numClusters = clusters;
        return output;
    };
    std::vector<std::vector<double>> embeddings;
    // Steps of 0.7 radians end at 4.9, short of a full turn, so the eight points on the unit
    // circle are distinct and k-means can fill up to four clusters.
    for (int t = 0; t < 8; ++t) embeddings.push_back({std::cos(t * 0.7), std::sin(t * 0.7)});
    struct Row {
        int lo, hi, assigned, active;
        std::optional<int> original;  // absent: unchanged
        int target;
    };
    // In the second row 6 assigned exceed 4, so 6 is reported and 4 is the target. In the third, 3
    // assigned fit but 2 active do not, so 2 is reported and the target is 3. The fourth works the
    // same way with 1 active.
    const Row rows[] = {
        {2, 4, 3, 3, std::nullopt, 0}, {2, 4, 6, 3, 6, 4}, {3, 3, 3, 2, 2, 3},
        {3, 5, 4, 1, 1, 3},            {1, 1, 1, 1, std::nullopt, 0},
    };
    const auto vbx = makeVBx({1, 1});
    for (const auto& row : rows) {
        const auto input = outputWith(row.assigned, row.active);
        const auto result =
            vbx.enforceSpeakerCount(input, embeddings, ResolvedSpeakerConstraints{std::nullopt, row.lo, row.hi});
        if (!row.original) {
            EXPECT_EQ(result, input);
            continue;
        }
        EXPECT_TRUE(result.wasAdjusted);
        EXPECT_EQ(result.originalClusterCount, row.original);
        EXPECT_EQ(result.numClusters, row.target);
        EXPECT_EQ(result.centroids.size(), static_cast<std::size_t>(row.target));
        ASSERT_EQ(result.hardClusters.size(), 1u);
        EXPECT_EQ(std::set<int>(result.hardClusters[0].begin(), result.hardClusters[0].end()).size(),
                  static_cast<std::size_t>(row.target));
        // Enforcement changes the labels but hands the responsibilities through untouched.
        EXPECT_EQ(result.gamma, input.gamma);
    }
    // Without constraints even six clusters pass unchanged.
    EXPECT_EQ(vbx.enforceSpeakerCount(outputWith(6, 6), embeddings, std::nullopt), outputWith(6, 6));
}

}  // namespace
}  // namespace velomir
