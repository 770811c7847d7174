/*
 * Turns a seeded generator's uniform draws into Gaussian values, two at a time. next() hands out
 * one and stores the other, so values() and single calls continue the same sequence.
 */
#include "Velomir/TTS/PairedGaussianNoise.hpp"

#include <cmath>

namespace velomir {

PairedGaussianNoise::PairedGaussianNoise(std::uint64_t seed, float angleFactor)
    : generator_(seed == 0 ? SplitMix64::increment : seed), angleFactor_(angleFactor) {}

float PairedGaussianNoise::next() {
    if (spare_) {
        const float value = *spare_;
        spare_.reset();
        return value;
    }
    constexpr float unit = 0x1.0p-24f;
    // Adding 1 keeps log() away from 0: a draw of 0 gives 2^-24, and the largest draw gives
    // exactly 1, hence radius 0.
    const float u1 = static_cast<float>(generator_.nextTop24() + 1) * unit;
    const float u2 = static_cast<float>(generator_.nextTop24() + 1) * unit;
    const float radius = std::sqrt(-2.0f * std::log(u1));
    const float angle = u2 * angleFactor_;
    spare_ = radius * std::sin(angle);
    return radius * std::cos(angle);
}

std::vector<float> PairedGaussianNoise::values(std::size_t count) {
    std::vector<float> drawn(count);
    for (float& value : drawn) value = next();
    return drawn;
}

}  // namespace velomir
