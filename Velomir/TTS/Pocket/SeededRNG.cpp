/*
 * Yields a repeatable stream of 64-bit numbers: SplitMix64 spreads the seed over four state words,
 * and each next() derives its result from s1 before advancing the state.
 */
#include "Velomir/TTS/Pocket/SeededRNG.hpp"

#include "Velomir/Foundation/SplitMix64.hpp"

#include <bit>

namespace velomir {

SeededRNG::SeededRNG(std::uint64_t seed) {
    SplitMix64 seeding(seed);
    for (auto& word : state) word = seeding.next();
}

std::uint64_t SeededRNG::next() {
    auto& [s0, s1, s2, s3] = state;
    const std::uint64_t result = std::rotl(s1 * 5, 7) * 9;
    const std::uint64_t t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = std::rotl(s3, 45);
    return result;
}

}  // namespace velomir
