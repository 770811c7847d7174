// Rounding to half precision in place on AVX-512 (HalfFloat.hpp's roundToHalfPrecision where the
// processor has AVX-512 F): 16 values at a time to half precision and back by the conversion
// instructions (to nearest, ties to even, whatever the rounding mode), about 1.6 times as fast
// as the integer arithmetic of the 256-bit rounding on 16 lanes; the last values (fewer than 16)
// in a padded block of their own. A block is stored only when one of its values changes (of the
// last values, only those that change), and NaN is kept as it is, where the conversion would
// quiet it and drop its payload's low bits.
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/Accelerate/InstructionRegion.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
QUENDRA_ROAD_BEGIN("avx512f")
#include "Platform/Accelerate/WideHalfRounding.hpp"

namespace accelerate::QUENDRA_ROADS {
namespace {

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
