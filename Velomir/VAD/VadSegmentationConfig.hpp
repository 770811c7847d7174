#pragma once
// Thresholds and durations shared by the streaming speech events and the whole-buffer
// segmentation, and the speech segments the segmentation returns.
#include <cstdint>
#include <optional>
#include <string>

namespace velomir {

struct VadSegmentationConfig {
    double minSpeechDuration = 0.15;     // seconds; shorter segments are dropped
    double minSilenceDuration = 0.75;    // seconds of pause that end a segment
    double maxSpeechDuration = 14.0;     // seconds; longer segments are split; infinity: no limit
    double speechPadding = 0.1;          // seconds added before and after each segment
    float silenceThresholdForSplit = 0.3f;  // a pause this quiet is a preferred split point
    std::optional<float> negativeThreshold;  // end threshold; derived from the start when absent
    float negativeThresholdOffset = 0.15f;   // distance between start and end thresholds
    double minSilenceAtMaxSpeech = 0.098;    // seconds a pause must exceed to be a split point
    bool useMaxPossibleSilenceAtMaxSpeech = true;  // no quiet pause: longest (true) or latest

    static VadSegmentationConfig defaults() { return {}; }

    // Settings may come from a settings file or a command line, so out-of-range values are
    // refused with std::invalid_argument naming the field, rather than stopping the program.
    void validate() const;
    // Every setting as "name=value", comma-separated, numbers in the C locale.
    std::string describe() const;

    // The end threshold for a start threshold: the configured one, else start - offset but at
    // least 0.01.
    float effectiveNegativeThreshold(float startThreshold) const;
    // The start threshold: the detector's own when no end threshold is configured, else the
    // end threshold plus the offset, at most 1.
    float startThreshold(float detectorThreshold) const;

    bool operator==(const VadSegmentationConfig&) const = default;
};

struct VadSegment {
    double startTime = 0;  // seconds
    double endTime = 0;

    double duration() const { return endTime - startTime; }
    std::int64_t startSample(double sampleRate = 16000) const {
        return static_cast<std::int64_t>(startTime * sampleRate);
    }
    std::int64_t endSample(double sampleRate = 16000) const {
        return static_cast<std::int64_t>(endTime * sampleRate);
    }
    std::int64_t sampleCount(double sampleRate = 16000) const {
        return endSample(sampleRate) - startSample(sampleRate);
    }
    bool operator==(const VadSegment&) const = default;
};

}  // namespace velomir
