#pragma once
// The register-blocked kernels the panel kinds multiply on (HalfPanels, QuantizedPanels), for
// processors with AVX2, FMA and F16C (halfPanelKernelRuns()).
//
// The float kernel (the half-precision panels'): a group of up to kGroupVectors
// activation vectors by one panel (PanelPacking.hpp) in 2 · Vectors accumulators of 8 floats,
// the panel's elements widened to floats in registers as they are read by the panel kind's
// `Widen` (its `low` and `high` give rows 0-7 and 8-15 of the panel at one depth). Each sum is
// fused-multiply-added from zero in depth order whatever the group's size, so a result never
// depends on how its vectors were grouped. On a tile's first group, the one that reads the
// tile's panels from memory (every later group finds them in the second-level cache), the kernel
// also prefetches the panel kPanelPrefetchBytes ahead of where it reads: the fused multiply-adds
// run at the processor's peak on operands in cache (on this machine's cores, in the first-level
// cache, within 2-4 % of a loop of nothing but them), and the stalls of that first reading were
// what was left.
//
// The integer kernel (the 8-bit panels', their depths two by two side by side): a group of up to
// kGroupVectors vectors of 16-bit integers by one panel in 2 · Vectors accumulators of 8 int32,
// each pair of depths one vpmaddwd (the vector's pair broadcast, the panel's 16 bytes of 8 rows
// widened to 16 bits, vpmovsxbw) and one vpaddd: 1.35-1.5 times the multiply-adds a second of
// the float kernel's fused ones on this machine's cores. The int32 sums are exact and flushed, as
// doubles, at least every kPairsPerFlush pairs, before they could overflow (a pair of 16-bit
// values of at most 32767 by bytes of at most 128 in size is below 2^23); doubles hold the totals
// exactly (below 2^53), so a result is the same whatever the grouping, the tiling or the cores.
// Included by the panel kinds' own files only.
#include "Platform/CoreML/MLProgram/PanelPacking.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace coreml::mlprogram::panelkernel {

inline constexpr std::size_t kGroupVectors = 6;  // activation vectors multiplied by a panel at once
// A group's sums run over this much of the depth before they are added to the result, in both
// panel kinds (the summation order their results keep): its 24 KB of activations mostly stay in
// the first-level cache while a panel streams past. Against blocks of 384, which fit it whole,
// the encoder layer's products measured 3-12 % faster (fp16) and the int8 layer about 4 % (one
// thread, bench_conformer_onnxruntime).
inline constexpr std::size_t kDepthBlock = 1024;
// How far ahead of its reading a tile's first group prefetches a panel: 64 depths of a
// half-precision panel, 128 of an 8-bit one, some hundreds of cycles of fused multiply-adds.
inline constexpr std::size_t kPanelPrefetchBytes = 2048;
// Pairs of depths the integer kernel sums in int32 before it flushes them: 256 · 2 · 32767 · 128
// is below 2^31.
inline constexpr std::size_t kPairsPerFlush = 256;

}  // namespace coreml::mlprogram::panelkernel

#if defined(__x86_64__)
#include <immintrin.h>

#define PANEL_KERNEL [[gnu::target("avx2,fma,f16c")]]

namespace coreml::mlprogram::panelkernel {

// to[0..16) += low, high.
[[gnu::always_inline]] PANEL_KERNEL inline void addSixteen(float* to, __m256 low, __m256 high) {
    _mm256_storeu_ps(to, _mm256_add_ps(_mm256_loadu_ps(to), low));
    _mm256_storeu_ps(to + 8, _mm256_add_ps(_mm256_loadu_ps(to + 8), high));
}

// `Vectors` activation vectors (vector r's element p at vectors[r][p]) by one panel over
// `depth`: c[r · rowStep + lane] += the sums, for the vectors and the panel's 16 rows; with
// `Prefetch`, the panel prefetched kPanelPrefetchBytes ahead as it is read.
template <std::size_t Vectors, typename Widen, bool Prefetch, typename Element>
PANEL_KERNEL inline void multiplyGroupByPanel(std::size_t depth, const float* const* vectors, const Element* panel, float* c,
                                              std::size_t rowStep) {
    static_assert(Vectors >= 1 && Vectors <= kGroupVectors);
    __m256 low[Vectors], high[Vectors];
    const float* a[Vectors];
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Vectors; ++r) low[r] = high[r] = _mm256_setzero_ps(), a[r] = vectors[r];
    for (std::size_t at = 0; at < depth; ++at) {
        if constexpr (Prefetch) _mm_prefetch(reinterpret_cast<const char*>(panel) + kPanelPrefetchBytes, _MM_HINT_T0);
        const __m256 b0 = Widen::low(panel), b1 = Widen::high(panel);
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Vectors; ++r) {
            const __m256 value = _mm256_broadcast_ss(a[r] + at);
            low[r] = _mm256_fmadd_ps(value, b0, low[r]), high[r] = _mm256_fmadd_ps(value, b1, high[r]);
        }
        panel += kRowsPerPanel;
    }
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Vectors; ++r) addSixteen(c + r * rowStep, low[r], high[r]);
}

// multiplyGroupByPanel for a group of `count` vectors: a last group of fewer than 6 costs only
// its own vectors' work.
template <typename Widen, bool Prefetch, typename Element>
PANEL_KERNEL void multiplyGroupOfSize(std::size_t count, std::size_t depth, const float* const* vectors, const Element* panel,
                                      float* c, std::size_t rowStep) {
    switch (count) {
    case 6: return multiplyGroupByPanel<6, Widen, Prefetch>(depth, vectors, panel, c, rowStep);
    case 5: return multiplyGroupByPanel<5, Widen, Prefetch>(depth, vectors, panel, c, rowStep);
    case 4: return multiplyGroupByPanel<4, Widen, Prefetch>(depth, vectors, panel, c, rowStep);
    case 3: return multiplyGroupByPanel<3, Widen, Prefetch>(depth, vectors, panel, c, rowStep);
    case 2: return multiplyGroupByPanel<2, Widen, Prefetch>(depth, vectors, panel, c, rowStep);
    default: return multiplyGroupByPanel<1, Widen, Prefetch>(depth, vectors, panel, c, rowStep);
    }
}
// The same, prefetching the panel when this is its `firstReading` (the tile's first group).
template <typename Widen, typename Element>
PANEL_KERNEL void multiplyGroup(std::size_t count, std::size_t depth, const float* const* vectors, const Element* panel,
                                float* c, std::size_t rowStep, bool firstReading) {
    if (firstReading) multiplyGroupOfSize<Widen, true>(count, depth, vectors, panel, c, rowStep);
    else multiplyGroupOfSize<Widen, false>(count, depth, vectors, panel, c, rowStep);
}

// to[0..8) += the 8 int32 of `sums`, as doubles.
[[gnu::always_inline]] PANEL_KERNEL inline void addEightWidened(double* to, __m256i sums) {
    _mm256_storeu_pd(to, _mm256_add_pd(_mm256_loadu_pd(to), _mm256_cvtepi32_pd(_mm256_castsi256_si128(sums))));
    _mm256_storeu_pd(to + 4, _mm256_add_pd(_mm256_loadu_pd(to + 4), _mm256_cvtepi32_pd(_mm256_extracti128_si256(sums, 1))));
}

// `Vectors` vectors of 16-bit integers (vector r's depths 2i and 2i + 1 at vectors[r][2i],
// [2i + 1]) by one 8-bit panel of depths paired over `pairs` pairs: c[r · rowStep + lane] += the
// sums, for the vectors and the panel's 16 rows; with `Prefetch`, the panel prefetched
// kPanelPrefetchBytes ahead as it is read.
template <std::size_t Vectors, bool Prefetch>
PANEL_KERNEL inline void multiplyPairsByPanel(std::size_t pairs, const std::int16_t* const* vectors, const std::int8_t* panel,
                                              double* c, std::size_t rowStep) {
    static_assert(Vectors >= 1 && Vectors <= kGroupVectors);
    const std::int16_t* a[Vectors];
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Vectors; ++r) a[r] = vectors[r];
    for (std::size_t begin = 0; begin < pairs; begin += kPairsPerFlush) {
        const std::size_t end = std::min(pairs, begin + kPairsPerFlush);
        __m256i low[Vectors], high[Vectors];
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Vectors; ++r) low[r] = high[r] = _mm256_setzero_si256();
        for (std::size_t at = begin; at < end; ++at) {
            if constexpr (Prefetch) _mm_prefetch(reinterpret_cast<const char*>(panel) + kPanelPrefetchBytes, _MM_HINT_T0);
            const __m256i b0 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(panel)));
            const __m256i b1 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(panel + 16)));
#pragma GCC unroll 6
            for (std::size_t r = 0; r < Vectors; ++r) {
                std::int32_t pair;
                std::memcpy(&pair, a[r] + 2 * at, sizeof pair);
                const __m256i value = _mm256_set1_epi32(pair);
                low[r] = _mm256_add_epi32(low[r], _mm256_madd_epi16(value, b0));
                high[r] = _mm256_add_epi32(high[r], _mm256_madd_epi16(value, b1));
            }
            panel += 2 * kRowsPerPanel;
        }
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Vectors; ++r) addEightWidened(c + r * rowStep, low[r]), addEightWidened(c + r * rowStep + 8, high[r]);
    }
}

template <bool Prefetch>
PANEL_KERNEL void multiplyPairsOfSize(std::size_t count, std::size_t pairs, const std::int16_t* const* vectors,
                                      const std::int8_t* panel, double* c, std::size_t rowStep) {
    switch (count) {
    case 6: return multiplyPairsByPanel<6, Prefetch>(pairs, vectors, panel, c, rowStep);
    case 5: return multiplyPairsByPanel<5, Prefetch>(pairs, vectors, panel, c, rowStep);
    case 4: return multiplyPairsByPanel<4, Prefetch>(pairs, vectors, panel, c, rowStep);
    case 3: return multiplyPairsByPanel<3, Prefetch>(pairs, vectors, panel, c, rowStep);
    case 2: return multiplyPairsByPanel<2, Prefetch>(pairs, vectors, panel, c, rowStep);
    default: return multiplyPairsByPanel<1, Prefetch>(pairs, vectors, panel, c, rowStep);
    }
}
// multiplyPairsByPanel for a group of `count` vectors, prefetching the panel when this is its
// `firstReading` (the tile's first group).
PANEL_KERNEL inline void multiplyPairs(std::size_t count, std::size_t pairs, const std::int16_t* const* vectors, const std::int8_t* panel,
                          double* c, std::size_t rowStep, bool firstReading) {
    if (firstReading) multiplyPairsOfSize<true>(count, pairs, vectors, panel, c, rowStep);
    else multiplyPairsOfSize<false>(count, pairs, vectors, panel, c, rowStep);
}

}  // namespace coreml::mlprogram::panelkernel
#endif
