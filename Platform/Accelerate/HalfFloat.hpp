#pragma once
// Half floats: the compiler's _Float16 (IEEE 754 binary16) and planar conversions to and from
// 32-bit floats, rounding to nearest even. Header-only so the loops inline and vectorize where
// the target has conversion instructions.
#include <cstddef>
#include <span>

namespace accelerate {

using Float16 = _Float16;

// Converts source[i] into destination[i] for every i of the shorter span.
inline void convertFloatToHalf(std::span<const float> source, std::span<Float16> destination) {
    const std::size_t count = source.size() < destination.size() ? source.size() : destination.size();
    const float* in = source.data();
    Float16* out = destination.data();
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<Float16>(in[i]);
}

inline void convertHalfToFloat(std::span<const Float16> source, std::span<float> destination) {
    const std::size_t count = source.size() < destination.size() ? source.size() : destination.size();
    const Float16* in = source.data();
    float* out = destination.data();
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]);
}

}  // namespace accelerate
