#pragma once
// The Unified encoder's input for one fixed-length window: log-mel features (a symmetric Hann
// window of 400 samples centred in a 512-point DFT, hop 160, centre padding, pre-emphasis 0.97
// from a zero before the first sample, 128 Slaney bands from 0 to 8000 Hz, ln(energy + 2^-24)),
// exactly windowSamples / 160 + 1 frames, each band normalized on its own over the valid frames
// (validSampleCount / 160 of them: mean 0, spread the sample standard deviation + 1e-5) and every
// frame past them 0. The encoder bundles have static shapes, so a short window is zero-padded by
// the caller and its real length passed alongside.
//
// The spectrogram keeps scratch buffers: one extractor serves one caller at a time.
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include <cstdint>
#include <memory>
#include <span>

namespace coreml {
class MLMultiArray;
}

namespace velomir {

class UnifiedMelExtractor {
public:
    struct Output {
        std::shared_ptr<coreml::MLMultiArray> mel;        // float32 [1, nMels, totalFrames], bin-major
        std::shared_ptr<coreml::MLMultiArray> melLength;  // int32 [1]: the valid frames
    };

    UnifiedMelExtractor(std::int64_t melFeatures, std::int64_t windowSamples);

    // `samples` is the whole window (real samples first, zeros after), `validSampleCount` how many
    // are real. Throws the allocation error of the arrays.
    Output compute(std::span<const float> samples, std::int64_t validSampleCount);

    int nMels() const noexcept { return nMels_; }
    int hopLength() const noexcept { return kHopLength; }
    std::int64_t windowSamples() const noexcept { return windowSamples_; }
    int totalFrames() const noexcept { return totalFrames_; }

private:
    static constexpr int kHopLength = 160;
    std::unique_ptr<AudioMelSpectrogram> mel_;
    int nMels_;
    std::int64_t windowSamples_;
    int totalFrames_;
};

}  // namespace velomir
