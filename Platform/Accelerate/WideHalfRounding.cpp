// Rounding to half precision in place on AVX-512 (HalfFloat.hpp's roundToHalfPrecision where the
// processor has AVX-512 F): 16 values at a time to half precision and back by the conversion
// instructions (to nearest, ties to even, whatever the rounding mode), about 1.6 times as fast
// as the integer arithmetic of the 256-bit rounding on 16 lanes; the last values (fewer than 16)
// in a padded block of their own. A block is stored only when one of its values changes (of the
// last values, only those that change), and NaN is kept as it is, where the conversion would
// quiet it and drop its payload's low bits.
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/Accelerate/InstructionRegion.hpp"
#if defined(QUENDRA_EMULATED_ROADS)
#include <simde/x86/f16c.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
QUENDRA_ROAD_BEGIN("avx512f")
namespace accelerate::QUENDRA_ROADS {
namespace {

// Each value to half precision and back.
[[gnu::always_inline]] inline __m512 throughHalf(__m512 values) {
#if defined(QUENDRA_EMULATED_ROADS)
    // SIMD Everywhere converts 256 bits at a time.
    const auto half = [](__m256 eight) { return _mm256_cvtph_ps(_mm256_cvtps_ph(eight, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)); };
    const __m256 low = _mm512_castps512_ps256(values);
    const __m256 high = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(values), 1));
    return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(half(low))), _mm256_castps_pd(half(high)), 1));
#else
    // The zero-masked forms with every lane kept: the same instructions, and no undefined
    // operand for GCC 12 to warn of.
    constexpr __mmask16 all = 0xFFFF;
    return _mm512_maskz_cvtph_ps(all, _mm512_maskz_cvtps_ph(all, values, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
#endif
}

// 16 values rounded; the mask of those that change (NaN never does).
[[gnu::always_inline]] inline __mmask16 roundSixteen(const float* values, __m512& rounded) {
    const __m512 given = _mm512_loadu_ps(values);
    const __m512 converted = throughHalf(given);
    const __mmask16 numbers = _mm512_cmp_ps_mask(given, given, _CMP_ORD_Q);
    const __mmask16 same = _mm512_cmpeq_epi32_mask(_mm512_castps_si512(converted), _mm512_castps_si512(given));
    rounded = _mm512_mask_blend_ps(numbers, given, converted);
    return static_cast<__mmask16>(numbers & ~same);
}

}  // namespace

void roundToHalfOnAvx512(float* values, std::size_t count) {
    std::size_t i = 0;
    __m512 rounded;
    for (; i + 16 <= count; i += 16)
        if (roundSixteen(values + i, rounded)) _mm512_storeu_ps(values + i, rounded);
    if (i == count) return;
    // The last values in a block of their own, padded with zeros, each stored only when it changes.
    alignas(64) float tail[16] = {}, out[16];
    std::memcpy(tail, values + i, (count - i) * sizeof(float));
    const __mmask16 changed = roundSixteen(tail, rounded);
    _mm512_store_ps(out, rounded);
    for (std::size_t j = 0; j < count - i; ++j)
        if (changed >> j & 1) values[i + j] = out[j];
}

}  // namespace accelerate::QUENDRA_ROADS
QUENDRA_ROAD_END
#endif
