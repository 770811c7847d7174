#pragma once
// Half floats: the compiler's _Float16 (IEEE 754 binary16) and planar conversions to and from
// 32-bit floats, rounding to nearest even. On x86 the conversions use the F16C instructions and
// the rounding in place AVX2's integer arithmetic when the processor has them, AVX-512's where
// it has that (WideHalfRounding.cpp); the same results as the portable loop, many times faster.
#include <cstddef>
#include <cstdint>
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
// Widening is exact, so the last values (fewer than eight) are widened as one block padded with
// zeros rather than by the scalar conversion, software calls on this compiler.
[[gnu::target("avx,f16c")]] inline void halfToFloatF16C(const Float16* in, float* out,
                                                        std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(out + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))));
    if (i == count) return;
    alignas(16) std::uint16_t tail[8] = {};
    alignas(32) float widened[8];
    std::memcpy(tail, in + i, (count - i) * sizeof(Float16));
    _mm256_store_ps(widened, _mm256_cvtph_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(tail))));
    std::memcpy(out + i, widened, (count - i) * sizeof(float));
}
// Rounding by integer arithmetic on the floats' bits, the same results as the conversion
// instructions at several times their speed (which some processors run slowly): a value in half
// precision's normal range keeps 10 bits of its fraction, rounded to nearest even by adding just
// under half the dropped part (and the kept part's last bit) before dropping it; a carry moves
// into the exponent as it should. Beyond the largest half float (65504, up to the tie at 65520)
// the result is infinity; below the smallest normal one (2⁻¹⁴) it is a multiple of 2⁻²⁴,
// rounded by the float addition of 0.5, whose unit in the last place is 2⁻²⁴. NaN keeps its bits.
// Written once for every width in the compiler's vector types (`Int32s` of int32 lanes, `Floats`
// of as many floats): a function of one instruction set that inlines it gets that set's
// instructions (AVX2's blends by a lane mask; AVX-512's by mask registers, WideHalfRounding.cpp).
template <typename Int32s, typename Floats>
[[gnu::always_inline]] inline void roundBitsToHalf(Int32s& bits) {
    const Int32s magnitude = bits & 0x7fffffff;
    const Int32s sign = bits & ~0x7fffffff;
    Int32s rounded = (magnitude + (0xfff + ((magnitude >> 13) & 1))) & ~0x1fff;
    rounded = rounded > 0x477fffff ? Int32s{} + 0x7f800000 : rounded;  // ≥ 65536: infinity
    const Floats tiny = ((Floats)magnitude + 0.5f) - 0.5f;
    rounded = magnitude < 0x38800000 ? (Int32s)tiny : rounded;  // below 2⁻¹⁴
    rounded |= sign;
    bits = magnitude > 0x7f800000 ? bits : rounded;  // NaN
}
using Int32x8 = std::int32_t __attribute__((vector_size(32)));
using Float32x8 = float __attribute__((vector_size(32)));
[[gnu::target("avx2")]] inline __m256i roundedToHalfBits(__m256i bits) {
    Int32x8 lanes = (Int32x8)bits;
    roundBitsToHalf<Int32x8, Float32x8>(lanes);
    return (__m256i)lanes;
}
// A block of eight is stored only when one of its values changes; the last values (fewer than
// eight) are rounded as one block padded with zeros, each stored only when it changes.
[[gnu::target("avx2")]] inline void roundToHalfAVX2(float* values, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + i));
        const __m256i rounded = roundedToHalfBits(bits);
        const __m256i same = _mm256_cmpeq_epi32(rounded, bits);
        if (_mm256_movemask_epi8(same) != -1) _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + i), rounded);
    }
    if (i == count) return;
    alignas(32) std::uint32_t tail[8] = {}, rounded[8];
    std::memcpy(tail, values + i, (count - i) * sizeof(float));
    _mm256_store_si256(reinterpret_cast<__m256i*>(rounded),
                       roundedToHalfBits(_mm256_load_si256(reinterpret_cast<const __m256i*>(tail))));
    for (std::size_t j = 0; j < count - i; ++j)
        if (rounded[j] != tail[j]) std::memcpy(values + i + j, rounded + j, sizeof(float));
}
inline bool hasAVX512() {
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}
inline bool hasAVX2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
inline bool hasF16C() {
    static const bool has = __builtin_cpu_supports("f16c") && __builtin_cpu_supports("avx");
    return has;
}
#endif

}  // namespace detail

#if defined(__x86_64__)
namespace roads {
// roundToHalfPrecision's rounding on AVX-512 F; only where the processor has it.
void roundToHalfOnAvx512(float* values, std::size_t count);
}  // namespace roads
#endif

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
#if defined(__x86_64__)
    if (detail::hasAVX512()) return roads::roundToHalfOnAvx512(values.data(), values.size());
#endif
    if (detail::hasAVX2()) return detail::roundToHalfAVX2(values.data(), values.size());
#endif
    detail::roundToHalf(values.data(), values.size());
}

}  // namespace accelerate
