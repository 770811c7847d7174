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
// the float kernel's fused ones on this machine's cores. The avxVnni road runs the same loop with
// AVX-VNNI's vpdpwssd as its step (AvxVnniPanelRoad.cpp). The int32 sums are exact and flushed, as
// doubles, at least every kPairsPerFlush pairs, before they could overflow (a pair of 16-bit
// values of at most 32767 by bytes of at most 128 in size is below 2^23); doubles hold the totals
// exactly (below 2^53), so a result is the same whatever the grouping, the tiling or the cores.
// By 8-bit activations (panels of depths four together) the same loop sums each quad of depths by
// the road's step, AVX-VNNI's vpdpbusd or, without it, two vpmaddwd of the bytes widened, flushed
// to doubles every depth block (MultiplyAddQuads, sumByteGroup).
// Included by the panel kinds' own files only.
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLProgram/Panels/HalfPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelPacking.hpp"
#include "Platform/CoreML/MLProgram/Panels/QuantizedPanels.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace coreml::mlprogram::panelkernel {

inline constexpr std::size_t kGroupVectors = kPanelGroupVectors;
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

// A group's sums against a panel only partly inside the result's rows (`block`, vector r's 16 at
// block[r · 16]) added to the rows [from, to) of the panel's that lie inside it (the panel's
// first row `panelFirst`, the result's `firstRow`), in the results of vectors [firstVector,
// firstVector + groupVectors) of `out`: to each result's start when `startsHere`, else to what it
// holds; rounded to half precision when `round`.
inline void addPartOfPanel(const float* block, std::size_t groupVectors, std::size_t panelFirst, std::size_t from, std::size_t to,
                           std::size_t firstRow, float* out, std::size_t outStride, std::size_t firstVector, const PanelResults& results,
                           bool startsHere, bool round) {
    for (std::size_t r = 0; r < groupVectors; ++r) {
        float* row = out + (firstVector + r) * outStride;
        for (std::size_t w = from; w < to; ++w)
            row[w - firstRow] = (startsHere ? results.start(w - firstRow) : row[w - firstRow]) + block[r * kRowsPerPanel + (w - panelFirst)];
        if (round) accelerate::roundToHalfPrecision({row + (from - firstRow), to - from});
    }
}

}  // namespace coreml::mlprogram::panelkernel

#if defined(__x86_64__)
#include <immintrin.h>

#define PANEL_KERNEL [[gnu::target("avx2,fma,f16c")]]

namespace coreml::mlprogram::panelkernel {

// `values` rounded to half precision (accelerate::roundToHalfPrecision's results).
[[gnu::always_inline]] PANEL_KERNEL inline __m256 roundedToHalf(__m256 values) {
    return _mm256_castsi256_ps(accelerate::detail::roundedToHalfBits(_mm256_castps_si256(values)));
}

// to[0..8) = from[0..8) + sums, rounded to half precision when `Round`.
template <bool Round> [[gnu::always_inline]] PANEL_KERNEL inline void addEight(const float* from, float* to, __m256 sums) {
    const __m256 total = _mm256_add_ps(_mm256_loadu_ps(from), sums);
    _mm256_storeu_ps(to, Round ? roundedToHalf(total) : total);
}

// Where a group's sums against one panel go: vector r's 16 to c + r · rowStep, each added to the
// value at from + r · fromStep (c's own, one row for every vector with a fromStep of 0: a
// linear's bias, or kSixteenZeros).
struct GroupResults {
    float* c;
    std::size_t rowStep;
    const float* from;
    std::size_t fromStep;
};
alignas(32) inline constexpr float kSixteenZeros[kRowsPerPanel] = {};

// `Vectors` activation vectors (vector r's element p at vectors[r][p]) by one panel over
// `depth`: `out`'s vector r at its 16 rows gets the sums, rounded to half precision when `Round`;
// with `Prefetch`, the panel prefetched kPanelPrefetchBytes ahead as it is read.
template <std::size_t Vectors, typename Widen, bool Prefetch, bool Round, typename Element>
PANEL_KERNEL inline void multiplyGroupByPanel(std::size_t depth, const float* const* vectors, const Element* panel,
                                              const GroupResults& out) {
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
    for (std::size_t r = 0; r < Vectors; ++r) {
        const float* from = out.from + r * out.fromStep;
        float* to = out.c + r * out.rowStep;
        addEight<Round>(from, to, low[r]), addEight<Round>(from + 8, to + 8, high[r]);
    }
}

// multiplyGroupByPanel for a group of `count` vectors: a last group of fewer than 6 costs only
// its own vectors' work.
template <typename Widen, bool Prefetch, bool Round, typename Element>
PANEL_KERNEL void multiplyGroupOfSize(std::size_t count, std::size_t depth, const float* const* vectors, const Element* panel,
                                      const GroupResults& out) {
    switch (count) {
    case 6: return multiplyGroupByPanel<6, Widen, Prefetch, Round>(depth, vectors, panel, out);
    case 5: return multiplyGroupByPanel<5, Widen, Prefetch, Round>(depth, vectors, panel, out);
    case 4: return multiplyGroupByPanel<4, Widen, Prefetch, Round>(depth, vectors, panel, out);
    case 3: return multiplyGroupByPanel<3, Widen, Prefetch, Round>(depth, vectors, panel, out);
    case 2: return multiplyGroupByPanel<2, Widen, Prefetch, Round>(depth, vectors, panel, out);
    default: return multiplyGroupByPanel<1, Widen, Prefetch, Round>(depth, vectors, panel, out);
    }
}
// The same, prefetching the panel when this is its `firstReading` (the tile's first group), the
// results rounded to half precision as they are written when `round`.
template <typename Widen, typename Element>
PANEL_KERNEL void multiplyGroup(std::size_t count, std::size_t depth, const float* const* vectors, const Element* panel,
                                const GroupResults& out, bool firstReading, bool round) {
    if (firstReading) {
        if (round) multiplyGroupOfSize<Widen, true, true>(count, depth, vectors, panel, out);
        else multiplyGroupOfSize<Widen, true, false>(count, depth, vectors, panel, out);
    } else if (round) {
        multiplyGroupOfSize<Widen, false, true>(count, depth, vectors, panel, out);
    } else {
        multiplyGroupOfSize<Widen, false, false>(count, depth, vectors, panel, out);
    }
}

// A product on the float kernel: the activation vectors by the weight rows [firstRow, firstRow +
// weightRows) of `panels` (panel i's elements from panels + i · kRowsPerPanel · depth on, read
// by `Widen`), 6 vectors at a time read where they lie (the last group perhaps fewer), depth
// block by depth block, the first group of each block prefetching the panels it reads first; the
// first block's sums added to the results' start (`results`), the last block's rounded as they
// are added with its roundToHalf. A panel only partly inside the result is multiplied into a
// scratch block, whose part inside is added (and rounded).
template <typename Widen, typename Element>
PANEL_KERNEL void multiplyPanels(const Element* panels, std::size_t depth, std::size_t firstRow, std::size_t weightRows,
                                 const PanelActivations& activations, std::size_t vectors, float* out, std::size_t outStride,
                                 const PanelResults& results) {
    const std::size_t lastRow = firstRow + weightRows;
    const std::size_t firstPanel = firstRow / kRowsPerPanel, endPanel = panelCount(lastRow);
    for (std::size_t depthBegin = 0; depthBegin < depth; depthBegin += kDepthBlock) {
        const std::size_t blockDepth = std::min(kDepthBlock, depth - depthBegin);
        const bool round = results.roundToHalf && depthBegin + blockDepth == depth;
        const bool startsHere = depthBegin == 0 && !results.startsFromOut;
        for (std::size_t firstVector = 0; firstVector < vectors; firstVector += kGroupVectors) {
            const std::size_t groupVectors = std::min(kGroupVectors, vectors - firstVector);
            const bool firstReading = firstVector == 0;
            const float* group[kGroupVectors];
            for (std::size_t r = 0; r < groupVectors; ++r)
                group[r] = activations.base + (firstVector + r) * activations.stride + depthBegin;
            for (std::size_t panel = firstPanel; panel < endPanel; ++panel) {
                const Element* values = panels + (panel * depth + depthBegin) * kRowsPerPanel;
                const std::size_t panelFirst = panel * kRowsPerPanel;
                const std::size_t from = std::max(panelFirst, firstRow), to = std::min(panelFirst + kRowsPerPanel, lastRow);
                if (from == panelFirst && to == panelFirst + kRowsPerPanel) {
                    float* c = out + firstVector * outStride + (panelFirst - firstRow);
                    const GroupResults written = !startsHere        ? GroupResults{c, outStride, c, outStride}
                                                 : results.startRow ? GroupResults{c, outStride, results.startRow + (panelFirst - firstRow), 0}
                                                                    : GroupResults{c, outStride, kSixteenZeros, 0};
                    multiplyGroup<Widen>(groupVectors, blockDepth, group, values, written, firstReading, round);
                    continue;
                }
                float block[kGroupVectors * kRowsPerPanel] = {};
                multiplyGroup<Widen>(groupVectors, blockDepth, group, values, {block, kRowsPerPanel, block, kRowsPerPanel},
                                     firstReading, false);
                addPartOfPanel(block, groupVectors, panelFirst, from, to, firstRow, out, outStride, firstVector, results, startsHere, round);
            }
        }
    }
}

// to[0..8) += the 8 int32 of `sums`, as doubles.
[[gnu::always_inline]] PANEL_KERNEL inline void addEightWidened(double* to, __m256i sums) {
    _mm256_storeu_pd(to, _mm256_add_pd(_mm256_loadu_pd(to), _mm256_cvtepi32_pd(_mm256_castsi256_si128(sums))));
    _mm256_storeu_pd(to + 4, _mm256_add_pd(_mm256_loadu_pd(to + 4), _mm256_cvtepi32_pd(_mm256_extracti128_si256(sums, 1))));
}

// A full group's sums over `pairs` (at least 1, at most kPairsPerFlush) pairs of depths from
// vectors[r] and `panel` on: sums[r · 16 + lane] = vector r's against row `lane`. Written out
// (the loop a measurement of the machine's rate was timed on), so that the 12 accumulators, the
// panel's two halves, the broadcast pair and a product hold the 16 registers: given the
// intrinsics, the compiler computed every product of a pair before its sums and kept
// accumulators on the stack.
template <bool Prefetch>
[[gnu::always_inline]] PANEL_KERNEL inline void sumPairsOfSix(std::size_t pairs, const std::int16_t* const* vectors,
                                                              const std::int8_t* panel, std::int32_t* sums) {
#define QUENDRA_PAIR_OF_ONE(r, low, high)                                                                              \
    "vpbroadcastd (%[a" #r "],%[at],4), %%ymm14\n\t"                                                                  \
    "vpmaddwd %%ymm12, %%ymm14, %%ymm15\n\t"                                                                          \
    "vpaddd %%ymm15, %%ymm" #low ", %%ymm" #low "\n\t"                                                                 \
    "vpmaddwd %%ymm13, %%ymm14, %%ymm15\n\t"                                                                          \
    "vpaddd %%ymm15, %%ymm" #high ", %%ymm" #high "\n\t"
#define QUENDRA_PAIRS_OF_SIX                                                                                           \
    "vpxor %%xmm0, %%xmm0, %%xmm0\n\t"                                                                               \
    "vmovdqa %%ymm0, %%ymm1\n\t vmovdqa %%ymm0, %%ymm2\n\t vmovdqa %%ymm0, %%ymm3\n\t vmovdqa %%ymm0, %%ymm4\n\t"   \
    "vmovdqa %%ymm0, %%ymm5\n\t vmovdqa %%ymm0, %%ymm6\n\t vmovdqa %%ymm0, %%ymm7\n\t vmovdqa %%ymm0, %%ymm8\n\t"   \
    "vmovdqa %%ymm0, %%ymm9\n\t vmovdqa %%ymm0, %%ymm10\n\t vmovdqa %%ymm0, %%ymm11\n\t"                           \
    "1:\n\t"                                                                                                         \
    ".if %c[prefetch]\n\t prefetcht0 %c[ahead](%[panel])\n\t .endif\n\t"                                               \
    "vpmovsxbw (%[panel]), %%ymm12\n\t"                                                                               \
    "vpmovsxbw 16(%[panel]), %%ymm13\n\t"                                                                             \
    QUENDRA_PAIR_OF_ONE(0, 0, 1) QUENDRA_PAIR_OF_ONE(1, 2, 3) QUENDRA_PAIR_OF_ONE(2, 4, 5)                             \
    QUENDRA_PAIR_OF_ONE(3, 6, 7) QUENDRA_PAIR_OF_ONE(4, 8, 9) QUENDRA_PAIR_OF_ONE(5, 10, 11)                           \
    "add $32, %[panel]\n\t"                                                                                           \
    "inc %[at]\n\t"                                                                                                   \
    "cmp %[pairs], %[at]\n\t"                                                                                         \
    "jb 1b\n\t"                                                                                                       \
    "vmovdqu %%ymm0, (%[sums])\n\t vmovdqu %%ymm1, 32(%[sums])\n\t vmovdqu %%ymm2, 64(%[sums])\n\t"                 \
    "vmovdqu %%ymm3, 96(%[sums])\n\t vmovdqu %%ymm4, 128(%[sums])\n\t vmovdqu %%ymm5, 160(%[sums])\n\t"              \
    "vmovdqu %%ymm6, 192(%[sums])\n\t vmovdqu %%ymm7, 224(%[sums])\n\t vmovdqu %%ymm8, 256(%[sums])\n\t"             \
    "vmovdqu %%ymm9, 288(%[sums])\n\t vmovdqu %%ymm10, 320(%[sums])\n\t vmovdqu %%ymm11, 352(%[sums])\n\t"
    std::size_t at = 0;
    __asm__ volatile(QUENDRA_PAIRS_OF_SIX
                     : [panel] "+r"(panel), [at] "+r"(at)
                     : [prefetch] "i"(Prefetch ? 1 : 0), [ahead] "i"(kPanelPrefetchBytes), [pairs] "r"(pairs), [sums] "r"(sums),
                       [a0] "r"(vectors[0]), [a1] "r"(vectors[1]), [a2] "r"(vectors[2]), [a3] "r"(vectors[3]),
                       [a4] "r"(vectors[4]), [a5] "r"(vectors[5])
                     : "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
                       "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
#undef QUENDRA_PAIRS_OF_SIX
#undef QUENDRA_PAIR_OF_ONE
}

// A pair of depths' products added to eight rows' int32 sums: vpmaddwd, then vpaddd. The avx2
// road's step of the loop below; the avxVnni road's is one vpdpwssd (AvxVnniPanelRoad.cpp).
struct MultiplyAddPairs {
    [[gnu::always_inline]] PANEL_KERNEL static __m256i step(__m256i sums, __m256i pair, __m256i rows) {
        return _mm256_add_epi32(sums, _mm256_madd_epi16(pair, rows));
    }
};

// `Vectors` vectors of 16-bit integers (vector r's depths 2i and 2i + 1 at vectors[r][2i],
// [2i + 1]) by one 8-bit panel of depths paired over `pairs` pairs, each pair added by the road's
// `Step`: c[r · rowStep + lane] += the sums, for the vectors and the panel's 16 rows; with
// `Prefetch`, the panel prefetched kPanelPrefetchBytes ahead as it is read. The avx2 road's full
// group runs the loop written out above.
template <typename Step, std::size_t Vectors, bool Prefetch>
PANEL_KERNEL inline void multiplyPairsByPanel(std::size_t pairs, const std::int16_t* const* vectors, const std::int8_t* panel,
                                              double* c, std::size_t rowStep) {
    static_assert(Vectors >= 1 && Vectors <= kGroupVectors);
    if constexpr (Vectors == kGroupVectors && std::is_same_v<Step, MultiplyAddPairs>) {
        alignas(32) std::int32_t sums[kGroupVectors * kRowsPerPanel];
        for (std::size_t begin = 0; begin < pairs; begin += kPairsPerFlush) {
            const std::int16_t* from[kGroupVectors];
            for (std::size_t r = 0; r < kGroupVectors; ++r) from[r] = vectors[r] + 2 * begin;
            sumPairsOfSix<Prefetch>(std::min(kPairsPerFlush, pairs - begin), from, panel + begin * 2 * kRowsPerPanel, sums);
#pragma GCC unroll 6
            for (std::size_t r = 0; r < kGroupVectors; ++r) {
                const auto* row = reinterpret_cast<const __m256i*>(sums + r * kRowsPerPanel);
                addEightWidened(c + r * rowStep, _mm256_load_si256(row)), addEightWidened(c + r * rowStep + 8, _mm256_load_si256(row + 1));
            }
        }
        return;
    }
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
                low[r] = Step::step(low[r], value, b0);
                high[r] = Step::step(high[r], value, b1);
            }
            panel += 2 * kRowsPerPanel;
        }
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Vectors; ++r) addEightWidened(c + r * rowStep, low[r]), addEightWidened(c + r * rowStep + 8, high[r]);
    }
}

template <typename Step, bool Prefetch>
PANEL_KERNEL void multiplyPairsOfSize(std::size_t count, std::size_t pairs, const std::int16_t* const* vectors,
                                      const std::int8_t* panel, double* c, std::size_t rowStep) {
    switch (count) {
    case 6: return multiplyPairsByPanel<Step, 6, Prefetch>(pairs, vectors, panel, c, rowStep);
    case 5: return multiplyPairsByPanel<Step, 5, Prefetch>(pairs, vectors, panel, c, rowStep);
    case 4: return multiplyPairsByPanel<Step, 4, Prefetch>(pairs, vectors, panel, c, rowStep);
    case 3: return multiplyPairsByPanel<Step, 3, Prefetch>(pairs, vectors, panel, c, rowStep);
    case 2: return multiplyPairsByPanel<Step, 2, Prefetch>(pairs, vectors, panel, c, rowStep);
    default: return multiplyPairsByPanel<Step, 1, Prefetch>(pairs, vectors, panel, c, rowStep);
    }
}

// A group's sums (PanelRoads.hpp's QuantizedGroupSums) on the 256-bit kernel, each pair of depths
// added by `Step`: depth block by depth block, each panel's by multiplyPairsByPanel for the
// group's `groupVectors`, the panels prefetched on the tile's `firstReading`.
template <typename Step>
PANEL_KERNEL inline void sumQuantizedGroup(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                                           const std::int16_t* const* group, std::size_t groupVectors, double* groupSums,
                                           bool firstReading) {
    constexpr std::size_t kPanelSums = kGroupVectors * kRowsPerPanel;
    const std::size_t depth = weight.depth();
    for (std::size_t depthBegin = 0; depthBegin < depth; depthBegin += kDepthBlock) {
        // Blocks start at even depths; the last pair of an odd depth holds the padding zero.
        const std::size_t pairs = (std::min(kDepthBlock, depth - depthBegin) + 1) / 2;
        const std::int16_t* block[kGroupVectors];
        for (std::size_t r = 0; r < groupVectors; ++r) block[r] = group[r] + depthBegin;
        for (std::size_t panel = firstPanel; panel < endPanel; ++panel) {
            const std::int8_t* values = weight.panel(panel) + depthBegin * kRowsPerPanel;
            double* sums = groupSums + (panel - firstPanel) * kPanelSums;
            if (firstReading) multiplyPairsOfSize<Step, true>(groupVectors, pairs, block, values, sums, kRowsPerPanel);
            else multiplyPairsOfSize<Step, false>(groupVectors, pairs, block, values, sums, kRowsPerPanel);
        }
    }
}

// ---- the 8-bit panels by 8-bit activations, their depths four by four

// A quad of depths' products (the vector's four unsigned bytes, broadcast, by eight rows' four
// signed bytes) added to the rows' int32 sums without VNNI: the bytes widened to 16 bits, even
// and odd ones apart, by two vpmaddwd. The sums vpdpbusd gives, exactly (AvxVnniPanelRoad.cpp).
struct MultiplyAddQuads {
    [[gnu::always_inline]] PANEL_KERNEL static __m256i step(__m256i sums, __m256i quad, __m256i rows) {
        const __m256i evenRows = _mm256_srai_epi16(_mm256_slli_epi16(rows, 8), 8), oddRows = _mm256_srai_epi16(rows, 8);
        const __m256i evenBytes = _mm256_and_si256(quad, _mm256_set1_epi16(0xff)), oddBytes = _mm256_srli_epi16(quad, 8);
        return _mm256_add_epi32(sums, _mm256_add_epi32(_mm256_madd_epi16(evenBytes, evenRows), _mm256_madd_epi16(oddBytes, oddRows)));
    }
};

// A depth block's quads never leave int32: 1024 / 4 quads of four 255 · 128 products.
static_assert(kDepthBlock / 4 * 4 * 255 * 128 < (std::size_t(1) << 31));

// `Vectors` byte vectors (vector r's depths 4i to 4i + 3 at vectors[r][4i..]) by one panel of
// depths in quads over `quads` quads (at most a depth block's), each quad added by the road's
// `Step`: c[r · 16 + lane] += the sums; with `Prefetch`, the panel prefetched as it is read.
template <typename Step, std::size_t Vectors, bool Prefetch>
PANEL_KERNEL inline void multiplyQuadsByPanel(std::size_t quads, const std::uint8_t* const* vectors, const std::int8_t* panel,
                                              double* c) {
    static_assert(Vectors >= 1 && Vectors <= kGroupVectors);
    __m256i low[Vectors], high[Vectors];
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Vectors; ++r) low[r] = high[r] = _mm256_setzero_si256();
    for (std::size_t at = 0; at < quads; ++at) {
        if constexpr (Prefetch) _mm_prefetch(reinterpret_cast<const char*>(panel) + kPanelPrefetchBytes, _MM_HINT_T0);
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(panel));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(panel + 32));
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Vectors; ++r) {
            std::int32_t quad;
            std::memcpy(&quad, vectors[r] + 4 * at, sizeof quad);
            const __m256i value = _mm256_set1_epi32(quad);
            low[r] = Step::step(low[r], value, b0);
            high[r] = Step::step(high[r], value, b1);
        }
        panel += 4 * kRowsPerPanel;
    }
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Vectors; ++r)
        addEightWidened(c + r * kRowsPerPanel, low[r]), addEightWidened(c + r * kRowsPerPanel + 8, high[r]);
}

template <typename Step, bool Prefetch>
PANEL_KERNEL void multiplyQuadsOfSize(std::size_t count, std::size_t quads, const std::uint8_t* const* vectors,
                                      const std::int8_t* panel, double* c) {
    switch (count) {
    case 6: return multiplyQuadsByPanel<Step, 6, Prefetch>(quads, vectors, panel, c);
    case 5: return multiplyQuadsByPanel<Step, 5, Prefetch>(quads, vectors, panel, c);
    case 4: return multiplyQuadsByPanel<Step, 4, Prefetch>(quads, vectors, panel, c);
    case 3: return multiplyQuadsByPanel<Step, 3, Prefetch>(quads, vectors, panel, c);
    case 2: return multiplyQuadsByPanel<Step, 2, Prefetch>(quads, vectors, panel, c);
    default: return multiplyQuadsByPanel<Step, 1, Prefetch>(quads, vectors, panel, c);
    }
}

// A group's sums by byte vectors (PanelRoads.hpp's ByteGroupSums) on the 256-bit kernel, each
// quad of depths added by `Step`: depth block by depth block, panel by panel.
template <typename Step>
PANEL_KERNEL inline void sumByteGroup(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                                      const std::uint8_t* const* group, std::size_t groupVectors, double* groupSums,
                                      bool firstReading) {
    constexpr std::size_t kPanelSums = kGroupVectors * kRowsPerPanel;
    const std::size_t depth = weight.depth();
    for (std::size_t depthBegin = 0; depthBegin < depth; depthBegin += kDepthBlock) {
        // Blocks start at multiples of 4; the last quad of a ragged depth holds padding zeros.
        const std::size_t quads = (std::min(kDepthBlock, depth - depthBegin) + 3) / 4;
        const std::uint8_t* block[kGroupVectors];
        for (std::size_t r = 0; r < groupVectors; ++r) block[r] = group[r] + depthBegin;
        for (std::size_t panel = firstPanel; panel < endPanel; ++panel) {
            const std::int8_t* values = weight.panel(panel) + depthBegin * kRowsPerPanel;
            double* sums = groupSums + (panel - firstPanel) * kPanelSums;
            if (firstReading) multiplyQuadsOfSize<Step, true>(groupVectors, quads, block, values, sums);
            else multiplyQuadsOfSize<Step, false>(groupVectors, quads, block, values, sums);
        }
    }
}

}  // namespace coreml::mlprogram::panelkernel
#endif
