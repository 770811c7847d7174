/*
 * Turns pairs of uniform values into pairs of normal ones. The generator and the spare carry over
 * between calls, so the order of draws decides the values.
 */
#include "Velomir/TTS/Ostrel/OstrelNoiseSource.hpp"

#include <cmath>

namespace velomir {

namespace {

constexpr float twoPi = 6.2831855f;  // the float nearest 2π (0x40C90FDB)
constexpr float uniformStep = 0x1.0p-24f;

}  // namespace

OstrelNoiseSource::OstrelNoiseSource(std::uint64_t seed) : generator_(seed == 0 ? SplitMix64::increment : seed) {}

float OstrelNoiseSource::nextGaussian() {
    if (spare_) {
        const float value = *spare_;
        spare_.reset();
        return value;
    }
    // The + 1 keeps log away from zero: the smallest draw gives 2^-24 and a radius near 5.77, the
    // largest gives 1 and radius 0.
    const float u1 = static_cast<float>(generator_.nextTop24() + 1) * uniformStep;
    const float u2 = static_cast<float>(generator_.nextTop24() + 1) * uniformStep;
    const float radius = std::sqrt(-2.0f * std::log(u1));
    const float angle = u2 * twoPi;
    spare_ = radius * std::sin(angle);
    return radius * std::cos(angle);
}

}  // namespace velomir
