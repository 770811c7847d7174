#pragma once
// Half floats: the compiler's _Float16 (IEEE 754 binary16) and planar conversions to and from
// 32-bit floats, rounding to nearest even. Header-only; on x86 the loops use the F16C conversion
// instructions when the processor has them (same results as the portable loop, many times faster).
#include <cstddef>
#include <cstring>
#include <span>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace accelerate {

using Float16 = _Float16;

namespace detail {

inline void floatToHalf(const float* in, Float16* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<Float16>(in[i]);
}
inline void halfToFloat(const Float16* in, float* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]);
}

// Rounds each value to the nearest half float and back, storing only values that change (so
// storage that holds rounded values already is only read). NaN is left as it is.
inline void roundToHalf(float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const float rounded = static_cast<float>(static_cast<Float16>(values[i]));
        if (rounded != values[i] && rounded == rounded) values[i] = rounded;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Eight values at a time with the conversion instructions, the rest through the scalar loop.
[[gnu::target("avx,f16c")]] inline void floatToHalfF16C(const float* in, Float16* out,
                                                        std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i halves = _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), halves);
    }
    floatToHalf(in + i, out + i, count - i);
}
[[gnu::target("avx,f16c")]] inline void halfToFloatF16C(const Float16* in, float* out,
                                                        std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(out + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))));
    halfToFloat(in + i, out + i, count - i);
}
[[gnu::target("avx,f16c")]] inline void roundToHalfF16C(float* values, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 value = _mm256_loadu_ps(values + i);
        const __m256 rounded = _mm256_cvtph_ps(_mm256_cvtps_ph(value, _MM_FROUND_TO_NEAREST_INT));
        // Ordered and unequal: NaN lanes compare false and are never stored.
        const __m256 changed = _mm256_cmp_ps(rounded, value, _CMP_NEQ_OQ);
        if (_mm256_movemask_ps(changed)) _mm256_maskstore_ps(values + i, _mm256_castps_si256(changed), rounded);
    }
    roundToHalf(values + i, count - i);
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

// Rounds every value to half precision in place; values that need no rounding (and NaN) are not
// written, so memory that holds rounded values already is never stored to.
inline void roundToHalfPrecision(std::span<float> values) {
#if defined(__x86_64__) || defined(__i386__)
    if (detail::hasF16C()) return detail::roundToHalfF16C(values.data(), values.size());
#endif
    detail::roundToHalf(values.data(), values.size());
}

}  // namespace accelerate
