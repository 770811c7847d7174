// The avxVnni road's kernels (PanelRoads.hpp): the avx2 road's, the 8-bit panels' pairs by
// AVX-VNNI's vpdpwssd on ymm. The 256-bit integer kernel's shape (PanelKernel.hpp): 6 vectors by
// one panel of 16 rows, 12 accumulators of 8 int32, the vector's pair broadcast and the panel's
// 16 bytes of 8 rows widened to 16 bits; one instruction a pair and half-panel where that
// kernel takes two, the products never held apart.
#include "Platform/CoreML/MLProgram/Panels/PanelKernel.hpp"
#include "Platform/Accelerate/InstructionRegion.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
QUENDRA_ROAD_BEGIN("avx2,fma,f16c,avxvnni")
namespace coreml::mlprogram::QUENDRA_ROADS {
namespace {

[[gnu::always_inline]] inline __m256i addPairProducts(__m256i sums, __m256i pair, __m256i rows) {
#if defined(QUENDRA_EMULATED_ROADS)
    return _mm256_dpwssd_epi32(sums, pair, rows);  // the AVX-512 VL form, the same operation
#else
    return _mm256_dpwssd_avx_epi32(sums, pair, rows);
#endif
}

// `Vectors` vectors' `pairs` pairs of depths by one 8-bit panel: sums[r · 16 + row] += the exact
// sums, flushed to doubles every kPairsPerFlush pairs; with `Prefetch`, the panel prefetched
// ahead as it is read.
template <std::size_t Vectors, bool Prefetch>
inline void sumPairsByPanel(std::size_t pairs, const std::int16_t* const* vectors, const std::int8_t* panel, double* sums) {
    for (std::size_t begin = 0; begin < pairs; begin += panelkernel::kPairsPerFlush) {
        const std::size_t end = pairs - begin < panelkernel::kPairsPerFlush ? pairs : begin + panelkernel::kPairsPerFlush;
        __m256i low[Vectors], high[Vectors];
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Vectors; ++r) low[r] = high[r] = _mm256_setzero_si256();
        for (std::size_t at = begin; at < end; ++at) {
            const std::int8_t* rows = panel + at * 2 * kRowsPerPanel;
            if constexpr (Prefetch) _mm_prefetch(reinterpret_cast<const char*>(rows) + panelkernel::kPanelPrefetchBytes, _MM_HINT_T0);
            const __m256i b0 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows)));
            const __m256i b1 = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + 16)));
#pragma GCC unroll 6
            for (std::size_t r = 0; r < Vectors; ++r) {
                std::int32_t both;
                std::memcpy(&both, vectors[r] + 2 * at, sizeof both);
                const __m256i pair = _mm256_set1_epi32(both);
                low[r] = addPairProducts(low[r], pair, b0), high[r] = addPairProducts(high[r], pair, b1);
            }
        }
#pragma GCC unroll 6
        for (std::size_t r = 0; r < Vectors; ++r) {
            panelkernel::addEightWidened(sums + r * kRowsPerPanel, low[r]);
            panelkernel::addEightWidened(sums + r * kRowsPerPanel + 8, high[r]);
        }
    }
}

template <bool Prefetch>
void sumPairsOfSize(std::size_t count, std::size_t pairs, const std::int16_t* const* vectors, const std::int8_t* panel, double* sums) {
    switch (count) {
    case 6: return sumPairsByPanel<6, Prefetch>(pairs, vectors, panel, sums);
    case 5: return sumPairsByPanel<5, Prefetch>(pairs, vectors, panel, sums);
    case 4: return sumPairsByPanel<4, Prefetch>(pairs, vectors, panel, sums);
    case 3: return sumPairsByPanel<3, Prefetch>(pairs, vectors, panel, sums);
    case 2: return sumPairsByPanel<2, Prefetch>(pairs, vectors, panel, sums);
    default: return sumPairsByPanel<1, Prefetch>(pairs, vectors, panel, sums);
    }
}

void sumQuantizedGroupOnAvxVnni(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                                const std::int16_t* const* group, std::size_t groupVectors, double* groupSums, bool firstReading) {
    constexpr std::size_t kPanelSums = panelkernel::kGroupVectors * kRowsPerPanel;
    const std::size_t depth = weight.depth();
    for (std::size_t depthBegin = 0; depthBegin < depth; depthBegin += panelkernel::kDepthBlock) {
        // Blocks start at even depths; the last pair of an odd depth holds the padding zero.
        const std::size_t blockDepth = depth - depthBegin < panelkernel::kDepthBlock ? depth - depthBegin : panelkernel::kDepthBlock;
        const std::int16_t* block[panelkernel::kGroupVectors];
        for (std::size_t r = 0; r < groupVectors; ++r) block[r] = group[r] + depthBegin;
        for (std::size_t panel = firstPanel; panel < endPanel; ++panel) {
            const std::int8_t* values = weight.panel(panel) + depthBegin * kRowsPerPanel;
            double* sums = groupSums + (panel - firstPanel) * kPanelSums;
            if (firstReading) sumPairsOfSize<true>(groupVectors, (blockDepth + 1) / 2, block, values, sums);
            else sumPairsOfSize<false>(groupVectors, (blockDepth + 1) / 2, block, values, sums);
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram::QUENDRA_ROADS
QUENDRA_ROAD_END

namespace coreml::mlprogram::QUENDRA_ROADS {

PanelRoadKernels avxVnniKernels(const PanelRoadKernels& avx2) {
    PanelRoadKernels kernels = avx2;
    kernels.road = PanelRoad::avxVnni;
    kernels.sumQuantizedGroup = sumQuantizedGroupOnAvxVnni;
    return kernels;
}

}  // namespace coreml::mlprogram::QUENDRA_ROADS
#endif
