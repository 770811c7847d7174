#include "Velomir/TTS/Pocket/SeededRNG.hpp"

#include <bit>

namespace velomir {

SeededRNG::SeededRNG(std::uint64_t seed) {
    for (std::uint64_t k = 1; k <= 4; ++k) {
        std::uint64_t z = seed + k * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        state[k - 1] = z ^ (z >> 31);
    }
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
