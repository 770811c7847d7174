// Rounding to half precision in place on AVX-512 (HalfFloat.hpp's roundToHalfPrecision where the
// processor has AVX-512 F): the 256-bit rounding's integer arithmetic on the floats' bits, 16
// values at a time, its selections by mask registers; a block of 16 is stored only when one of
// its values changes, and the last values (fewer than 16) go to the 256-bit rounding. The same
// bits as the conversion instructions, NaN kept as it is.
// GCC 12 takes the undefined start of some AVX-512 intrinsics (_mm512_srli_epi32,
// _mm512_andnot_si512) for an uninitialized value; it is overwritten in every lane.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/Accelerate/InstructionRegion.hpp"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
QUENDRA_ROAD_BEGIN("avx512f")
namespace accelerate::QUENDRA_ROADS {
namespace {

// HalfFloat.hpp's roundedToHalfBits on 16 lanes.
[[gnu::always_inline]] inline __m512i roundedToHalfBits(__m512i bits) {
    const __m512i magnitudeBits = _mm512_set1_epi32(0x7fffffff), droppedBits = _mm512_set1_epi32(0x1fff);
    const __m512i underHalf = _mm512_set1_epi32(0xfff), lastKept = _mm512_set1_epi32(1);
    const __m512i infinity = _mm512_set1_epi32(0x7f800000), overflow = _mm512_set1_epi32(0x477fffff);  // < 65536
    const __m512i smallestNormal = _mm512_set1_epi32(0x38800000);                                     // 2⁻¹⁴
    const __m512 subnormalStep = _mm512_set1_ps(0.5f);
    const __m512i magnitude = _mm512_and_si512(bits, magnitudeBits);
    const __m512i sign = _mm512_andnot_si512(magnitudeBits, bits);
    const __m512i bias = _mm512_add_epi32(underHalf, _mm512_and_si512(_mm512_srli_epi32(magnitude, 13), lastKept));
    __m512i rounded = _mm512_andnot_si512(droppedBits, _mm512_add_epi32(magnitude, bias));
    rounded = _mm512_mask_mov_epi32(rounded, _mm512_cmpgt_epi32_mask(rounded, overflow), infinity);
    const __m512 tiny = _mm512_sub_ps(_mm512_add_ps(_mm512_castsi512_ps(magnitude), subnormalStep), subnormalStep);
    rounded = _mm512_mask_mov_epi32(rounded, _mm512_cmpgt_epi32_mask(smallestNormal, magnitude), _mm512_castps_si512(tiny));
    rounded = _mm512_or_si512(rounded, sign);
    return _mm512_mask_mov_epi32(rounded, _mm512_cmpgt_epi32_mask(magnitude, infinity), bits);  // NaN
}

}  // namespace

void roundToHalfOnAvx512(float* values, std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i bits = _mm512_loadu_si512(values + i);
        const __m512i rounded = roundedToHalfBits(bits);
        if (_mm512_cmpeq_epi32_mask(rounded, bits) != 0xffff) _mm512_storeu_si512(values + i, rounded);
    }
    if (i < count) detail::roundToHalfAVX2(values + i, count - i);
}

}  // namespace accelerate::QUENDRA_ROADS
QUENDRA_ROAD_END
#endif
