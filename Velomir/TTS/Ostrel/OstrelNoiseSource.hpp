#pragma once
// The Ostrel synthesizer's seeded standard normal values, in 32-bit float: two SplitMix64
// outputs' top 24 bits as uniforms (top24 + 1) / 2^24 in (0, 1], then Box-Muller with 2π as the
// float 6.2831855; the cosine value is returned and the sine value kept as the next draw. A seed
// of 0 stands for SplitMix64's increment 0x9E3779B97F4A7C15, so both give the same values.
#include "Velomir/Foundation/SplitMix64.hpp"

#include <cstdint>
#include <optional>

namespace velomir {

class OstrelNoiseSource {
public:
    explicit OstrelNoiseSource(std::uint64_t seed);

    float nextGaussian();

private:
    SplitMix64 generator_;
    std::optional<float> spare_;
};

}  // namespace velomir
