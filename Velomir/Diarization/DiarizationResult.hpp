#pragma once
// The records that leave a diarizer: speaker turns, the speaker database, optional per-chunk
// embeddings and the time each stage took.
#include "Platform/Foundation/UUID.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

struct TimedSpeakerSegment {
    foundation::UUID id;  // a new random one per segment
    std::string speakerId;  // "S1", "S2", ...
    std::vector<float> embedding;
    float startTimeSeconds = 0;
    float endTimeSeconds = 0;
    float qualityScore = 0;

    float durationSeconds() const { return endTimeSeconds - startTimeSeconds; }
    bool operator==(const TimedSpeakerSegment&) const = default;
};

struct PipelineTimings {
    double modelCompilationSeconds = 0;
    double audioLoadingSeconds = 0;
    double segmentationSeconds = 0;
    double embeddingExtractionSeconds = 0;
    double speakerClusteringSeconds = 0;
    double postProcessingSeconds = 0;
    double totalInferenceSeconds = 0;
    double totalProcessingSeconds = 0;

    PipelineTimings() = default;
    // The six stage times; the two totals are their sums, added left to right: inference is
    // segmentation + embedding + clustering, processing all six.
    PipelineTimings(double modelCompilationSeconds, double audioLoadingSeconds, double segmentationSeconds,
                    double embeddingExtractionSeconds, double speakerClusteringSeconds,
                    double postProcessingSeconds);

    // The offline figures: post-processing is what the wall time leaves after the stages
    // (never below 0, since segmentation and embedding extraction overlap).
    static PipelineTimings offline(double modelCompilationSeconds, double audioLoadingSeconds,
                                   double segmentationSeconds, double embeddingExtractionSeconds,
                                   double speakerClusteringSeconds, double prepareWallSeconds,
                                   double clusteringHalfWallSeconds);

    // Stage name to share of the total, in percent; empty when the total is not above 0.
    std::map<std::string, double> stagePercentages() const;
    // The stage of the largest time; the earlier stage on ties.
    std::string bottleneckStage() const;

    // JSON with the field names as keys, in field order; reading takes all eight as they stand
    // (totals included) and throws nlohmann's error for a missing key.
    std::string toJSON() const;
    static PipelineTimings fromJSON(const std::string& text);
    bool operator==(const PipelineTimings&) const = default;
};

struct ChunkEmbedding {
    std::string speakerId;
    std::int64_t chunkIndex = 0;
    std::int64_t speakerIndex = 0;  // the speaker slot within the chunk
    double startTimeSeconds = 0;
    double endTimeSeconds = 0;
    std::vector<float> embedding256;
    std::vector<double> rho128;

    // JSON keyed by the field names, in field order; every key is required when reading
    // (nlohmann's error otherwise) and others are ignored.
    std::string toJSON() const;
    static ChunkEmbedding fromJSON(const std::string& text);
    bool operator==(const ChunkEmbedding&) const = default;
};

struct DiarizationResult {
    std::vector<TimedSpeakerSegment> segments;
    std::optional<std::map<std::string, std::vector<float>>> speakerDatabase;
    std::optional<std::vector<ChunkEmbedding>> chunkEmbeddings;
    std::optional<PipelineTimings> timings;
    bool operator==(const DiarizationResult&) const = default;
};

}  // namespace velomir
