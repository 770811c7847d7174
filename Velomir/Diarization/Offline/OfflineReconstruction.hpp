#pragma once
// Lays every window's local speakers, mapped to global speakers, onto one frame grid, lets the
// windows vote per frame, and turns the per-frame choice into cleaned speaker turns.
#include "Velomir/Diarization/DiarizationResult.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerConfig.hpp"
#include "Velomir/Diarization/Offline/OfflineStageRecords.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

class OfflineReconstruction {
public:
    // The embedding of a stretch of the recording (start and end in seconds), or nothing.
    using ReembedSpan = std::function<std::optional<std::vector<float>>(double, double)>;

    struct Accumulator {
        double start = 0;
        double end = 0;
        double scoreSum = 0;
        int frameCount = 0;
    };

    explicit OfflineReconstruction(OfflineDiarizerConfig config)
        : config_(std::move(config)), logger_("OfflineReconstruction") {}

    // `assignments[c][j]` is the global speaker of local speaker j in window c; any value
    // outside 0 ... K − 1 means unassigned. Sorted by start time. Never throws.
    std::vector<TimedSpeakerSegment> reconstruct(const SegmentationOutput& segmentation,
                                                 const std::vector<std::vector<int>>& assignments,
                                                 const std::vector<std::vector<double>>& centroids,
                                                 const ReembedSpan& reembedSpan = {}) const;

    // Each speaker's mean segment embedding; every segment weighs the same.
    static std::map<std::string, std::vector<float>> buildSpeakerDatabase(
        const std::vector<TimedSpeakerSegment>& segments);

private:
    OfflineDiarizerConfig config_;
    AppLogger logger_;
};

}  // namespace velomir
