#pragma once
// The 512-bit panel kernels (PanelRoads.hpp's avx512 and avx512Vnni roads), included by the
// sources of those roads only, each inside its own instruction-set region
// (Platform/Accelerate/InstructionRegion.hpp).
//
// A panel's 16 rows at one depth fill one zmm register, so a group of up to kGroupVectors
// activation vectors is multiplied by up to kPanelsTogether panels at once: 6 × 4 accumulators,
// the four panels' rows loaded once a depth for the six vectors' broadcasts. Each lane is summed
// as the 256-bit kernel sums it (PanelKernel.hpp): fused multiply-adds from zero in depth order
// over a depth block, then added to its start and, on the last block, rounded to half precision:
// the same bits. A panel only partly inside the result goes through a scratch block, as there.
//
// The integer kernel sums pairs of depths of 16-bit vectors by the 8-bit panels widened to 16
// bits (vpmovsxbw zmm: the 16 rows' pair in one register), by the road's `Step` (vpmaddwd and
// vpaddd, or vpdpwssd), in int32 flushed to doubles every kPairsPerFlush pairs: the exact sums.
// By 8-bit activations it sums quads of depths, a panel's 16 rows' quad one zmm as packed, by the
// road's step (vpdpbusd, or vpmaddwd of the bytes widened), in int32 from zero in registers over
// as much of the depth as int32 holds (kDeepestByteResultsDepth, 65,536 depths) rather than depth
// block by depth block: a group's six byte vectors take 6 KB a thousand depths, so the deep
// weights' whole depth stays in the first-level cache (24 KB at 4096), and the sums leave the
// registers only when done, flushed to doubles (sumByteGroup) or made the results at once
// (byteGroupResults: Σ (u − z) · q in int32, then each step of the scalar form in doubles, 8
// lanes at a time, from the weight's scales kept as doubles; 16 results added and rounded at
// once). Carried in int32 from block to block instead, the buffer of sums cleared before each
// group had taken 3 % of the eight-thread int8 layer; flushed to doubles every block, a fifth of
// the kernel's time.
//
// Built twice: natively for the library, and by the test program over SIMD Everywhere's portable
// intrinsics (QUENDRA_EMULATED_ROADS), so that a processor without AVX-512 still checks the
// kernels' logic; the few intrinsics that library lacks are written here from 256-bit halves.
#include "Platform/CoreML/MLProgram/Panels/PanelKernel.hpp"
#include "Platform/Accelerate/InstructionRegion.hpp"
#include "Platform/Accelerate/WideHalfRounding.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Internal to each source that includes it: every road's source builds these for its own
// instructions.
namespace coreml::mlprogram::QUENDRA_ROADS::widekernel {
namespace {

using panelkernel::GroupResults;
constexpr std::size_t kGroupVectors = panelkernel::kGroupVectors;
constexpr std::size_t kPanelsTogether = 4;

// 16 half floats widened (vcvtph2ps zmm).
[[gnu::always_inline]] inline __m512 widenSixteenHalves(const std::uint16_t* at) {
#if defined(QUENDRA_EMULATED_ROADS)
    const __m256 low = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    const __m256 high = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8)));
    return _mm512_insertf32x8(_mm512_castps256_ps512(low), high, 1);
#else
    return _mm512_cvtph_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
#endif
}

// A half-precision panel's 16 rows at one depth, widened; a float panel's, as they lie.
struct WideHalves {
    [[gnu::always_inline]] static __m512 load(const std::uint16_t* at) { return widenSixteenHalves(at); }
};
struct WideFloats {
    [[gnu::always_inline]] static __m512 load(const float* at) { return _mm512_loadu_ps(at); }
};

// to[0..16) = from[0..16) + sums, rounded to half precision when `round` (the 256-bit kernel's
// rounding, half by half).
[[gnu::always_inline]] inline void addSixteen(const float* from, float* to, __m512 sums, bool round) {
    _mm512_storeu_ps(to, _mm512_add_ps(_mm512_loadu_ps(from), sums));
    if (round) {
        _mm256_storeu_ps(to, panelkernel::roundedToHalf(_mm256_loadu_ps(to)));
        _mm256_storeu_ps(to + 8, panelkernel::roundedToHalf(_mm256_loadu_ps(to + 8)));
    }
}

// `Vectors` activation vectors by `Panels` consecutive panels (panel j's elements from panel +
// j · panelStride on) over `depth`: vector r's sums against panel j go to out.c + r · rowStep +
// 16 j, added to out.from + r · fromStep + j · fromPanelStep (0 for a start shared by every
// panel: kSixteenZeros), rounded when `round`; with `Prefetch`, every panel prefetched ahead as
// it is read.
template <std::size_t Vectors, std::size_t Panels, typename Load, bool Prefetch, typename Element>
inline void multiplyGroupByPanels(std::size_t depth, const float* const* vectors, const Element* panel, std::size_t panelStride,
                                  const GroupResults& out, std::size_t fromPanelStep, bool round) {
    static_assert(Vectors >= 1 && Vectors <= kGroupVectors && Panels >= 1 && Panels <= kPanelsTogether);
    __m512 sums[Vectors][Panels];
    const float* a[Vectors];
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Vectors; ++r) {
        a[r] = vectors[r];
#pragma GCC unroll 4
        for (std::size_t j = 0; j < Panels; ++j) sums[r][j] = _mm512_setzero_ps();
    }
    for (std::size_t at = 0; at < depth; ++at) {
        __m512 rows[Panels];
#pragma GCC unroll 4
        for (std::size_t j = 0; j < Panels; ++j) {
            if constexpr (Prefetch)
                _mm_prefetch(reinterpret_cast<const char*>(panel + j * panelStride) + panelkernel::kPanelPrefetchBytes, _MM_HINT_T0);
            rows[j] = Load::load(panel + j * panelStride);
        }
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Vectors; ++r) {
            const __m512 value = _mm512_set1_ps(a[r][at]);
#pragma GCC unroll 4
            for (std::size_t j = 0; j < Panels; ++j) sums[r][j] = _mm512_fmadd_ps(value, rows[j], sums[r][j]);
        }
        panel += kRowsPerPanel;
    }
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Vectors; ++r)
#pragma GCC unroll 4
        for (std::size_t j = 0; j < Panels; ++j)
            addSixteen(out.from + r * out.fromStep + j * fromPanelStep, out.c + r * out.rowStep + j * kRowsPerPanel, sums[r][j], round);
}

template <std::size_t Panels, typename Load, bool Prefetch, typename Element>
inline void multiplyGroupOfSize(std::size_t count, std::size_t depth, const float* const* vectors, const Element* panel,
                                std::size_t panelStride, const GroupResults& out, std::size_t fromPanelStep, bool round) {
    switch (count) {
    case 6: return multiplyGroupByPanels<6, Panels, Load, Prefetch>(depth, vectors, panel, panelStride, out, fromPanelStep, round);
    case 5: return multiplyGroupByPanels<5, Panels, Load, Prefetch>(depth, vectors, panel, panelStride, out, fromPanelStep, round);
    case 4: return multiplyGroupByPanels<4, Panels, Load, Prefetch>(depth, vectors, panel, panelStride, out, fromPanelStep, round);
    case 3: return multiplyGroupByPanels<3, Panels, Load, Prefetch>(depth, vectors, panel, panelStride, out, fromPanelStep, round);
    case 2: return multiplyGroupByPanels<2, Panels, Load, Prefetch>(depth, vectors, panel, panelStride, out, fromPanelStep, round);
    default: return multiplyGroupByPanels<1, Panels, Load, Prefetch>(depth, vectors, panel, panelStride, out, fromPanelStep, round);
    }
}

// A group by `panels` (1 to kPanelsTogether) consecutive panels, prefetching them when this is
// their `firstReading`, rounding the results when `round`.
template <typename Load, typename Element>
void multiplyGroup(std::size_t count, std::size_t panels, std::size_t depth, const float* const* vectors, const Element* panel,
                   std::size_t panelStride, const GroupResults& out, std::size_t fromPanelStep, bool firstReading, bool round) {
    const auto withPanels = [&]<bool Prefetch>() {
        switch (panels) {
        case 4: return multiplyGroupOfSize<4, Load, Prefetch>(count, depth, vectors, panel, panelStride, out, fromPanelStep, round);
        case 3: return multiplyGroupOfSize<3, Load, Prefetch>(count, depth, vectors, panel, panelStride, out, fromPanelStep, round);
        case 2: return multiplyGroupOfSize<2, Load, Prefetch>(count, depth, vectors, panel, panelStride, out, fromPanelStep, round);
        default: return multiplyGroupOfSize<1, Load, Prefetch>(count, depth, vectors, panel, panelStride, out, fromPanelStep, round);
        }
    };
    firstReading ? withPanels.template operator()<true>() : withPanels.template operator()<false>();
}

// PanelKernel.hpp's multiplyPanels on this road: the activation vectors by the weight rows
// [firstRow, firstRow + weightRows) of `panels`, 6 vectors at a time, depth block by depth block,
// the panels wholly inside the rows kPanelsTogether at a time, one only partly inside through a
// scratch block; started, added and rounded as `results` says.
template <typename Load, typename Element>
void multiplyPanels(const Element* panels, std::size_t depth, std::size_t firstRow, std::size_t weightRows,
                    const PanelActivations& activations, std::size_t vectors, float* out, std::size_t outStride,
                    const PanelResults& results) {
    const std::size_t lastRow = firstRow + weightRows, panelStride = kRowsPerPanel * depth;
    const std::size_t firstPanel = firstRow / kRowsPerPanel, endPanel = panelCount(lastRow);
    // The panels wholly inside the rows: [fullBegin, fullEnd).
    const std::size_t fullBegin = panelCount(firstRow), fullEnd = lastRow / kRowsPerPanel;
    for (std::size_t depthBegin = 0; depthBegin < depth; depthBegin += panelkernel::kDepthBlock) {
        const std::size_t blockDepth = depth - depthBegin < panelkernel::kDepthBlock ? depth - depthBegin : panelkernel::kDepthBlock;
        const bool round = results.roundToHalf && depthBegin + blockDepth == depth;
        const bool startsHere = depthBegin == 0 && !results.startsFromOut;
        for (std::size_t firstVector = 0; firstVector < vectors; firstVector += kGroupVectors) {
            const std::size_t groupVectors = vectors - firstVector < kGroupVectors ? vectors - firstVector : kGroupVectors;
            const bool firstReading = firstVector == 0;
            const float* group[kGroupVectors];
            for (std::size_t r = 0; r < groupVectors; ++r)
                group[r] = activations.base + (firstVector + r) * activations.stride + depthBegin;
            const auto values = [&](std::size_t panel) { return panels + (panel * depth + depthBegin) * kRowsPerPanel; };
            for (std::size_t panel = fullBegin; panel < fullEnd; panel += kPanelsTogether) {
                const std::size_t together = fullEnd - panel < kPanelsTogether ? fullEnd - panel : kPanelsTogether;
                const std::size_t column = panel * kRowsPerPanel - firstRow;
                float* c = out + firstVector * outStride + column;
                const GroupResults written = !startsHere        ? GroupResults{c, outStride, c, outStride}
                                             : results.startRow ? GroupResults{c, outStride, results.startRow + column, 0}
                                                                : GroupResults{c, outStride, panelkernel::kSixteenZeros, 0};
                const std::size_t fromPanelStep = startsHere && !results.startRow ? 0 : kRowsPerPanel;
                multiplyGroup<Load>(groupVectors, together, blockDepth, group, values(panel), panelStride, written, fromPanelStep,
                                    firstReading, round);
            }
            for (std::size_t panel = firstPanel; panel < endPanel; ++panel) {
                if (panel >= fullBegin && panel < fullEnd) continue;
                const std::size_t panelFirst = panel * kRowsPerPanel;
                const std::size_t from = panelFirst > firstRow ? panelFirst : firstRow;
                const std::size_t to = panelFirst + kRowsPerPanel < lastRow ? panelFirst + kRowsPerPanel : lastRow;
                float block[kGroupVectors * kRowsPerPanel] = {};
                multiplyGroup<Load>(groupVectors, 1, blockDepth, group, values(panel), panelStride,
                                    {block, kRowsPerPanel, block, kRowsPerPanel}, kRowsPerPanel, firstReading, false);
                panelkernel::addPartOfPanel(block, groupVectors, panelFirst, from, to, firstRow, out, outStride, firstVector, results,
                                            startsHere, round);
            }
        }
    }
}

// ---- a convolution's windows read in place

// multiplyGroupByPanels with panel j's row at depth p read from windows.start + offsets[p] + 16 j
// (FloatPanels.hpp's FloatWindows) instead of a packed panel: the same loads' values, the same
// fused multiply-adds in the same order, so the same bits.
template <std::size_t Vectors, std::size_t Panels>
inline void multiplyGroupByWindows(std::size_t depth, const float* const* vectors, const float* start, const std::size_t* offsets,
                                   const GroupResults& out, std::size_t fromPanelStep, bool round) {
    static_assert(Vectors >= 1 && Vectors <= kGroupVectors && Panels >= 1 && Panels <= kPanelsTogether);
    __m512 sums[Vectors][Panels];
    const float* a[Vectors];
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Vectors; ++r) {
        a[r] = vectors[r];
#pragma GCC unroll 4
        for (std::size_t j = 0; j < Panels; ++j) sums[r][j] = _mm512_setzero_ps();
    }
    for (std::size_t at = 0; at < depth; ++at) {
        const float* row = start + offsets[at];
        __m512 rows[Panels];
#pragma GCC unroll 4
        for (std::size_t j = 0; j < Panels; ++j) rows[j] = _mm512_loadu_ps(row + j * kRowsPerPanel);
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Vectors; ++r) {
            const __m512 value = _mm512_set1_ps(a[r][at]);
#pragma GCC unroll 4
            for (std::size_t j = 0; j < Panels; ++j) sums[r][j] = _mm512_fmadd_ps(value, rows[j], sums[r][j]);
        }
    }
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Vectors; ++r)
#pragma GCC unroll 4
        for (std::size_t j = 0; j < Panels; ++j)
            addSixteen(out.from + r * out.fromStep + j * fromPanelStep, out.c + r * out.rowStep + j * kRowsPerPanel, sums[r][j], round);
}

template <std::size_t Panels>
inline void multiplyGroupOfSizeByWindows(std::size_t count, std::size_t depth, const float* const* vectors, const float* start,
                                         const std::size_t* offsets, const GroupResults& out, std::size_t fromPanelStep, bool round) {
    switch (count) {
    case 6: return multiplyGroupByWindows<6, Panels>(depth, vectors, start, offsets, out, fromPanelStep, round);
    case 5: return multiplyGroupByWindows<5, Panels>(depth, vectors, start, offsets, out, fromPanelStep, round);
    case 4: return multiplyGroupByWindows<4, Panels>(depth, vectors, start, offsets, out, fromPanelStep, round);
    case 3: return multiplyGroupByWindows<3, Panels>(depth, vectors, start, offsets, out, fromPanelStep, round);
    case 2: return multiplyGroupByWindows<2, Panels>(depth, vectors, start, offsets, out, fromPanelStep, round);
    default: return multiplyGroupByWindows<1, Panels>(depth, vectors, start, offsets, out, fromPanelStep, round);
    }
}

// multiplyPanels' float product on windows read in place (`width` whole panels): the activation
// vectors 6 at a time, depth block by depth block, the panels four at a time; started from the
// windows' vector starts where they have them, else as `results` says; added and rounded as it
// says.
inline void multiplyWindows(const FloatWindows& windows, std::size_t depth, std::size_t width, const PanelActivations& activations,
                            std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results) {
    const std::size_t panels = width / kRowsPerPanel;
    for (std::size_t depthBegin = 0; depthBegin < depth; depthBegin += panelkernel::kDepthBlock) {
        const std::size_t blockDepth = depth - depthBegin < panelkernel::kDepthBlock ? depth - depthBegin : panelkernel::kDepthBlock;
        const bool round = results.roundToHalf && depthBegin + blockDepth == depth;
        const bool startsHere = depthBegin == 0 && (windows.vectorStarts || !results.startsFromOut);
        for (std::size_t firstVector = 0; firstVector < vectors; firstVector += kGroupVectors) {
            const std::size_t groupVectors = vectors - firstVector < kGroupVectors ? vectors - firstVector : kGroupVectors;
            const float* group[kGroupVectors];
            for (std::size_t r = 0; r < groupVectors; ++r)
                group[r] = activations.base + (firstVector + r) * activations.stride + depthBegin;
            for (std::size_t panel = 0; panel < panels; panel += kPanelsTogether) {
                const std::size_t together = panels - panel < kPanelsTogether ? panels - panel : kPanelsTogether;
                const std::size_t column = panel * kRowsPerPanel;
                float* c = out + firstVector * outStride + column;
                const GroupResults written =
                    !startsHere           ? GroupResults{c, outStride, c, outStride}
                    : windows.vectorStarts ? GroupResults{c, outStride, windows.vectorStarts + firstVector * kRowsPerPanel, kRowsPerPanel}
                    : results.startRow     ? GroupResults{c, outStride, results.startRow + column, 0}
                                           : GroupResults{c, outStride, panelkernel::kSixteenZeros, 0};
                const std::size_t fromPanelStep = startsHere && (windows.vectorStarts || !results.startRow) ? 0 : kRowsPerPanel;
                const float* start = windows.start + column;
                const std::size_t* offsets = windows.offsets + depthBegin;
                switch (together) {
                case 4: multiplyGroupOfSizeByWindows<4>(groupVectors, blockDepth, group, start, offsets, written, fromPanelStep, round); break;
                case 3: multiplyGroupOfSizeByWindows<3>(groupVectors, blockDepth, group, start, offsets, written, fromPanelStep, round); break;
                case 2: multiplyGroupOfSizeByWindows<2>(groupVectors, blockDepth, group, start, offsets, written, fromPanelStep, round); break;
                default: multiplyGroupOfSizeByWindows<1>(groupVectors, blockDepth, group, start, offsets, written, fromPanelStep, round);
                }
            }
        }
    }
}

// ---- the 8-bit panels' pairs

// One pair of depths of a vector (its two 16-bit values, broadcast) by a panel's 16 rows widened
// to 16 bits, added to the rows' int32 sums.
struct MultiplyAddPairs {
    [[gnu::always_inline]] static __m512i step(__m512i sums, __m512i pair, __m512i rows) {
#if defined(QUENDRA_EMULATED_ROADS)
        // SIMD Everywhere's alias of this name calls its masked form.
        return _mm512_add_epi32(sums, simde_mm512_madd_epi16(pair, rows));
#else
        return _mm512_add_epi32(sums, _mm512_madd_epi16(pair, rows));
#endif
    }
};

// `Vectors` vectors' `pairs` pairs of depths (vector r's from vectors[r] on) by `Panels`
// consecutive 8-bit panels (panel j's pairs from panel + j · panelStride on): sums[j ·
// kGroupVectors · 16 + r · 16 + row] += the exact sums; with `Prefetch`, the panels prefetched
// ahead as they are read.
template <std::size_t Vectors, std::size_t Panels, typename Step, bool Prefetch>
inline void sumPairsByPanels(std::size_t pairs, const std::int16_t* const* vectors, const std::int8_t* panel, std::size_t panelStride,
                             double* sums) {
    static_assert(Vectors >= 1 && Vectors <= kGroupVectors && Panels >= 1 && Panels <= kPanelsTogether);
    constexpr std::size_t kPanelSums = kGroupVectors * kRowsPerPanel;
    for (std::size_t begin = 0; begin < pairs; begin += panelkernel::kPairsPerFlush) {
        const std::size_t end = pairs - begin < panelkernel::kPairsPerFlush ? pairs : begin + panelkernel::kPairsPerFlush;
        __m512i lanes[Vectors][Panels];
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Vectors; ++r)
#pragma GCC unroll 4
            for (std::size_t j = 0; j < Panels; ++j) lanes[r][j] = _mm512_setzero_si512();
        for (std::size_t at = begin; at < end; ++at) {
            __m512i rows[Panels];
#pragma GCC unroll 4
            for (std::size_t j = 0; j < Panels; ++j) {
                const std::int8_t* pair = panel + j * panelStride + at * 2 * kRowsPerPanel;
                if constexpr (Prefetch) _mm_prefetch(reinterpret_cast<const char*>(pair) + panelkernel::kPanelPrefetchBytes, _MM_HINT_T0);
                rows[j] = _mm512_cvtepi8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pair)));
            }
#pragma GCC unroll 6
            for (std::size_t r = 0; r < Vectors; ++r) {
                std::int32_t both;
                std::memcpy(&both, vectors[r] + 2 * at, sizeof both);
                const __m512i pair = _mm512_set1_epi32(both);
#pragma GCC unroll 4
                for (std::size_t j = 0; j < Panels; ++j) lanes[r][j] = Step::step(lanes[r][j], pair, rows[j]);
            }
        }
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Vectors; ++r)
#pragma GCC unroll 4
            for (std::size_t j = 0; j < Panels; ++j) {
                alignas(64) std::int32_t flushed[kRowsPerPanel];
                _mm512_store_si512(flushed, lanes[r][j]);
                double* to = sums + j * kPanelSums + r * kRowsPerPanel;
                for (std::size_t row = 0; row < kRowsPerPanel; ++row) to[row] += double(flushed[row]);
            }
    }
}

// f.template operator()<Vectors>() for a group of `count` vectors, 1 <= count <= kGroupVectors.
template <typename F>
[[gnu::always_inline]] inline void withGroupVectors(std::size_t count, const F& f) {
    static_assert(kGroupVectors == 6);
    switch (count) {
    case 6: return f.template operator()<6>();
    case 5: return f.template operator()<5>();
    case 4: return f.template operator()<4>();
    case 3: return f.template operator()<3>();
    case 2: return f.template operator()<2>();
    default: return f.template operator()<1>();
    }
}

template <std::size_t Panels, typename Step, bool Prefetch>
inline void sumPairsOfSize(std::size_t count, std::size_t pairs, const std::int16_t* const* vectors, const std::int8_t* panel,
                           std::size_t panelStride, double* sums) {
    withGroupVectors(count, [&]<std::size_t Vectors>() {
        sumPairsByPanels<Vectors, Panels, Step, Prefetch>(pairs, vectors, panel, panelStride, sums);
    });
}

// PanelRoads.hpp's QuantizedGroupSums on this road's `Step`: depth block by depth block, the
// panels kPanelsTogether at a time.
template <typename Step>
void sumQuantizedGroup(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel, const std::int16_t* const* group,
                       std::size_t groupVectors, double* groupSums, bool firstReading) {
    constexpr std::size_t kPanelSums = kGroupVectors * kRowsPerPanel;
    const std::size_t depth = weight.depth();
    const std::size_t panelStride = kRowsPerPanel * panelDepth(depth, weight.depthsTogether());
    for (std::size_t depthBegin = 0; depthBegin < depth; depthBegin += panelkernel::kDepthBlock) {
        // Blocks start at even depths; the last pair of an odd depth holds the padding zero.
        const std::size_t blockDepth = depth - depthBegin < panelkernel::kDepthBlock ? depth - depthBegin : panelkernel::kDepthBlock;
        const std::size_t pairs = (blockDepth + 1) / 2;
        const std::int16_t* block[kGroupVectors];
        for (std::size_t r = 0; r < groupVectors; ++r) block[r] = group[r] + depthBegin;
        for (std::size_t panel = firstPanel; panel < endPanel; panel += kPanelsTogether) {
            const std::size_t together = endPanel - panel < kPanelsTogether ? endPanel - panel : kPanelsTogether;
            const std::int8_t* values = weight.panel(panel) + depthBegin * kRowsPerPanel;
            double* sums = groupSums + (panel - firstPanel) * kPanelSums;
            const auto withPanels = [&]<bool Prefetch>() {
                switch (together) {
                case 4: return sumPairsOfSize<4, Step, Prefetch>(groupVectors, pairs, block, values, panelStride, sums);
                case 3: return sumPairsOfSize<3, Step, Prefetch>(groupVectors, pairs, block, values, panelStride, sums);
                case 2: return sumPairsOfSize<2, Step, Prefetch>(groupVectors, pairs, block, values, panelStride, sums);
                default: return sumPairsOfSize<1, Step, Prefetch>(groupVectors, pairs, block, values, panelStride, sums);
                }
            };
            firstReading ? withPanels.template operator()<true>() : withPanels.template operator()<false>();
        }
    }
}

// ---- the 8-bit panels' quads, by 8-bit activations

// A quad of a vector's unsigned bytes (broadcast) by a panel's 16 rows' signed bytes, added to
// the rows' int32 sums without VNNI: even and odd bytes widened to 16 bits, two vpmaddwd.
struct MultiplyAddQuads {
    [[gnu::always_inline]] static __m512i step(__m512i sums, __m512i quad, __m512i rows) {
        const __m512i evenRows = _mm512_srai_epi16(_mm512_slli_epi16(rows, 8), 8), oddRows = _mm512_srai_epi16(rows, 8);
        const __m512i evenBytes = _mm512_and_si512(quad, _mm512_set1_epi16(0xff)), oddBytes = _mm512_srli_epi16(quad, 8);
#if defined(QUENDRA_EMULATED_ROADS)
        return _mm512_add_epi32(sums, _mm512_add_epi32(simde_mm512_madd_epi16(evenBytes, evenRows), simde_mm512_madd_epi16(oddBytes, oddRows)));
#else
        return _mm512_add_epi32(sums, _mm512_add_epi32(_mm512_madd_epi16(evenBytes, evenRows), _mm512_madd_epi16(oddBytes, oddRows)));
#endif
    }
};

// Eight int32 widened to doubles (vcvtdq2pd zmm), and eight doubles narrowed to floats
// (vcvtpd2ps zmm); over SIMD Everywhere, which lacks them, from their 256-bit halves.
[[gnu::always_inline]] inline __m512d widenedToDoubles(__m256i values) {
#if defined(QUENDRA_EMULATED_ROADS)
    const __m256d low = _mm256_cvtepi32_pd(_mm256_castsi256_si128(values)), high = _mm256_cvtepi32_pd(_mm256_extracti128_si256(values, 1));
    return _mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1);
#else
    return _mm512_cvtepi32_pd(values);
#endif
}
[[gnu::always_inline]] inline __m256 narrowedToFloats(__m512d values) {
#if defined(QUENDRA_EMULATED_ROADS)
    const __m128 low = _mm256_cvtpd_ps(_mm512_castpd512_pd256(values)), high = _mm256_cvtpd_ps(_mm512_extractf64x4_pd(values, 1));
    return _mm256_set_m128(high, low);
#else
    return _mm512_cvtpd_ps(values);
#endif
}
// Sixteen floats from two eights, the first the low half.
[[gnu::always_inline]] inline __m512 joinedFloats(__m256 low, __m256 high) {
    return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(low)), _mm256_castps_pd(high), 1));
}

using accelerate::QUENDRA_ROADS::roundedToHalf;  // 16 floats at once, NaN kept (WideHalfRounding.hpp)

// Where a span's int32 sums of a group against consecutive panels go from the kernel's
// registers (sumQuadsByPanels' `End`): end.at(first) is the End of the run that starts at the
// group's panel `first` (from its first panel on), and end.prepared(vectors) what takes the
// run's sums of its first `vectors` vectors once they are done: prepared(j, r, lanes) takes
// vector r's 16 against the j-th panel of the run (of up to kPanelsTogether).
//
// Added, as doubles, to the group's sums (ByteGroupSums's layout).
struct AddedToDoubles {
    double* groupSums;
    AddedToDoubles at(std::size_t first) const { return {groupSums + first * kGroupVectors * kRowsPerPanel}; }
    AddedToDoubles prepared(std::size_t) const { return *this; }
    [[gnu::always_inline]] void operator()(std::size_t j, std::size_t r, __m512i lanes) const {
        double* to = groupSums + (j * kGroupVectors + r) * kRowsPerPanel;
        _mm512_storeu_pd(to, _mm512_add_pd(_mm512_loadu_pd(to), widenedToDoubles(_mm512_castsi512_si256(lanes))));
        _mm512_storeu_pd(to + 8, _mm512_add_pd(_mm512_loadu_pd(to + 8), widenedToDoubles(_mm512_extracti64x4_epi64(lanes, 1))));
    }
};

// A run's results made from its sums (ScaledByteResults), with what they read of the group's
// ByteGroupScaling copied here first, by value. Read through the scaling instead, every field
// was loaded again for each of the 24 results (a pointer, then what it points to), since their
// stores through intrinsics may alias anything: the results took an eighth of the kernel's time
// on one thread, and with the copy the eight-thread int8 layer took 0.5 % less.
struct ScaledByteRun {
    const double *scales, *zeros;   // from the run's first weight row on
    const std::int32_t* levelSums;  // likewise
    float* out;                     // vector 0's result of the run's first row
    const float* start;             // vector 0's start of the run's first panel
    std::size_t outStride, startStride, startPanelStep;
    bool zeroPoints, round;
    double activationScales[kGroupVectors], activationSums[kGroupVectors];
    std::int32_t activationZeros[kGroupVectors];

    [[gnu::always_inline]] void operator()(std::size_t j, std::size_t r, __m512i lanes) const {
        const std::size_t at = j * kRowsPerPanel;
        const __m512i levels = _mm512_loadu_si512(levelSums + at);
        const __m512i exact = _mm512_sub_epi32(lanes, _mm512_mullo_epi32(levels, _mm512_set1_epi32(activationZeros[r])));
        __m512d low = widenedToDoubles(_mm512_castsi512_si256(exact)), high = widenedToDoubles(_mm512_extracti64x4_epi64(exact, 1));
        if (zeroPoints) {
            const __m512d sum = _mm512_set1_pd(activationSums[r]);
            low = _mm512_sub_pd(low, _mm512_mul_pd(_mm512_loadu_pd(zeros + at), sum));
            high = _mm512_sub_pd(high, _mm512_mul_pd(_mm512_loadu_pd(zeros + at + 8), sum));
        }
        const __m512d scale = _mm512_set1_pd(activationScales[r]);
        low = _mm512_mul_pd(_mm512_mul_pd(_mm512_loadu_pd(scales + at), scale), low);
        high = _mm512_mul_pd(_mm512_mul_pd(_mm512_loadu_pd(scales + at + 8), scale), high);
        const __m512 total = _mm512_add_ps(_mm512_loadu_ps(start + r * startStride + j * startPanelStep),
                                           joinedFloats(narrowedToFloats(low), narrowedToFloats(high)));
        _mm512_storeu_ps(out + r * outStride + at, round ? roundedToHalf(total) : total);
    }
};

// Made the group's results (PanelRoads.hpp's ByteGroupScaling: the sums of its whole depth), 16
// rows of a vector at once: Σ (u − z) · q in int32 (exact, ByteGroupScaling), widened to doubles
// eight at a time for the scalar form's operations in double, narrowed, added to the start and
// rounded.
struct ScaledByteResults {
    const ByteGroupScaling* scaling;
    std::size_t firstRow;  // the weight row of the group's first panel
    std::size_t first;     // the group's panel this run starts at
    ScaledByteResults at(std::size_t run) const { return {scaling, firstRow, run}; }
    ScaledByteRun prepared(std::size_t vectors) const {
        const ByteGroupScaling& s = *scaling;
        const std::size_t column = first * kRowsPerPanel, row = firstRow + column;
        ScaledByteRun run{s.scales + row, s.zeros + row, s.levelSums + row, s.out + column, s.start + first * s.startPanelStep,
                          s.outStride, s.startStride, s.startPanelStep, s.zeroPoints, s.round, {}, {}, {}};
        for (std::size_t r = 0; r < vectors; ++r)
            run.activationScales[r] = s.activationScales[r], run.activationSums[r] = s.activationSums[r],
            run.activationZeros[r] = s.activationZeros[r];
        return run;
    }
};

// `Vectors` byte vectors' `quads` quads of depths (at most kDeepestByteResultsDepth / 4, whose
// sums int32 holds) by `Panels` consecutive panels (panel j's quads from panel + j · panelStride
// on), in int32 from zero: vector r's lanes against panel j go to end.prepared(Vectors)(j, r,
// lanes); with `Prefetch`, the panels prefetched as they are read.
// Never inlined: where GCC inlined it into its caller it spilled accumulators in the loop.
template <std::size_t Vectors, std::size_t Panels, typename Step, bool Prefetch, typename End>
[[gnu::noinline]] void sumQuadsByPanels(std::size_t quads, const std::uint8_t* const* vectors, const std::int8_t* panel,
                                        std::size_t panelStride, const End& end) {
    static_assert(Vectors >= 1 && Vectors <= kGroupVectors && Panels >= 1 && Panels <= kPanelsTogether);
    __m512i lanes[Vectors][Panels];
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Vectors; ++r)
#pragma GCC unroll 4
        for (std::size_t j = 0; j < Panels; ++j) lanes[r][j] = _mm512_setzero_si512();
    for (std::size_t at = 0; at < quads; ++at) {
        __m512i rows[Panels];
#pragma GCC unroll 4
        for (std::size_t j = 0; j < Panels; ++j) {
            const std::int8_t* quad = panel + j * panelStride + at * 4 * kRowsPerPanel;
            if constexpr (Prefetch) _mm_prefetch(reinterpret_cast<const char*>(quad) + panelkernel::kPanelPrefetchBytes, _MM_HINT_T0);
            rows[j] = _mm512_loadu_si512(quad);
        }
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Vectors; ++r) {
            std::int32_t four;
            std::memcpy(&four, vectors[r] + 4 * at, sizeof four);
            const __m512i quad = _mm512_set1_epi32(four);
#pragma GCC unroll 4
            for (std::size_t j = 0; j < Panels; ++j) lanes[r][j] = Step::step(lanes[r][j], quad, rows[j]);
        }
    }
    const auto finish = end.prepared(Vectors);
#pragma GCC unroll 6
    for (std::size_t r = 0; r < Vectors; ++r)
#pragma GCC unroll 4
        for (std::size_t j = 0; j < Panels; ++j) finish(j, r, lanes[r][j]);
}

template <std::size_t Panels, typename Step, bool Prefetch, typename End>
inline void sumQuadsOfSize(std::size_t count, std::size_t quads, const std::uint8_t* const* vectors, const std::int8_t* panel,
                           std::size_t panelStride, const End& end) {
    withGroupVectors(count, [&]<std::size_t Vectors>() {
        sumQuadsByPanels<Vectors, Panels, Step, Prefetch>(quads, vectors, panel, panelStride, end);
    });
}

// The group's byte sums over the weight's whole depth on this road's `Step`, the panels
// kPanelsTogether at a time, each run of them over a span of the depth that int32 holds (the
// whole depth of a weight no deeper than kDeepestByteResultsDepth) in registers from zero, its
// sums handed to end.at(the run's first panel of the group's).
template <typename Step, typename End>
void sumBytesInSpans(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel, const std::uint8_t* const* group,
                     std::size_t groupVectors, bool firstReading, const End& end) {
    const std::size_t depth = weight.depth();
    const std::size_t panelStride = kRowsPerPanel * panelDepth(depth, weight.depthsTogether());
    for (std::size_t spanBegin = 0; spanBegin < depth; spanBegin += kDeepestByteResultsDepth) {
        // Spans start at multiples of 4; the last quad of a ragged depth holds padding zeros.
        const std::size_t spanDepth = depth - spanBegin < kDeepestByteResultsDepth ? depth - spanBegin : kDeepestByteResultsDepth;
        const std::size_t quads = (spanDepth + 3) / 4;
        // The group's own pointers for the first span. Copied with the span's offset, GCC read
        // them four at a time (one 32-byte load) straight after the caller's 8-byte stores had
        // written them, a load no store forwards to: perf put 3 % of the eight-thread int8 layer
        // on it, and the layer took 5 % less time without it (a copy of one pointer at a time
        // measured the same).
        const std::uint8_t* later[kGroupVectors];
        for (std::size_t r = 0; spanBegin != 0 && r < groupVectors; ++r) later[r] = group[r] + spanBegin;
        const std::uint8_t* const* span = spanBegin == 0 ? group : later;
        for (std::size_t panel = firstPanel; panel < endPanel; panel += kPanelsTogether) {
            const std::size_t together = endPanel - panel < kPanelsTogether ? endPanel - panel : kPanelsTogether;
            const std::int8_t* values = weight.panel(panel) + spanBegin * kRowsPerPanel;
            const End to = end.at(panel - firstPanel);
            const auto withPanels = [&]<bool Prefetch>() {
                switch (together) {
                case 4: return sumQuadsOfSize<4, Step, Prefetch>(groupVectors, quads, span, values, panelStride, to);
                case 3: return sumQuadsOfSize<3, Step, Prefetch>(groupVectors, quads, span, values, panelStride, to);
                case 2: return sumQuadsOfSize<2, Step, Prefetch>(groupVectors, quads, span, values, panelStride, to);
                default: return sumQuadsOfSize<1, Step, Prefetch>(groupVectors, quads, span, values, panelStride, to);
                }
            };
            firstReading ? withPanels.template operator()<true>() : withPanels.template operator()<false>();
        }
    }
}

// PanelRoads.hpp's ByteGroupSums on this road's `Step`.
template <typename Step>
void sumByteGroup(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel, const std::uint8_t* const* group,
                  std::size_t groupVectors, double* groupSums, bool firstReading) {
    sumBytesInSpans<Step>(weight, firstPanel, endPanel, group, groupVectors, firstReading, AddedToDoubles{groupSums});
}

// PanelRoads.hpp's ByteGroupResults on this road's `Step`: the sums as sumByteGroup takes them,
// over the whole depth, made each panel's 16 results per vector straight from the kernel's
// registers (ScaledByteResults).
template <typename Step>
void byteGroupResults(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel, const std::uint8_t* const* group,
                      std::size_t groupVectors, const ByteGroupScaling& scaling, bool firstReading) {
    sumBytesInSpans<Step>(weight, firstPanel, endPanel, group, groupVectors, firstReading,
                          ScaledByteResults{&scaling, firstPanel * kRowsPerPanel, 0});
}

}  // namespace
}  // namespace coreml::mlprogram::QUENDRA_ROADS::widekernel
