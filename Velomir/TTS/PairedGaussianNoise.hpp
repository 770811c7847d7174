#pragma once
// The seeded Gaussian noise of the compact single-voice synthesizers: Box-Muller pairs in single
// precision over SplitMix64's top 24 bits. A pair takes two outputs a and b, u1 = (a + 1) / 2^24
// and u2 = (b + 1) / 2^24 in (0, 1], r = sqrt(-2 ln u1) and θ = u2 × the engine's angle factor
// (its single-precision 2π); it gives r cos θ, then r sin θ, kept as the spare until the next
// draw. A seed of 0 stands for the state 0x9E3779B97F4A7C15. The same seed and factor always give
// the same values.
#include "Velomir/Foundation/SplitMix64.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velomir {

class PairedGaussianNoise {
public:
    // The angle factors the engines use: 6.283185 (bits 0x40C90FDA, one unit in the last place
    // below 2π) and 6.2831855 (0x40C90FDB, the single-precision value nearest 2π).
    static constexpr float angleFactorBelowTwoPi = 6.283185f;
    static constexpr float angleFactorNearestTwoPi = 6.2831855f;

    PairedGaussianNoise(std::uint64_t seed, float angleFactor);

    float next();
    // `count` values in drawing order.
    std::vector<float> values(std::size_t count);

private:
    SplitMix64 generator_;
    float angleFactor_;
    std::optional<float> spare_;
};

}  // namespace velomir
