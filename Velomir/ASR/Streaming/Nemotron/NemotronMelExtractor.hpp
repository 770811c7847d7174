#pragma once
// Log-mel features of one block of 16 kHz samples in the layout a Nemotron encoder takes:
// [1, mel bins, frames] of 32-bit floats, bin-major. The spectrogram: a symmetric Hann window of
// 400 samples centred in a 512-point DFT, a hop of 160, centre padding with zeros, pre-emphasis
// 0.97 from a zero before the first sample, a Slaney mel bank from 0 to 8000 Hz and
// ln(energy + 2^-24); no normalization, no dithering. N samples give (N + 112) / 160 + 1 frames,
// so a chunk of k mel frames gives k + 1; no samples give one frame of plain zeros.
//
// Each call stands alone (no carried pre-emphasis, no overlap). Copies share one spectrogram and
// its scratch buffers, so a copy is used by one caller at a time; extractors that run at once are
// constructed apart.
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"

#include <memory>
#include <span>

namespace velomir {

class NemotronMelExtractor {
public:
    explicit NemotronMelExtractor(int nMels);

    // Throws MLModelError when the array cannot be allocated.
    std::shared_ptr<coreml::MLMultiArray> melFeatures(std::span<const float> samples) const;

    int nMels() const noexcept { return nMels_; }
    // Samples per mel frame (10 ms), for callers that count frames.
    int hopLength() const noexcept { return hopLength_; }
    const std::shared_ptr<AudioMelSpectrogram>& mel() const noexcept { return mel_; }

private:
    std::shared_ptr<AudioMelSpectrogram> mel_;
    int nMels_;
    int hopLength_ = 160;
};

}  // namespace velomir
