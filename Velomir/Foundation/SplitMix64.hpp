#pragma once
// SplitMix64, the random source the synthesizers' noise and token draws are built on: a 64-bit
// state advanced by the golden-ratio increment and an output mix (shifts 30, 27, 31; multipliers
// 0xBF58476D1CE4E5B9, 0x94D049BB133111EB), all arithmetic modulo 2^64, as published. A seed
// always gives the same sequence. Each engine keeps its own policy for turning outputs into
// uniform and normal values (its seed rules, its bits, its Box-Muller form) on top of this one
// generator; the common conversions are here.
#include <cstdint>
#include <limits>

namespace velomir {

struct SplitMix64 {
    using result_type = std::uint64_t;
    static constexpr std::uint64_t increment = 0x9E3779B97F4A7C15ull;

    explicit SplitMix64(std::uint64_t seed) : state(seed) {}

    // The output mix of one state value.
    static std::uint64_t mix(std::uint64_t z);

    // Advances the state by one increment and returns the mixed new state.
    std::uint64_t next();
    // The next output's top 53 bits times 2^-53: a double in [0, 1).
    double nextUniform53();
    // The next output's top 24 bits.
    std::uint32_t nextTop24();

    std::uint64_t operator()() { return next(); }
    static constexpr std::uint64_t min() { return 0; }
    static constexpr std::uint64_t max() { return std::numeric_limits<std::uint64_t>::max(); }

    std::uint64_t state;
    bool operator==(const SplitMix64&) const = default;
};

}  // namespace velomir
