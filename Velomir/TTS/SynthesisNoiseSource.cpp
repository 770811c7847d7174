/*
 * Makes each normal value from its own pair of uniform draws, so gaussian(n) equals n calls of
 * nextGaussian and the two can be mixed freely.
 */
#include "Velomir/TTS/SynthesisNoiseSource.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velomir {

SynthesisNoiseSource::SynthesisNoiseSource(std::uint64_t seed) : generator_(seed == 0 ? zeroSeedState : seed) {}

float SynthesisNoiseSource::nextGaussian() {
    constexpr double smallest = std::numeric_limits<double>::min();
    // Separate statements fix which draw becomes u1; inside one expression the order would be
    // unspecified.
    const double u1 = std::max(generator_.nextUniform53(), smallest);
    const double u2 = std::max(generator_.nextUniform53(), smallest);
    return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2));
}

std::vector<float> SynthesisNoiseSource::gaussian(std::size_t count) {
    std::vector<float> values(count);
    for (float& value : values) value = nextGaussian();
    return values;
}

}  // namespace velomir
