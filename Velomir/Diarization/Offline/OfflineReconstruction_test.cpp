/*
 * Checks the reconstruction from hand-made segmentations whose turns can be worked out on paper.
 * Small helpers build one-window inputs and reduce the resulting segments to speaker, start and
 * end. The cases cover degenerate input, length filtering, overlapping windows, gap merging,
 * exclusive trimming, re-embedding of stretches without votes and the per-speaker mean.
 */
#include "Velomir/Diarization/Offline/OfflineReconstruction.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace velomir {
namespace {

// One window at offset 0 with `frames` frames of 0.1 s and the given per-frame weights.
SegmentationOutput oneWindow(std::vector<std::vector<float>> weights, int localSpeakers) {
    SegmentationOutput output;
    output.numChunks = 1;
    output.numFrames = static_cast<int>(weights.size());
    // Also caps how many speakers a frame may be given, so it should match the width of the weight
    // rows.
    output.numSpeakers = localSpeakers;
    output.chunkOffsets = {0.0};
    output.frameDuration = 0.1;
    output.speakerWeights = {std::move(weights)};
    return output;
}

// Equality compares the floats exactly. The gap test, whose times come from 0.05 s frames,
// compares the fields with a tolerance instead.
struct Turn {
    std::string speaker;
    float start, end;
    bool operator==(const Turn&) const = default;
};

std::vector<Turn> turns(const std::vector<TimedSpeakerSegment>& segments) {
    std::vector<Turn> out;
    for (const auto& s : segments) out.push_back({s.speakerId, s.startTimeSeconds, s.endTimeSeconds});
    return out;
}

// One local speaker at weight 1 for the first activeFrames rows and 0 after that; activeFrames
// must not exceed frames.
std::vector<std::vector<float>> active(int frames, int activeFrames) {
    std::vector<std::vector<float>> weights(frames, std::vector<float>{0.0f});
    for (int f = 0; f < activeFrames; ++f) weights[f][0] = 1.0f;
    return weights;
}

// Each case breaks one field of an otherwise valid segmentation, so each early exit is tested on
// its own.
TEST(OfflineReconstruction, DegenerateSegmentationsGiveNoTurns) {
    const OfflineReconstruction reconstruction({});
    auto noWindows = oneWindow(active(10, 10), 1);
    noWindows.numChunks = 0;
    auto noFrames = oneWindow(active(10, 10), 1);
    noFrames.numFrames = 0;
    auto noDuration = oneWindow(active(10, 10), 1);
    noDuration.frameDuration = 0;
    for (const auto& segmentation : {noWindows, noFrames, noDuration})
        EXPECT_TRUE(reconstruction.reconstruct(segmentation, {{0}}, {{1.0}}).empty());
}

// Ten frames of 0.1 s make a 1 s turn, which passes the default length limit; nine make 0.9 s,
// which does not.
TEST(OfflineReconstruction, OneSpeakerTurnAndTheLengthFilter) {
    const OfflineReconstruction reconstruction({});
    const auto full = reconstruction.reconstruct(oneWindow(active(10, 10), 1), {{0}}, {{0.5, 2.0}});
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(turns(full), (std::vector<Turn>{{"S1", 0.0f, 1.0f}}));
    EXPECT_EQ(full[0].qualityScore, 1.0f);
    // Both numbers are exact in float and double, so the conversion from the centroid can be
    // compared exactly.
    EXPECT_EQ(full[0].embedding, (std::vector<float>{0.5f, 2.0f}));
    EXPECT_TRUE(reconstruction.reconstruct(oneWindow(active(10, 9), 1), {{0}}, {{1.0}}).empty());
}

// In frames 10 to 19 both windows vote for S2: total weight 2 over coverage 2 gives one speaker,
// not two. From frame 20 on only the second window covers the grid, and its vote goes to S1.
TEST(OfflineReconstruction, VotesOfOverlappingWindowsAndSpeakerCounts) {
    // Two windows of 20 frames offset by 1 s; local speaker 0 of both is global speaker 1,
    // local speaker 1 of the second window is global speaker 0 in its last 10 frames.
    SegmentationOutput output;
    output.numChunks = 2;
    output.numFrames = 20;
    output.numSpeakers = 2;
    output.chunkOffsets = {0.0, 1.0};
    output.frameDuration = 0.1;
    std::vector<std::vector<float>> first(20, {1.0f, 0.0f});
    std::vector<std::vector<float>> second(20, {0.0f, 0.0f});
    for (int f = 0; f < 10; ++f) second[f][0] = 1.0f;
    for (int f = 10; f < 20; ++f) second[f][1] = 1.0f;
    output.speakerWeights = {first, second};
    auto config = OfflineDiarizerConfig::defaults();
    const OfflineReconstruction reconstruction(config);
    const auto segments = reconstruction.reconstruct(output, {{1, -2}, {1, 0}}, {{0.0, 1.0}, {1.0, 0.0}});
    EXPECT_EQ(turns(segments), (std::vector<Turn>{{"S2", 0.0f, 2.0f}, {"S1", 2.0f, 3.0f}}));
}

TEST(OfflineReconstruction, GapMergingAndExclusiveSegments) {
    // Turns are built from frames of 0.05 s; each row gives a speaker's active frame ranges.
    struct Row {
        // Outer index is the speaker, inner list its half-open frame ranges: {0, 100} covers
        // frames 0 to 99, or 0 s to 5 s.
        std::vector<std::vector<std::pair<int, int>>> speakerFrames;
        bool exclusive;
        std::vector<Turn> expected;
    };
    // In the second row the pause of S1 is as short as in the first, but the S2 turn starts
    // between the two parts, so they are no longer neighbours and stay separate.
    const Row rows[] = {
        {{{{0, 100}, {101, 160}}}, true, {{"S1", 0.0f, 8.0f}}},  // a 0.05 s gap is bridged
        {{{{0, 100}, {101, 160}}, {{80, 90}}}, false, {{"S1", 0.0f, 5.0f}, {"S2", 4.0f, 4.5f}, {"S1", 5.05f, 8.0f}}},
        {{{{0, 100}}, {{80, 180}}}, true, {{"S1", 0.0f, 5.0f}, {"S2", 5.0f, 9.0f}}},
        {{{{0, 100}}, {{80, 105}}}, true, {{"S1", 0.0f, 5.0f}}},  // 0.25 s left after trimming
        {{{{0, 100}}, {{80, 180}}}, false, {{"S1", 0.0f, 5.0f}, {"S2", 4.0f, 9.0f}}},
    };
    for (const auto& row : rows) {
        const int speakers = static_cast<int>(row.speakerFrames.size());
        // 200 frames of 0.05 s give a 10 s window, longer than any range in the table.
        std::vector<std::vector<float>> weights(200, std::vector<float>(speakers, 0.0f));
        std::vector<std::vector<double>> centroids;
        std::vector<int> assignment;
        for (int k = 0; k < speakers; ++k) {
            for (const auto& [from, to] : row.speakerFrames[k])
                for (int f = from; f < to; ++f) weights[f][k] = 1.0f;
            centroids.push_back({static_cast<double>(k)});
            assignment.push_back(k);
        }
        auto segmentation = oneWindow(weights, speakers);
        segmentation.frameDuration = 0.05;
        auto config = OfflineDiarizerConfig::defaults();
        config.exclusiveSegments() = row.exclusive;
        // Low enough to keep the 0.5 s turn of the second row, high enough to drop the 0.25 s
        // remainder of the fourth.
        config.minSegmentDurationSeconds() = 0.5;
        const auto segments = OfflineReconstruction(config).reconstruct(segmentation, {assignment}, centroids);
        const auto got = turns(segments);
        // Stops the test on a size mismatch, since the loop below indexes both lists.
        ASSERT_EQ(got.size(), row.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].speaker, row.expected[i].speaker);
            EXPECT_NEAR(got[i].start, row.expected[i].start, 1e-5);
            EXPECT_NEAR(got[i].end, row.expected[i].end, 1e-5);
        }
        // Matches the third row: S2 is cut from 4-9 s to 5-9 s and keeps 4/5 of its quality of 1.
        if (row.exclusive && got.size() == 2) {
            EXPECT_NEAR(segments[1].qualityScore, 0.8f, 1e-6);
        }
    }
}

TEST(OfflineReconstruction, ZeroVoteStretchesAreReembedded) {
    // A window whose only local speaker is unassigned for its first 10 frames: the speaker count
    // stays 1 there and the tie rule gives S1 until the callback names a better centroid.
    std::vector<std::vector<float>> weights(30, {1.0f});
    SegmentationOutput first = oneWindow(weights, 1);
    first.numChunks = 2;
    first.chunkOffsets = {0.0, 1.0};
    // The first window has 10 rows although numFrames is 20. Frames 0 to 9 are therefore covered
    // by the unassigned window alone, and frames 10 to 29 by the second window, which votes for
    // S2.
    first.speakerWeights = {std::vector<std::vector<float>>(10, {1.0f}),
                            std::vector<std::vector<float>>(20, {1.0f})};
    first.numFrames = 20;
    const std::vector<std::vector<int>> assignments = {{-2}, {1}};
    const std::vector<std::vector<double>> centroids = {{1, 0}, {0, 1}};
    auto config = OfflineDiarizerConfig::defaults();
    config.zeroVoteReembed.enabled = true;
    config.minSegmentDurationSeconds() = 0.5;
    std::vector<std::pair<double, double>> calls;
    const OfflineReconstruction reconstruction(config);
    // Builds a callback that records each requested span and returns a fixed answer. The log is
    // shared by reference, the answer copied into the callback.
    auto answer = [&](std::optional<std::vector<float>> embedding) {
        return [&calls, embedding](double start, double end) {
            calls.emplace_back(start, end);
            return embedding;
        };
    };
    // {0.1, 0.9} points closest to the second centroid, so the first second becomes S2 and runs on
    // into the voted part as one turn.
    EXPECT_EQ(turns(reconstruction.reconstruct(first, assignments, centroids, answer(std::vector<float>{0.1f, 0.9f}))),
              (std::vector<Turn>{{"S2", 0.0f, 3.0f}}));
    // Checked before the next reconstruction, which adds its own call to the same list.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0].first, 0.0, 1e-12);
    EXPECT_NEAR(calls[0].second, 1.0, 1e-12);
    // With no embedding the tie-break choice stands: S1 for the stretch without votes.
    EXPECT_EQ(turns(reconstruction.reconstruct(first, assignments, centroids, answer(std::nullopt))),
              (std::vector<Turn>{{"S1", 0.0f, 1.0f}, {"S2", 1.0f, 3.0f}}));
}

// S1 has two segments: {1, 3} + {3, 5} = {4, 8}, halved to {2, 4}. S2 has one and keeps its
// embedding.
TEST(OfflineReconstruction, SpeakerDatabaseIsTheMeanPerSpeaker) {
    std::vector<TimedSpeakerSegment> segments(3);
    segments[0] = {{}, "S1", {1, 3}, 0, 1, 1};
    segments[1] = {{}, "S2", {9, 9}, 1, 2, 1};
    segments[2] = {{}, "S1", {3, 5}, 2, 3, 1};
    const auto database = OfflineReconstruction::buildSpeakerDatabase(segments);
    EXPECT_EQ(database.at("S1"), (std::vector<float>{2, 4}));
    EXPECT_EQ(database.at("S2"), (std::vector<float>{9, 9}));
    EXPECT_TRUE(OfflineReconstruction::buildSpeakerDatabase({}).empty());
}

}  // namespace
}  // namespace velomir
