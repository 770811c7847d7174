// The avxVnni road's kernels (PanelRoads.hpp): the avx2 road's, the 8-bit panels' pairs by
// AVX-VNNI's vpdpwssd on ymm, in the 256-bit integer kernel's loop (PanelKernel.hpp): 6 vectors
// by one panel of 16 rows, 12 accumulators of 8 int32, the vector's pair broadcast and the
// panel's 16 bytes of 8 rows widened to 16 bits; one instruction a pair and half-panel where the
// avx2 road takes two, the products never held apart; and the quads of bytes by 8-bit activations
// by its vpdpbusd on ymm, one instruction where the avx2 road widens them for two vpmaddwd.
#include "Platform/CoreML/MLProgram/Panels/PanelKernel.hpp"
#include "Platform/Accelerate/InstructionRegion.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
namespace coreml::mlprogram::QUENDRA_ROADS {
namespace {

// A pair of depths' products added to eight rows' sums in one instruction, vpdpwssd on ymm. The
// 256-bit kernel it steps is built for AVX2 (PANEL_KERNEL), whose functions take no AVX-VNNI
// intrinsic, so the instruction is written as itself, in its VEX form, and the road needs no
// region of its own; over SIMD Everywhere, the AVX-512 VL form, the same operation.
struct DotProductPairs {
    [[gnu::always_inline]] PANEL_KERNEL static __m256i step(__m256i sums, __m256i pair, __m256i rows) {
#if defined(QUENDRA_EMULATED_ROADS)
        return _mm256_dpwssd_epi32(sums, pair, rows);
#else
        __asm__("%{vex%} vpdpwssd %[rows], %[pair], %[sums]" : [sums] "+x"(sums) : [pair] "x"(pair), [rows] "x"(rows));
        return sums;
#endif
    }
};

// A quad of depths' unsigned bytes by eight rows' signed ones, added to their sums: vpdpbusd on
// ymm, written as itself as above.
struct DotProductQuads {
    [[gnu::always_inline]] PANEL_KERNEL static __m256i step(__m256i sums, __m256i quad, __m256i rows) {
#if defined(QUENDRA_EMULATED_ROADS)
        return _mm256_dpbusd_epi32(sums, quad, rows);
#else
        __asm__("%{vex%} vpdpbusd %[rows], %[quad], %[sums]" : [sums] "+x"(sums) : [quad] "x"(quad), [rows] "x"(rows));
        return sums;
#endif
    }
};

void sumByteGroupOnAvxVnni(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                           const std::uint8_t* const* group, std::size_t groupVectors, double* groupSums, bool firstReading) {
    panelkernel::sumByteGroup<DotProductQuads>(weight, firstPanel, endPanel, group, groupVectors, groupSums, firstReading);
}

void sumQuantizedGroupOnAvxVnni(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                                const std::int16_t* const* group, std::size_t groupVectors, double* groupSums, bool firstReading) {
    panelkernel::sumQuantizedGroup<DotProductPairs>(weight, firstPanel, endPanel, group, groupVectors, groupSums, firstReading);
}

}  // namespace

PanelRoadKernels avxVnniKernels(const PanelRoadKernels& avx2) {
    PanelRoadKernels kernels = avx2;
    kernels.road = PanelRoad::avxVnni;
    kernels.sumQuantizedGroup = sumQuantizedGroupOnAvxVnni;
    kernels.sumByteGroup = sumByteGroupOnAvxVnni;
    return kernels;
}

}  // namespace coreml::mlprogram::QUENDRA_ROADS
#endif
