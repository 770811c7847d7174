// The streaming step of VadManager: hysteresis between a start and an end threshold, padding
// and a minimum silence, on top of the per-chunk model step.
#include "Velomir/VAD/VadManager.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {
namespace {

// Truncates toward zero, so a duration covering a fraction of a sample loses that fraction; 0.1 s
// gives 1600 samples.
std::int64_t toSamples(double seconds) {
    return static_cast<std::int64_t>(seconds * VadConstants::sampleRate);
}

VadStreamEvent makeEvent(VadStreamEvent::Kind kind, std::int64_t sampleIndex, bool returnSeconds,
                         int timeResolution) {
    VadStreamEvent event{kind, sampleIndex, std::nullopt};
    if (returnSeconds) {
        // Rounds to timeResolution decimals: sample 6592 is 0.412 s, which becomes 0.4 with one
        // decimal and 0.41 with two.
        const double scale = std::pow(10.0, timeResolution);
        event.time = std::round(static_cast<double>(sampleIndex) / VadConstants::sampleRate * scale) /
                     scale;
    }
    return event;
}

}  // namespace

VadStreamResult VadManager::processStreamingChunk(std::span<const float> chunk,
                                                  const VadStreamState& state,
                                                  const VadSegmentationConfig& config,
                                                  bool returnSeconds, int timeResolution) {
    // Validation comes before the model step, so bad settings throw before any inference is spent
    // on the chunk.
    config.validate();
    const VadResult chunkResult = processChunk(chunk, state.modelState);
    const auto chunkLength = static_cast<std::int64_t>(chunk.size());
    const std::int64_t end = state.processedSamples + chunkLength;

    const float on = config.startThreshold(config_.defaultThreshold);
    const float off = config.effectiveNegativeThreshold(on);
    const std::int64_t pad = toSamples(config.speechPadding);
    const std::int64_t minSilence = toSamples(config.minSilenceDuration);
    const float p = chunkResult.probability;

    // Works on a copy: the caller's state stays as it was, and a throw above leaves it usable for
    // a retry.
    VadStreamResult result{state, std::nullopt, p};
    VadStreamState& next = result.state;
    if (p >= on) {
        if (!next.triggered) {
            result.event = makeEvent(VadStreamEvent::Kind::speechStart,
                                     std::max<std::int64_t>(end - pad - chunkLength, 0),
                                     returnSeconds, timeResolution);
            next.triggered = true;
        }
        // A probability from off up to just below on enters neither branch, so a pending pause
        // survives it. NaN fails both comparisons and behaves the same.
        next.tempEndSample.reset();  // a pause that had begun is forgotten
    } else if (p < off && next.triggered) {
        if (!next.tempEndSample) next.tempEndSample = end;
        // Silence is measured from the end of the first silent chunk, so that chunk adds nothing
        // itself. With 12000 samples required and chunks of 4096, the end comes three chunks
        // later, at 12288; with 0 required it comes at once.
        if (end - *next.tempEndSample >= minSilence) {
            // The start of the first silent chunk, moved forward by the padding.
            result.event = makeEvent(
                VadStreamEvent::Kind::speechEnd,
                std::max<std::int64_t>(*next.tempEndSample + pad - chunkLength, 0), returnSeconds,
                timeResolution);
            next.triggered = false;
            next.tempEndSample.reset();
        }
    }
    // Model state and position advance on every chunk, whether or not it produced an event.
    next.modelState = chunkResult.outputState;
    next.processedSamples = end;
    return result;
}

}  // namespace velomir
