#pragma once
// The instruction sets the panel products run on (their roads), chosen once per process by the
// processor's features: the widest it has of
//
//   avx2        256 bits: fused multiply-adds on ymm (PanelKernel.hpp), the 8-bit panels' pairs by
//               vpmaddwd and vpaddd on ymm;
//   avxVnni     the same, the pairs by AVX-VNNI's vpdpwssd on ymm (a processor with AVX-VNNI but
//               no AVX-512);
//   avx512      512 bits (AVX-512 F, BW, VL): fused multiply-adds on zmm, a group of vectors
//               by up to four panels at once (WidePanelKernel.hpp), the pairs by vpmaddwd on zmm;
//   avx512Vnni  the same, the pairs by AVX-512 VNNI's vpdpwssd on zmm.
//
// Every road gives the same bits: a float result is each lane's fused multiply-adds from zero in
// depth order, block by block, added to its start (and rounded) as the 256-bit kernel does, and
// an 8-bit product's integer sums are exact on each. (u8 × s8 vpdpbusd is not used: it would
// need the activations quantized to 8 bits, not 16.) A processor without AVX2, FMA and F16C runs
// none of them (halfPanelKernelRuns()).
#include "Platform/CoreML/MLProgram/Panels/HalfPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/QuantizedPanels.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace coreml::mlprogram {

enum class PanelRoad { avx2, avxVnni, avx512, avx512Vnni };

std::string_view panelRoadName(PanelRoad road);
// Every road, narrowest first.
const std::vector<PanelRoad>& allPanelRoads();
// Whether this processor (and its system, which must save the wide registers) runs `road`.
bool processorRunsPanelRoad(PanelRoad road);

// A quantized product's sums for one group of up to kPanelGroupVectors vectors (vector r's 16-bit
// integers from group[r] on, over the weight's whole padded depth) against the weight's panels
// [firstPanel, endPanel): groupSums[(panel − firstPanel) · kPanelGroupVectors · kRowsPerPanel +
// r · kRowsPerPanel + row] += Σ q_r · weight level, exactly; panels prefetched as they are read
// when this is their `firstReading`.
using QuantizedGroupSums = void (*)(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                                    const std::int16_t* const* group, std::size_t groupVectors, double* groupSums,
                                    bool firstReading);

// A quantized product's activation vector made ready (QuantizedActivations): its largest
// magnitude max |a[i]| over i < count, `finite` cleared by a value that is not finite; and its
// levels q[i] = a[i] · inverse rounded to the nearest integer (ties to even; in float where the
// inverse is a float, else in double) within ±32767, returning Σ q.
using LargestMagnitude = float (*)(const float* a, std::size_t count, bool& finite);
using QuantizedLevels = std::int64_t (*)(const float* a, std::size_t count, double inverse, std::int16_t* q);

// One road's kernels: multiplyHalfPanels' and multiplyFloatPanels' work (their contracts), the
// quantized products' sums, and the steps that quantize their activations.
struct PanelRoadKernels {
    PanelRoad road;
    decltype(&multiplyHalfPanels) multiplyHalves;
    void (*multiplyFloats)(const float* panels, std::size_t depth, std::size_t width, const PanelActivations& activations,
                           std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results);
    QuantizedGroupSums sumQuantizedGroup;
    LargestMagnitude largestMagnitude;
    QuantizedLevels quantizedLevels;
};

// The kernels of `road`; only for a road the processor runs.
const PanelRoadKernels& panelRoadKernels(PanelRoad road);
// The road this process runs its products on: the widest the processor runs; and its kernels.
PanelRoad chosenPanelRoad();
const PanelRoadKernels& chosenPanelRoadKernels();

// Each road's own kernels, built into the library's sources of that road: a road takes its
// narrower road's kernels and replaces those it has its own of.
namespace roads {
void multiplyHalfPanelsOnAvx2(const HalfPanels& weight, std::size_t firstRow, std::size_t weightRows,
                              const PanelActivations& activations, std::size_t vectors, float* out, std::size_t outStride,
                              const PanelResults& results);
void multiplyFloatPanelsOnAvx2(const float* panels, std::size_t depth, std::size_t width, const PanelActivations& activations,
                               std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results);
void sumQuantizedGroupOnAvx2(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                             const std::int16_t* const* group, std::size_t groupVectors, double* groupSums, bool firstReading);
float largestMagnitudeOnAvx2(const float* a, std::size_t count, bool& finite);
std::int64_t quantizedLevelsOnAvx2(const float* a, std::size_t count, double inverse, std::int16_t* q);
PanelRoadKernels avxVnniKernels(const PanelRoadKernels& avx2);
PanelRoadKernels avx512Kernels(const PanelRoadKernels& avx2);
PanelRoadKernels avx512VnniKernels(const PanelRoadKernels& avx512);
}  // namespace roads

}  // namespace coreml::mlprogram
