/*
 * Each draw first adds the increment to the state and then mixes the new value, so both
 * conversions use up exactly one step of the sequence.
 */
#include "Velomir/Foundation/SplitMix64.hpp"

namespace velomir {

std::uint64_t SplitMix64::mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t SplitMix64::next() {
    state += increment;
    return mix(state);
}

double SplitMix64::nextUniform53() {
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

std::uint32_t SplitMix64::nextTop24() {
    return static_cast<std::uint32_t>(next() >> 40);
}

}  // namespace velomir
