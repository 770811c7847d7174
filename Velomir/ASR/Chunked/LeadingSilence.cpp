/*
 * Puts silence in front of audio, as a copy or while reading from a source, and takes the same
 * length off a result's times.
 */
#include "Velomir/ASR/Chunked/LeadingSilence.hpp"

#include <algorithm>

namespace velomir {

std::vector<float> afterSilence(const std::vector<float>& samples, std::int64_t silence) {
    std::vector<float> led(std::size_t(silence) + samples.size(), 0.0f);
    std::copy(samples.begin(), samples.end(), led.begin() + silence);
    return led;
}

void SilenceLedSource::copySamples(float* destination, int64_t offset, int64_t count) const {
    offset = std::max<int64_t>(offset, 0);
    count = std::min(count, sampleCount() - offset);
    if (count <= 0) return;
    // With a silence of 100, reading 100 samples from offset 60 writes 40 zeros, then 60 samples
    // from the source's position 0.
    const int64_t zeros = std::clamp<int64_t>(silence_ - offset, 0, count);
    std::fill(destination, destination + zeros, 0.0f);
    if (count > zeros) source_->copySamples(destination + zeros, offset + zeros - silence_, count - zeros);
}

ASRResult withoutLeadingSilence(ASRResult result, double seconds) {
    if (result.tokenTimings)
        for (auto& timing : *result.tokenTimings) {
            // A time inside the added silence becomes 0: 0.3 with 0.5 seconds of silence would
            // otherwise be -0.2.
            timing.startTime = std::max(0.0, timing.startTime - seconds);
            timing.endTime = std::max(0.0, timing.endTime - seconds);
        }
    result.duration = std::max(0.0, result.duration - seconds);
    return result;
}

}  // namespace velomir
