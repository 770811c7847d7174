#pragma once
// The seeded Gaussian noise of the flow-matching and diffusion synthesizers: standard normal
// values from SplitMix64's 53-bit uniforms by the cosine half of the Box-Muller transform. A seed
// of 0 stands for the fixed state 0xDEADBEEFCAFEBABE; a uniform of 0 is raised to the smallest
// normal double before the logarithm. Every value takes exactly two draws, so the same seed
// always gives the same noise.
#include "Velomir/Foundation/SplitMix64.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velomir {

class SynthesisNoiseSource {
public:
    static constexpr std::uint64_t zeroSeedState = 0xDEADBEEFCAFEBABEull;

    explicit SynthesisNoiseSource(std::uint64_t seed);

    // sqrt(-2 ln max(u1, m)) cos(2π max(u2, m)) in double precision, rounded to float.
    float nextGaussian();
    // `count` values in drawing order.
    std::vector<float> gaussian(std::size_t count);

    std::uint64_t state() const noexcept { return generator_.state; }

private:
    SplitMix64 generator_;
};

}  // namespace velomir
