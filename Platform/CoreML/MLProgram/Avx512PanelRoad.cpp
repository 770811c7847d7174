// The avx512 road's kernels (PanelRoads.hpp): the float panels on zmm fused multiply-adds, the
// 8-bit panels' pairs by vpmaddwd and vpaddd on zmm (WidePanelKernel.hpp).
#include "Platform/CoreML/MLProgram/PanelKernel.hpp"
#include "Platform/Accelerate/InstructionRegion.hpp"
#include "Platform/CoreML/MLProgram/PanelRoads.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
// The wide kernel header is included inside this region so that its templates are built with these
// instruction sets. The shared headers come before it and stay outside.
QUENDRA_ROAD_BEGIN("avx512f,avx512bw,avx512vl,fma,f16c")
#include "Platform/CoreML/MLProgram/WidePanelKernel.hpp"

namespace coreml::mlprogram::QUENDRA_ROADS {
namespace {

// The base is always panel 0; the rows to compute are chosen by firstRow and weightRows.
void multiplyHalvesOnAvx512(const HalfPanels& weight, std::size_t firstRow, std::size_t weightRows, const PanelActivations& activations,
                            std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results) {
    widekernel::multiplyPanels<widekernel::WideHalves>(weight.panel(0), weight.depth(), firstRow, weightRows, activations, vectors, out,
                                                       outStride, results);
}

// Takes bare panels of the given width, so the row range is the whole of it, from 0 to width.
void multiplyFloatsOnAvx512(const float* panels, std::size_t depth, std::size_t width, const PanelActivations& activations,
                            std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results) {
    widekernel::multiplyPanels<widekernel::WideFloats>(panels, depth, 0, width, activations, vectors, out, outStride, results);
}

void sumQuantizedGroupOnAvx512(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                               const std::int16_t* const* group, std::size_t groupVectors, double* groupSums, bool firstReading) {
    widekernel::sumQuantizedGroup<widekernel::MultiplyAddPairs>(weight, firstPanel, endPanel, group, groupVectors, groupSums,
                                                                firstReading);
}

}  // namespace
}  // namespace coreml::mlprogram::QUENDRA_ROADS
// The region closes before avx512Kernels, which only fills in a table and needs none of these
// instructions.
QUENDRA_ROAD_END

namespace coreml::mlprogram::QUENDRA_ROADS {

// Starts from the avx2 table and replaces the road and three kernels. Any other entry stays the
// avx2 one, so a machine on this road must support that one's instructions too.
PanelRoadKernels avx512Kernels(const PanelRoadKernels& avx2) {
    // Works on a copy, so the caller's avx2 table is unchanged.
    PanelRoadKernels kernels = avx2;
    kernels.road = PanelRoad::avx512;
    kernels.multiplyHalves = multiplyHalvesOnAvx512;
    kernels.multiplyFloats = multiplyFloatsOnAvx512;
    kernels.sumQuantizedGroup = sumQuantizedGroupOnAvx512;
    return kernels;
}

}  // namespace coreml::mlprogram::QUENDRA_ROADS
#endif
