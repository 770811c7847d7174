// The avx512 road's kernels (PanelRoads.hpp): the float panels on zmm fused multiply-adds (and a
// convolution's windows read in place by them), the 8-bit panels' pairs by vpmaddwd and vpaddd on
// zmm and their quads of bytes by vpmaddwd of them widened (WidePanelKernel.hpp), their results
// scaled from those sums in zmm, and the quantizing of their activations (to 16 bits or to bytes)
// 16 values at a time.
// GCC 12 takes the undefined start of some AVX-512 intrinsics (_mm512_cvtps_epi32,
// _mm512_cvtepi32_pd, _mm512_castsi512_si256, ...) for an uninitialized value, for certain where
// the byte kernel inlines them; it is overwritten in every lane.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include "Platform/CoreML/MLProgram/Panels/PanelKernel.hpp"
#include "Platform/Accelerate/InstructionRegion.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
QUENDRA_ROAD_BEGIN("avx512f,avx512bw,avx512vl,fma,f16c")
#include "Platform/CoreML/MLProgram/Panels/WidePanelKernel.hpp"

namespace coreml::mlprogram::QUENDRA_ROADS {
namespace {

void multiplyHalvesOnAvx512(const HalfPanels& weight, std::size_t firstRow, std::size_t weightRows, const PanelActivations& activations,
                            std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results) {
    widekernel::multiplyPanels<widekernel::WideHalves>(weight.panel(0), weight.depth(), firstRow, weightRows, activations, vectors, out,
                                                       outStride, results);
}

void multiplyFloatsOnAvx512(const float* panels, std::size_t depth, std::size_t width, const PanelActivations& activations,
                            std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results) {
    widekernel::multiplyPanels<widekernel::WideFloats>(panels, depth, 0, width, activations, vectors, out, outStride, results);
}

void multiplyWindowsOnAvx512(const FloatWindows& windows, std::size_t depth, std::size_t width, const PanelActivations& activations,
                             std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results) {
    widekernel::multiplyWindows(windows, depth, width, activations, vectors, out, outStride, results);
}

void sumQuantizedGroupOnAvx512(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                               const std::int16_t* const* group, std::size_t groupVectors, double* groupSums, bool firstReading) {
    widekernel::sumQuantizedGroup<widekernel::MultiplyAddPairs>(weight, firstPanel, endPanel, group, groupVectors, groupSums,
                                                                firstReading);
}

void sumByteGroupOnAvx512(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                          const std::uint8_t* const* group, std::size_t groupVectors, double* groupSums, bool firstReading) {
    widekernel::sumByteGroup<widekernel::MultiplyAddQuads>(weight, firstPanel, endPanel, group, groupVectors, groupSums, firstReading);
}

void byteGroupResultsOnAvx512(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                              const std::uint8_t* const* group, std::size_t groupVectors, const ByteGroupScaling& scaling,
                              bool firstReading) {
    widekernel::byteGroupResults<widekernel::MultiplyAddQuads>(weight, firstPanel, endPanel, group, groupVectors, scaling, firstReading);
}

// _mm512_cvtps_epi32 and _mm512_cvtepi32_epi16; over SIMD Everywhere, which lacks them, from
// their 256-bit halves.
[[gnu::always_inline]] inline __m512i nearestIntegers(__m512 values) {
#if defined(QUENDRA_EMULATED_ROADS)
    const __m256i low = _mm256_cvtps_epi32(_mm512_castps512_ps256(values));
    const __m256i high = _mm256_cvtps_epi32(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(values), 1)));
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
#else
    return _mm512_cvtps_epi32(values);
#endif
}
[[gnu::always_inline]] inline __m256i narrowedTo16Bits(__m512i values) {
#if defined(QUENDRA_EMULATED_ROADS)
    const __m256i packed = _mm256_packs_epi32(_mm512_castsi512_si256(values), _mm512_extracti64x4_epi64(values, 1));
    return _mm256_permute4x64_epi64(packed, 0xd8);
#else
    return _mm512_cvtepi32_epi16(values);
#endif
}

// PanelRoads.hpp's LargestMagnitude, 16 values at a time; the last ones (fewer than 16) on the
// 256-bit road.
float largestMagnitudeOnAvx512(const float* a, std::size_t count, bool& finite) {
    const __m512 infinity = _mm512_set1_ps(INFINITY);
    __m512 largest = _mm512_setzero_ps();
    __mmask16 bounded = 0xffff;
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512 value = _mm512_abs_ps(_mm512_loadu_ps(a + i));
        largest = _mm512_max_ps(largest, value);
        bounded &= _mm512_cmp_ps_mask(value, infinity, _CMP_LT_OQ);
    }
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, largest);
    float best = 0;
    for (const float lane : lanes) best = lane > best ? lane : best;
    bool restFinite = true;
    const float rest = i < count ? roads::largestMagnitudeOnAvx2(a + i, count - i, restFinite) : 0.0f;
    finite = bounded == 0xffff && restFinite;
    return rest > best ? rest : best;
}

// PanelRoads.hpp's QuantizedLevels, 16 values at a time (lane sums of at most 4096 / 16 levels);
// the last ones, and a vector whose inverse scale is no float, on the 256-bit road.
std::int64_t quantizedLevelsOnAvx512(const float* a, std::size_t count, double inverse, std::int16_t* q) {
    if (!(inverse <= FLT_MAX)) return roads::quantizedLevelsOnAvx2(a, count, inverse, q);
    const __m512 scale = _mm512_set1_ps(float(inverse));
    const __m512i top = _mm512_set1_epi32(32767), bottom = _mm512_set1_epi32(-32767);
    std::int64_t sum = 0;
    std::size_t i = 0;
    for (std::size_t chunk = 0; i + 16 <= count; chunk = i) {
        __m512i sums = _mm512_setzero_si512();
        for (; i + 16 <= count && i < chunk + 4096; i += 16) {
            const __m512i levels =
                _mm512_max_epi32(bottom, _mm512_min_epi32(top, nearestIntegers(_mm512_mul_ps(_mm512_loadu_ps(a + i), scale))));
            sums = _mm512_add_epi32(sums, levels);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + i), narrowedTo16Bits(levels));
        }
        alignas(64) std::int32_t lanes[16];
        _mm512_store_si512(lanes, sums);
        for (const std::int32_t lane : lanes) sum += lane;
    }
    if (i < count) sum += roads::quantizedLevelsOnAvx2(a + i, count - i, inverse, q + i);
    return sum;
}

// 16 levels of at most 255 narrowed to bytes in order, from their 256-bit halves (vpmovdb, which
// SIMD Everywhere's build would need besides, does the same).
[[gnu::always_inline]] inline __m128i narrowedToBytes(__m512i values) {
    const __m256i words = _mm256_packs_epi32(_mm512_castsi512_si256(values), _mm512_extracti64x4_epi64(values, 1));
    const __m256i bytes = _mm256_packus_epi16(words, words);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0)));
}

// PanelRoads.hpp's ValueRange, 16 values at a time; the last ones on the 256-bit road.
void valueRangeOnAvx512(const float* a, std::size_t count, float& lowest, float& highest, bool& finite) {
    const __m512 infinity = _mm512_set1_ps(INFINITY);
    __m512 low = _mm512_setzero_ps(), high = _mm512_setzero_ps();
    __mmask16 bounded = 0xffff;
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512 value = _mm512_loadu_ps(a + i);
        low = _mm512_min_ps(low, value), high = _mm512_max_ps(high, value);
        bounded &= _mm512_cmp_ps_mask(_mm512_abs_ps(value), infinity, _CMP_LT_OQ);
    }
    alignas(64) float lows[16], highs[16];
    _mm512_store_ps(lows, low), _mm512_store_ps(highs, high);
    float least = 0, most = 0;
    for (std::size_t lane = 0; lane < 16; ++lane)
        least = lows[lane] < least ? lows[lane] : least, most = highs[lane] > most ? highs[lane] : most;
    float restLow = 0, restHigh = 0;
    bool restFinite = true;
    if (i < count) roads::valueRangeOnAvx2(a + i, count - i, restLow, restHigh, restFinite);
    lowest = restLow < least ? restLow : least, highest = restHigh > most ? restHigh : most;
    finite = bounded == 0xffff && restFinite;
}

// PanelRoads.hpp's ByteLevels, 16 values at a time (lane sums of at most 4096 / 16 bytes); the
// last ones, and a vector whose inverse scale is no float, on the 256-bit road.
std::int64_t byteLevelsOnAvx512(const float* a, std::size_t count, double inverse, std::int32_t zero, std::uint8_t* u) {
    if (!(inverse <= FLT_MAX)) return roads::byteLevelsOnAvx2(a, count, inverse, zero, u);
    const __m512 scale = _mm512_set1_ps(float(inverse));
    const __m512i shift = _mm512_set1_epi32(zero), top = _mm512_set1_epi32(255), bottom = _mm512_setzero_si512();
    std::int64_t sum = 0;
    std::size_t i = 0;
    for (std::size_t chunk = 0; i + 16 <= count; chunk = i) {
        __m512i sums = _mm512_setzero_si512();
        for (; i + 16 <= count && i < chunk + 4096; i += 16) {
            const __m512i levels = _mm512_max_epi32(
                bottom, _mm512_min_epi32(top, _mm512_add_epi32(nearestIntegers(_mm512_mul_ps(_mm512_loadu_ps(a + i), scale)), shift)));
            sums = _mm512_add_epi32(sums, levels);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i), narrowedToBytes(levels));
        }
        alignas(64) std::int32_t lanes[16];
        _mm512_store_si512(lanes, sums);
        for (const std::int32_t lane : lanes) sum += lane;
    }
    if (i < count) sum += roads::byteLevelsOnAvx2(a + i, count - i, inverse, zero, u + i);
    return sum;
}

}  // namespace
}  // namespace coreml::mlprogram::QUENDRA_ROADS
QUENDRA_ROAD_END

namespace coreml::mlprogram::QUENDRA_ROADS {

PanelRoadKernels avx512Kernels(const PanelRoadKernels& avx2) {
    PanelRoadKernels kernels = avx2;
    kernels.road = PanelRoad::avx512;
    kernels.multiplyHalves = multiplyHalvesOnAvx512;
    kernels.multiplyFloats = multiplyFloatsOnAvx512;
    kernels.multiplyWindows = multiplyWindowsOnAvx512;
    kernels.sumQuantizedGroup = sumQuantizedGroupOnAvx512;
    kernels.sumByteGroup = sumByteGroupOnAvx512;
    kernels.byteGroupResults = byteGroupResultsOnAvx512;
    kernels.largestMagnitude = largestMagnitudeOnAvx512;
    kernels.quantizedLevels = quantizedLevelsOnAvx512;
    kernels.valueRange = valueRangeOnAvx512;
    kernels.byteLevels = byteLevelsOnAvx512;
    return kernels;
}

}  // namespace coreml::mlprogram::QUENDRA_ROADS
#endif
