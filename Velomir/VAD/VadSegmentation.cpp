// The whole-buffer segmentation of VadManager: the model over the buffer, then the cutter.
#include "Velomir/VAD/VadManager.hpp"
#include "Velomir/VAD/VadSpeechRanges.hpp"

#include <algorithm>

namespace velomir {

std::vector<VadSegment> VadManager::segmentSpeech(std::span<const float> samples,
                                                  const VadSegmentationConfig& config) {
    config.validate();  // before the model runs over the whole buffer
    // The exact sample count goes along because the results only describe whole windows: 5000
    // samples give two results, yet a segment must stop at 5000 and not at 8192.
    return segments(processChunks(samples), static_cast<std::int64_t>(samples.size()), config);
}

std::vector<std::vector<float>> VadManager::segmentSpeechAudio(std::span<const float> samples,
                                                               const VadSegmentationConfig& config) {
    const auto count = static_cast<std::int64_t>(samples.size());
    std::vector<std::vector<float>> pieces;
    for (const auto& segment : segmentSpeech(samples, config)) {
        // Segments carry seconds, so the positions are converted back here. Clamping start to the
        // buffer and end to at least start keeps both iterators valid and in order.
        const auto start = std::clamp<std::int64_t>(segment.startSample(), 0, count);
        const auto end = std::clamp<std::int64_t>(segment.endSample(), start, count);
        pieces.emplace_back(samples.begin() + start, samples.begin() + end);
    }
    return pieces;
}

// Turns model results into segments without running the model: it takes the probabilities, lets
// speechRanges cut them in samples and converts the ranges to seconds.
std::vector<VadSegment> VadManager::segments(const std::vector<VadResult>& results,
                                             std::int64_t totalSamples,
                                             const VadSegmentationConfig& config) const {
    if (results.empty() || totalSamples < 1) return {};
    std::vector<float> probabilities;
    probabilities.reserve(results.size());
    for (const auto& result : results) probabilities.push_back(result.probability);

    // A configured end threshold replaces the manager's own start threshold: 0.2 with the default
    // offset of 0.15 starts speech at 0.35.
    const float on = config.startThreshold(config_.defaultThreshold);
    std::vector<VadSegment> segments;
    for (const auto& range :
         VadSegmentation::speechRanges(probabilities, totalSamples, config, on)) {
        const auto start = std::clamp<std::int64_t>(range.start, 0, totalSamples);
        const auto end = std::clamp<std::int64_t>(range.end, start, totalSamples);
        const double rate = VadConstants::sampleRate;
        segments.push_back({static_cast<double>(start) / rate, static_cast<double>(end) / rate});
    }
    return segments;
}

}  // namespace velomir
