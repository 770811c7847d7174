/*
 * Turns a padded window into normalized log-mel features and their valid length, both as Core ML
 * arrays. The spectrogram covers the whole window, but only frames backed by real samples enter
 * the statistics and the output.
 */
#include "Velomir/ASR/Streaming/Unified/UnifiedMelExtractor.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {
namespace {

// The spectrogram's defaults are this front end: 512-point DFT, hop 160, a symmetric Hann window
// of 400, pre-emphasis 0.97, ln(energy + 2^-24).
AudioMelSpectrogram::Configuration unifiedSpectrogram(int nMels) {
    // Only the band count is set; changing the spectrogram's defaults would change the encoder's
    // input.
    AudioMelSpectrogram::Configuration configuration;
    configuration.nMels = nMels;
    return configuration;
}

}  // namespace

// A window of 239360 samples gives 1496 + 1 = 1497 frames.
UnifiedMelExtractor::UnifiedMelExtractor(std::int64_t melFeatures, std::int64_t windowSamples)
    : mel_(std::make_unique<AudioMelSpectrogram>(unifiedSpectrogram(int(melFeatures)))),
      nMels_(int(melFeatures)),
      windowSamples_(windowSamples),
      totalFrames_(int(windowSamples / kHopLength + 1)) {}

UnifiedMelExtractor::Output UnifiedMelExtractor::compute(std::span<const float> samples,
                                                         std::int64_t validSampleCount) {
    const auto flat = mel_->computeFlat(samples, 0, AudioMelSpectrogram::PaddingMode::center, totalFrames_);
    const auto bins = std::size_t(nMels_), frames = std::size_t(totalFrames_);
    // Fewer than 160 real samples give 0 valid frames and all-zero features. A full window of
    // 239360 gives 1496, so its last frame stays zero too.
    const auto valid = std::size_t(std::clamp<std::int64_t>(validSampleCount / kHopLength, 0, totalFrames_));

    auto mel = coreml::MLMultiArray::make({1, nMels_, totalFrames_}, coreml::MLMultiArrayDataType::float32);
    float* out = mel->data<float>();
    std::fill(out, out + bins * frames, 0.0f);
    if (valid > 0 && flat.values.size() >= valid * bins) {
        // A single frame would otherwise divide by zero.
        const double divisor = valid > 1 ? double(valid - 1) : 1.0;
        for (std::size_t m = 0; m < bins; ++m) {
            double sum = 0;
            for (std::size_t t = 0; t < valid; ++t) sum += flat.values[t * bins + m];
            const double mean = sum / double(valid);
            double squares = 0;
            for (std::size_t t = 0; t < valid; ++t) {
                const double d = flat.values[t * bins + m] - mean;
                squares += d * d;
            }
            // The small addend keeps a constant band finite, at 0. For two frames of 1 and 3, the
            // mean is 2 and the spread about 1.414, giving roughly -0.707 and 0.707.
            const double spread = std::sqrt(squares / divisor) + 1e-5;
            // Also transposes: the spectrogram is stored frame by frame, the output band by band.
            for (std::size_t t = 0; t < valid; ++t)
                out[m * frames + t] = float((flat.values[t * bins + m] - mean) / spread);
        }
    }
    return {std::move(mel), int32Scalar(std::int32_t(valid))};
}

}  // namespace velomir
