// Rounding to half precision in place on AVX-512 (HalfFloat.hpp's roundToHalfPrecision where the
// processor has AVX-512 F): the 256-bit rounding's integer arithmetic on the floats' bits
// (roundBitsToHalf), 16 values at a time, its selections by mask registers; a block of 16 is
// stored only when one of its values changes, and the last values (fewer than 16) go to the
// 256-bit rounding. The same bits as the conversion instructions, NaN kept as it is.
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/Accelerate/InstructionRegion.hpp"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
QUENDRA_ROAD_BEGIN("avx512f")
namespace accelerate::QUENDRA_ROADS {
namespace {

using Int32x16 = std::int32_t __attribute__((vector_size(64)));
using Float32x16 = float __attribute__((vector_size(64)));

// HalfFloat.hpp's rounding on 16 lanes.
[[gnu::always_inline]] inline __m512i roundedToHalfBits(__m512i bits) {
    auto lanes = __builtin_bit_cast(Int32x16, bits);
    detail::roundBitsToHalf<Int32x16, Float32x16>(lanes);
    return __builtin_bit_cast(__m512i, lanes);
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
