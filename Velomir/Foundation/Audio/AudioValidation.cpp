#include "Velomir/Foundation/Audio/AudioValidation.hpp"

#include <cmath>

namespace velomir::AudioValidation {
namespace {

// Accumulated in double: a single-precision running sum stops growing by small squares once it
// is large, which would call ten minutes of quiet speech silent.
double sumOfSquares(std::span<const float> samples) {
    double sum = 0;
    for (float sample : samples) sum += double(sample) * double(sample);
    return sum;
}

}  // namespace

AudioValidationResult issues(std::span<const float> samples) {
    AudioValidationResult result;
    result.durationSeconds = float(samples.size()) / 16000;
    if (result.durationSeconds < 1) result.issues.push_back("Audio too short (minimum 1 second)");
    if (samples.empty()) result.issues.push_back("No audio data");
    if (rms(samples) < 0.01f) result.issues.push_back("Audio too quiet or silent");
    result.isValid = result.issues.empty();
    return result;
}

float rms(std::span<const float> samples) {
    if (samples.empty()) return 0;
    return float(std::sqrt(sumOfSquares(samples) / double(samples.size())));
}

bool hasAudibleEnergy(std::span<const float> samples) {
    if (samples.empty()) return false;
    for (float sample : samples)
        if (!std::isfinite(sample)) return false;
    return std::sqrt(sumOfSquares(samples)) > 0.1;
}

}  // namespace velomir::AudioValidation
