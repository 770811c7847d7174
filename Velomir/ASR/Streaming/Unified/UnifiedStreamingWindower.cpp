/*
 * Decides from sample counts alone when a window is due and where it lies; no audio passes through
 * here. Every window handed out moves consumedSamples to its end, so a caller can repeat
 * nextWindow until it returns nothing.
 */
#include "Velomir/ASR/Streaming/Unified/UnifiedStreamingWindower.hpp"

namespace velomir {

std::optional<UnifiedStreamingWindower::Window> UnifiedStreamingWindower::nextWindow(std::int64_t availableSamples,
                                                                                     bool isFinal) {
    if (finalFlushEmitted) return std::nullopt;
    const auto need = config.chunkSamples() + (consumedSamples == 0 ? config.rightContextSamples() : 0);
    auto end = consumedSamples + need;
    if (availableSamples < end) {
        if (!isFinal) return std::nullopt;
        // The rest, or a window with no new samples that decodes the look-ahead of the last one.
        const bool rest = consumedSamples < availableSamples ||
                          (consumedSamples == availableSamples && availableSamples >= 1);
        if (!rest) return std::nullopt;
        end = availableSamples;
    }
    // A final call with more than a full step left gets an ordinary window with look-ahead; the
    // flush then comes from a later call.
    const bool last = isFinal && end >= availableSamples;
    if (last) finalFlushEmitted = true;
    const auto frame = config.frameSamples;
    auto start = end - config.windowSamples();
    if (start < 0) start = 0;
    // Rounds up, so the window never exceeds windowSamples: with 1280-sample frames, a start of
    // 1300 becomes 2560.
    start = (start + frame - 1) / frame * frame;
    consumedSamples = end;
    return Window{start, end, start / frame, last ? 0 : config.rightFrames};
}

void UnifiedStreamingWindower::reset() {
    consumedSamples = 0;
    decodedFrames = 0;
    finalFlushEmitted = false;
}

}  // namespace velomir
