#pragma once
// The noise source of every Pocket voice path: the package's SplitMix64 seeding xoshiro256** 1.0, so a
// seed always gives the same sequence. Usable with the standard random distributions.
#include <array>
#include <cstdint>
#include <limits>

namespace velomir {

struct SeededRNG {
    using result_type = std::uint64_t;

    explicit SeededRNG(std::uint64_t seed);
    std::uint64_t next();

    std::uint64_t operator()() { return next(); }
    static constexpr std::uint64_t min() { return 0; }
    static constexpr std::uint64_t max() { return std::numeric_limits<std::uint64_t>::max(); }

    std::array<std::uint64_t, 4> state{};
    bool operator==(const SeededRNG&) const = default;
};

}  // namespace velomir
