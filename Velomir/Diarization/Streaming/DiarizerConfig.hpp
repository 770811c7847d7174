#pragma once
// Settings of the streaming diarizer and the locations of its two model bundles.
#include <cstdint>
#include <filesystem>
#include <string>

namespace velomir {

struct DiarizerConfig {
    float clusteringThreshold = 0.7f;         // cosine distance; the speaker database matches at 1.2×
                                              // and refines at 0.8× this
    float minSpeechDuration = 1.0f;           // seconds: the shortest segment reported, and the
                                              // shortest speech that founds a speaker
    float minEmbeddingUpdateDuration = 2.0f;  // seconds, handed to the speaker database
    float minSilenceGap = 0.5f;               // carried, not read by the streaming diarizer
    std::int64_t numClusters = -1;            // carried, not read by the streaming diarizer
    float minActiveFramesCount = 10.0f;       // segmentation frames a speaker slot needs
    bool debugMode = false;                   // results also carry the database and the timings
    float chunkDuration = 10.0f;              // seconds, rounded to whole seconds (halves away from 0)
    float chunkOverlap = 0.0f;                // seconds, rounded the same way

    static DiarizerConfig defaults() { return {}; }

    // How a run at `sampleRate` cuts its samples: chunks of chunkSize samples every `step`
    // samples (a negative step cuts none). Throws DiarizerError::processingFailed, naming the
    // setting, for a sample rate below 1, a step of 0, a size outside the 64-bit range, or
    // chunks of no samples that a positive step would cut.
    struct Chunking {
        std::int64_t chunkSize;
        std::int64_t step;
        bool operator==(const Chunking&) const = default;
    };
    Chunking chunking(std::int64_t sampleRate) const;

    // DiarizerError::processingFailed naming the first setting out of range and its value: a
    // clustering threshold that is no positive finite number, durations, gaps and frame counts
    // that are no number or negative, a chunk duration or overlap that is no finite number.
    // The chunk geometry itself needs the sample rate: chunking() checks it.
    void validate() const;
    // Every setting as "name=value", comma-separated.
    std::string describe() const;

    bool operator==(const DiarizerConfig&) const = default;
};

struct ModelPaths {
    std::filesystem::path segmentationPath;
    std::filesystem::path embeddingPath;
    bool operator==(const ModelPaths&) const = default;
};

}  // namespace velomir
