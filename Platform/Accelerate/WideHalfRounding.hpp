#pragma once
// 16 floats rounded to half precision in registers on AVX-512 F, for the sources of wide
// instructions that round as they go (included inside their QUENDRA_ROAD_BEGIN region, whose
// instructions these need): to half floats and back by the conversion instructions, to nearest
// with ties to even whatever the rounding mode, the results roundToHalfPrecision gives.
#include "Platform/Accelerate/InstructionRegion.hpp"
#if defined(QUENDRA_EMULATED_ROADS)
#include <simde/x86/f16c.h>
#endif

namespace accelerate::QUENDRA_ROADS {

// Each value to half precision and back (a NaN quieted, as the conversion quiets it).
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

// The same, a NaN kept as it is (the conversion would drop its payload's low bits).
[[gnu::always_inline]] inline __m512 roundedToHalf(__m512 values) {
    return _mm512_mask_blend_ps(_mm512_cmp_ps_mask(values, values, _CMP_ORD_Q), values, throughHalf(values));
}

}  // namespace accelerate::QUENDRA_ROADS
