#pragma once
// The records the offline diarizer's stages hand to each other.
#include <cstdint>
#include <optional>
#include <vector>

namespace velomir {

// The whole segmentation: per window, per frame, the class log-probabilities and the activity
// of each window-local speaker.
struct SegmentationOutput {
    std::vector<std::vector<std::vector<float>>> logProbs;
    std::vector<std::vector<std::vector<float>>> speakerWeights;
    int numChunks = 0;
    int numFrames = 0;
    int numSpeakers = 0;
    std::vector<double> chunkOffsets;  // seconds
    double frameDuration = 0;          // seconds
    bool operator==(const SegmentationOutput&) const = default;
};

// One window, streamed from segmentation to embedding extraction as soon as it is decoded.
struct SegmentationChunk {
    int chunkIndex = 0;
    double chunkOffsetSeconds = 0;
    double frameDuration = 0;
    std::vector<std::vector<float>> logProbs;        // frames × classes
    std::vector<std::vector<float>> speakerWeights;  // frames × local speakers
    bool operator==(const SegmentationChunk&) const = default;
};

// The embedding of one local speaker in one window.
struct TimedEmbedding {
    int chunkIndex = 0;
    int speakerIndex = 0;
    int startFrame = 0;
    int endFrame = 0;  // inclusive
    std::vector<float> frameWeights;
    double startTime = 0;
    double endTime = 0;
    std::vector<float> embedding256;
    std::vector<double> rho128;
    bool operator==(const TimedEmbedding&) const = default;
};

struct VBxOutput {
    std::vector<std::vector<double>> gamma;  // embeddings × clusters
    std::vector<double> pi;
    std::vector<std::vector<int>> hardClusters;
    std::vector<std::vector<double>> centroids;
    int numClusters = 0;
    std::vector<double> elbos;
    bool wasAdjusted = false;
    std::optional<int> originalClusterCount;

    // Clusters whose weight exceeds 1e-7; numClusters when there are no weights.
    int activeClusterCount() const;
    // Distinct winning clusters over the non-empty rows of gamma (lowest index on ties);
    // activeClusterCount when there is no such row.
    int assignedClusterCount() const;
    bool operator==(const VBxOutput&) const = default;
};

}  // namespace velomir
