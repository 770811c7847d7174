/*
 * Runs recursive filters over a buffer, overwriting it sample by sample. The clean-up chain
 * removes rumble first, then optionally damps the highs with the shelf and the low-pass. Both ways
 * into the shelf share one routine and differ only in how the angular frequency was rounded.
 */
#include "Velomir/Foundation/Audio/AudioPostProcessor.hpp"

#include "Velomir/Foundation/Audio/SignalConstants.hpp"

#include <cmath>

namespace velomir::AudioPostProcessor {
namespace {

// RC = 1 / (2 pi cutoff), about 2 ms at 80 Hz; the cutoff must not be 0.
float timeConstant(float cutoff) { return 1 / (cutoff * kTwoPiSingle); }

// The shelf from its angular frequency, so that process() can pass its own rounded w0.
void highShelfAt(std::span<float> samples, float w0, float gainDB) {
    if (samples.size() < 3) return;
    // The square root of the shelf's linear gain: -6 dB gives 0.71, and the highs end up scaled by
    // its square, 0.5.
    const float A = std::pow(10.0f, gainDB / 40);
    const float s = std::sin(w0), c = std::cos(w0);
    const float k = (s / 1.414f) * (2 * std::sqrt(A));
    float b0 = A * ((A + 1) + (A - 1) * c + k);
    float b1 = (-2 * A) * ((A - 1) + (A + 1) * c);
    float b2 = A * ((A + 1) + (A - 1) * c - k);
    const float a0 = (A + 1) - (A - 1) * c + k;
    float a1 = 2 * ((A - 1) - (A + 1) * c);
    float a2 = (A + 1) - (A - 1) * c - k;
    b0 /= a0, b1 /= a0, b2 /= a0, a1 /= a0, a2 /= a0;
    float z1 = 0, z2 = 0;
    for (float& sample : samples) {
        const float in = sample;
        const float out = b0 * in + z1;
        // Must come before z2 is overwritten, as it needs the value from the previous sample.
        z1 = z2 + (b1 * in - a1 * out);
        z2 = b2 * in - a2 * out;
        sample = out;
    }
}

}  // namespace

void highPass(std::span<float> samples, float sampleRate, float cutoff) {
    if (samples.size() < 2) return;
    const float rc = timeConstant(cutoff), dt = 1 / sampleRate;
    const float alpha = rc / (dt + rc);
    // The input is kept apart because the loop replaces it with output. The output history starts
    // at 0, so a constant signal gives 0 from the second sample on.
    float previousInput = samples[0], previousOutput = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const float y = alpha * ((previousOutput + samples[i]) - previousInput);
        previousInput = samples[i];
        samples[i] = y;
        previousOutput = y;
    }
}

void lowPass(std::span<float> samples, float sampleRate, float cutoff) {
    if (samples.size() < 2) return;
    const float rc = timeConstant(cutoff), dt = 1 / sampleRate;
    const float alpha = dt / (dt + rc);
    // Starting from the first sample instead of 0 lets a constant signal pass without a fade-in.
    float previousOutput = samples[0];
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const float y = (1 - alpha) * previousOutput + alpha * samples[i];
        samples[i] = y;
        previousOutput = y;
    }
}

void highShelf(std::span<float> samples, float sampleRate, float frequency, float gainDB) {
    highShelfAt(samples, (frequency * kTwoPiSingle) / sampleRate, gainDB);
}

void process(std::span<float> samples, float sampleRate, float shelfGainDB, bool lowPassEnabled) {
    highPass(samples, sampleRate, 80);
    // 6000 Hz x 6.283185 rounded to single precision.
    if (shelfGainDB < 0) highShelfAt(samples, 37699.109375f / sampleRate, shelfGainDB);
    if (lowPassEnabled) lowPass(samples, sampleRate, 10000);
}

}  // namespace velomir::AudioPostProcessor
