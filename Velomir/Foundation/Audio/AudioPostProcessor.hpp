#pragma once
// In-place clean-up filters for synthesized speech: first-order high-pass and low-pass, and a
// biquad high shelf. Coefficients are single precision; filter state starts afresh every call.
#include <span>

namespace velomir::AudioPostProcessor {

// First-order RC high-pass; the first sample is left as it is.
void highPass(std::span<float> samples, float sampleRate, float cutoff);
// First-order RC low-pass; the first sample is left as it is.
void lowPass(std::span<float> samples, float sampleRate, float cutoff);
// Cookbook high shelf (shelf term sin(w0) / 1.414) in transposed direct form II.
void highShelf(std::span<float> samples, float sampleRate, float frequency, float gainDB);

// The synthesis clean-up chain: 80 Hz high-pass; a 6 kHz shelf cut when shelfGainDB is below 0;
// a 10 kHz low-pass when asked.
void process(std::span<float> samples, float sampleRate, float shelfGainDB, bool lowPassEnabled);

}  // namespace velomir::AudioPostProcessor
