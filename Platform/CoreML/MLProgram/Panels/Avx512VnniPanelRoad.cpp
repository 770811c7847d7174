// The avx512Vnni road's kernels (PanelRoads.hpp): the avx512 road's, the 8-bit panels' pairs by
// AVX-512 VNNI's vpdpwssd on zmm and their quads by its vpdpbusd (WidePanelKernel.hpp).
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

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
QUENDRA_ROAD_BEGIN("avx512f,avx512bw,avx512vl,avx512vnni,fma,f16c")
#include "Platform/CoreML/MLProgram/Panels/WidePanelKernel.hpp"

namespace coreml::mlprogram::QUENDRA_ROADS {
namespace {

// A pair of depths multiplied and added to the rows' sums in one instruction.
struct DotProductPairs {
    [[gnu::always_inline]] static __m512i step(__m512i sums, __m512i pair, __m512i rows) { return _mm512_dpwssd_epi32(sums, pair, rows); }
};

// A quad of depths' unsigned bytes by the rows' signed ones, added to the rows' sums in one
// instruction.
// Written as itself, its sums tied to its result: through the intrinsic GCC copied every
// accumulator to another register each step in the loops of fewer than four panels.
struct DotProductQuads {
    [[gnu::always_inline]] static __m512i step(__m512i sums, __m512i quad, __m512i rows) {
#if defined(QUENDRA_EMULATED_ROADS)
        return _mm512_dpbusd_epi32(sums, quad, rows);
#else
        __asm__("vpdpbusd %[rows], %[quad], %[sums]" : [sums] "+v"(sums) : [quad] "v"(quad), [rows] "v"(rows));
        return sums;
#endif
    }
};

void sumByteGroupOnAvx512Vnni(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                              const std::uint8_t* const* group, std::size_t groupVectors, double* groupSums, bool firstReading) {
    widekernel::sumByteGroup<DotProductQuads>(weight, firstPanel, endPanel, group, groupVectors, groupSums, firstReading);
}

void byteGroupResultsOnAvx512Vnni(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                                  const std::uint8_t* const* group, std::size_t groupVectors, const ByteGroupScaling& scaling,
                                  bool firstReading) {
    widekernel::byteGroupResults<DotProductQuads>(weight, firstPanel, endPanel, group, groupVectors, scaling, firstReading);
}

void sumQuantizedGroupOnAvx512Vnni(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                                   const std::int16_t* const* group, std::size_t groupVectors, double* groupSums, bool firstReading) {
    widekernel::sumQuantizedGroup<DotProductPairs>(weight, firstPanel, endPanel, group, groupVectors, groupSums, firstReading);
}

}  // namespace
}  // namespace coreml::mlprogram::QUENDRA_ROADS
QUENDRA_ROAD_END

namespace coreml::mlprogram::QUENDRA_ROADS {

PanelRoadKernels avx512VnniKernels(const PanelRoadKernels& avx512) {
    PanelRoadKernels kernels = avx512;
    kernels.road = PanelRoad::avx512Vnni;
    kernels.sumQuantizedGroup = sumQuantizedGroupOnAvx512Vnni;
    kernels.sumByteGroup = sumByteGroupOnAvx512Vnni;
    kernels.byteGroupResults = byteGroupResultsOnAvx512Vnni;
    return kernels;
}

}  // namespace coreml::mlprogram::QUENDRA_ROADS
#endif
