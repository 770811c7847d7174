#include "Platform/CoreML/MLProgram/Storage/CompactWeights.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <span>

namespace coreml::mlprogram {

namespace {

// Σ values[i] over `count` signed bytes. On x86-64 sixteen at a time: each byte flipped to its
// unsigned value plus 128 and the sixteen summed into two 64-bit halves by psadbw (SSE2).
std::int64_t sumOfBytes(const std::int8_t* values, std::size_t count) {
    std::int64_t total = 0;
    std::size_t i = 0;
#if defined(__x86_64__)
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80)), zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_xor_si128(bytes, flip), zero));
    }
    total = _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)) - 128 * std::int64_t(i);
#endif
    for (; i < count; ++i) total += values[i];
    return total;
}

}  // namespace

void QuantizedRows::sumRows() {
    sums.assign(rows, 0);
    for (std::size_t r = 0; r < rows; ++r) sums[r] = sumOfBytes(values + r * columns, columns);
}

void QuantizedRows::widen(std::size_t first, std::size_t count, float* out) const {
    float* const start = out;
    while (count > 0) {
        const std::size_t row = first / columns;
        const std::size_t run = std::min(count, (row + 1) * columns - first);
        // In double, as the loader has always computed them: exact for any float scale and offset.
        const double scale = scales[row], zero = zeros[row];
        for (std::size_t i = 0; i < run; ++i) out[i] = static_cast<float>(scale * (double(values[first + i]) - zero));
        first += run, out += run, count -= run;
    }
    if (halfPrecision) accelerate::roundToHalfPrecision({start, static_cast<std::size_t>(out - start)});
}

void PalettizedRows::widen(std::size_t first, std::size_t length, float* out) const {
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t index = first + i;
        const unsigned pick = bits == 8 ? indices[index] : packedElement(indices, indexBytes, index, bits);
        out[i] = tables[index / groupSize * entries + pick];
    }
}

}  // namespace coreml::mlprogram
