#pragma once
// Half floats: the compiler's _Float16 (IEEE 754 binary16) and planar conversions to and from
// 32-bit floats, rounding to nearest even. Header-only; on x86 the loops use the F16C conversion
// instructions when the processor has them (same results as the portable loop, many times faster).
#include <cstddef>
#include <span>

namespace accelerate {

using Float16 = _Float16;

namespace detail {

inline void floatToHalf(const float* in, Float16* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<Float16>(in[i]);
}
inline void halfToFloat(const Float16* in, float* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx,f16c")]] inline void floatToHalfF16C(const float* in, Float16* out,
                                                        std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<Float16>(in[i]);
}
[[gnu::target("avx,f16c")]] inline void halfToFloatF16C(const Float16* in, float* out,
                                                        std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]);
}
inline bool hasF16C() {
    static const bool has = __builtin_cpu_supports("f16c") && __builtin_cpu_supports("avx");
    return has;
}
#endif

}  // namespace detail

// Converts source[i] into destination[i] for every i of the shorter span.
inline void convertFloatToHalf(std::span<const float> source, std::span<Float16> destination) {
    const std::size_t count =
        source.size() < destination.size() ? source.size() : destination.size();
#if defined(__x86_64__) || defined(__i386__)
    if (detail::hasF16C()) return detail::floatToHalfF16C(source.data(), destination.data(), count);
#endif
    detail::floatToHalf(source.data(), destination.data(), count);
}

inline void convertHalfToFloat(std::span<const Float16> source, std::span<float> destination) {
    const std::size_t count =
        source.size() < destination.size() ? source.size() : destination.size();
#if defined(__x86_64__) || defined(__i386__)
    if (detail::hasF16C()) return detail::halfToFloatF16C(source.data(), destination.data(), count);
#endif
    detail::halfToFloat(source.data(), destination.data(), count);
}

}  // namespace accelerate
