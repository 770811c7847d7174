#pragma once
// The register-blocked kernel both panel kinds multiply on (HalfPanels, QuantizedPanels), for
// processors with AVX2, FMA and F16C (halfPanelKernelRuns()): a group of up to kGroupVectors
// activation vectors by one panel (PanelPacking.hpp) in 2 · Vectors accumulators of 8 floats,
// the panel's elements widened to floats in registers as they are read by the panel kind's
// `Widen` (its `low` and `high` give rows 0-7 and 8-15 of the panel at one depth). Each sum is
// fused-multiply-added from zero in depth order whatever the group's size, so a result never
// depends on how its vectors were grouped. On a tile's first group, the one that reads the
// tile's panels from memory (every later group finds them in the second-level cache), the kernel
// also prefetches the panel kPanelPrefetchBytes ahead of where it reads: the fused multiply-adds
// run at the processor's peak on operands in cache (on this machine's cores, in the first-level
// cache, within 2-4 % of a loop of nothing but them), and the stalls of that first reading were
// what was left. Included by the panel kinds' own files only.
#include "Platform/CoreML/MLProgram/PanelPacking.hpp"

#include <cstddef>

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

}  // namespace coreml::mlprogram::panelkernel
#endif
