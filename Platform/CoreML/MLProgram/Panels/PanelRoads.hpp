#pragma once
// The instruction sets the panel products run on (their roads):
//
//   avx2        256 bits: fused multiply-adds on ymm (PanelKernel.hpp), the 8-bit panels' pairs by
//               vpmaddwd and vpaddd on ymm, their quads of bytes by vpmaddwd of them widened;
//   avxVnni     the same, the pairs by AVX-VNNI's vpdpwssd on ymm, the quads by its vpdpbusd;
//   avx512      512 bits (AVX-512 F, BW, VL): fused multiply-adds on zmm, a group of vectors
//               by up to four panels at once (WidePanelKernel.hpp), the pairs by vpmaddwd on zmm,
//               the quads by vpmaddwd of them widened;
//   avx512Vnni  the same, the pairs by AVX-512 VNNI's vpdpwssd on zmm, the quads by its vpdpbusd.
//
// Every road gives the same bits: a float result is each lane's fused multiply-adds from zero in
// depth order, block by block, added to its start (and rounded) as the 256-bit kernel does, and
// an 8-bit product's integer sums are exact on each, at either width of activations
// (QuantizedPanels.hpp). A processor without AVX2, FMA and F16C runs none of them
// (halfPanelKernelRuns()).
//
// Since no road changes a result, each kind of work (PanelWork) takes the road found fastest for
// it on the processor, once per process (fastestPanelRoads: the widest road, but where a
// processor was measured to run a narrower one faster: a rule, not a timing at load), or the one
// road VELOMIR_PANEL_ROAD names for every kind (benchmarks and tests compare the roads so).
// The 8-bit panels' activations are quantized to 8 bits where the byte sums' road has VNNI
// (vpdpbusd makes twice the multiply-adds of vpdpwssd a cycle), else to 16;
// VELOMIR_QUANTIZED_ACTIVATION_BITS=16 or 8 forces a width.
#include "Platform/CoreML/MLProgram/Panels/FloatPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/HalfPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/QuantizedPanels.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// The same at eight bits: the sums of a group of up to kPanelGroupVectors vectors of unsigned
// bytes (vector r's from group[r] on, over the weight's whole padded depth) against panels packed
// four depths together: groupSums[...] += Σ u_r · weight level, exactly, laid out as
// QuantizedGroupSums's.
using ByteGroupSums = void (*)(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                               const std::uint8_t* const* group, std::size_t groupVectors, double* groupSums, bool firstReading);
// How a group's byte sums become its results (ByteGroupResults), as multiplyQuantizedPanels
// scales them: vector r's result for the weight's stored row w (w from firstPanel's first row on)
// is start(r, w) + float((scales[w] · activationScales[r]) · (double(Σ u · q − levelSums[w] ·
// activationZeros[r]) − zeros[w] · activationSums[r])) in double, each step the scalar form's,
// rounded to half precision when `round`; written to out[r · outStride + w − the first row]. The
// integer Σ (u − z) · q is exact in int32 (its size at most 255 · 128 a depth, below 2^31 up to
// kDeepestByteResultsDepth), so its int32 arithmetic modulo 2^32 gives it, the level sums' low
// 32 bits serving for theirs; as a double it is the very value the scalar form's subtraction of
// doubles gives. The weight's terms are QuantizedPanels' wideScales, wideZeros and
// narrowLevelSums. start(r, w) is start[r · startStride + (w − the first row) / 16 ·
// startPanelStep + w % 16]: the results themselves, a row of biases (startStride 0) or sixteen
// zeros (both steps 0). Every scale of the group's vectors is a number (they all quantized).
struct ByteGroupScaling {
    const double* scales;
    const double* zeros;
    const std::int32_t* levelSums;
    bool zeroPoints;  // whether any of `zeros` is not 0: else that step is left out (it adds ±0)
    const double* activationScales;
    const std::int32_t* activationZeros;
    const double* activationSums;
    float* out;
    std::size_t outStride;
    const float* start;
    std::size_t startStride, startPanelStep;
    bool round;
};
// A group's results from its byte sums in one pass, while its sums are still in int32 (the
// ByteGroupSums of a weight no deeper than kDeepestByteResultsDepth, then `scaling`), for panels
// [firstPanel, endPanel) wholly inside the product's rows; the same bits as those sums scaled one
// by one. A road without one (nullptr) leaves the scaling to the product.
using ByteGroupResults = void (*)(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                                  const std::uint8_t* const* group, std::size_t groupVectors, const ByteGroupScaling& scaling,
                                  bool firstReading);
// The deepest weight whose byte sums stay in int32 over the whole depth: 64 depth blocks of 1024
// (64 · 1024 · 255 · 128 is below 2^31).
inline constexpr std::size_t kDeepestByteResultsDepth = std::size_t(64) * 1024;
static_assert(kDeepestByteResultsDepth * 255 * 128 < (std::size_t(1) << 31));
// A vector's range: lowest = min(0, min a[i]), highest = max(0, max a[i]) over i < count,
// `finite` cleared by a value that is not finite.
using ValueRange = void (*)(const float* a, std::size_t count, float& lowest, float& highest, bool& finite);
// Its bytes u[i] = zero + a[i] · inverse rounded to the nearest integer (ties to even; in float
// where the inverse is a float, else in double), within [0, 255]; returns Σ u.
using ByteLevels = std::int64_t (*)(const float* a, std::size_t count, double inverse, std::int32_t zero, std::uint8_t* u);

// One road's kernels: multiplyHalfPanels', multiplyFloatPanels' and multiplyFloatWindows' work
// (their contracts; the last none on a road that packs a convolution's windows instead), the
// quantized products' sums, and the steps that quantize their activations.
struct PanelRoadKernels {
    PanelRoad road;
    decltype(&multiplyHalfPanels) multiplyHalves;
    void (*multiplyFloats)(const float* panels, std::size_t depth, std::size_t width, const PanelActivations& activations,
                           std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results);
    QuantizedGroupSums sumQuantizedGroup;
    LargestMagnitude largestMagnitude;
    QuantizedLevels quantizedLevels;
    ByteGroupSums sumByteGroup;
    ValueRange valueRange;
    ByteLevels byteLevels;
    decltype(&multiplyFloatWindows) multiplyWindows;
    ByteGroupResults byteGroupResults = nullptr;
};

// The kernels of `road`; only for a road the processor runs.
const PanelRoadKernels& panelRoadKernels(PanelRoad road);

// The kinds of work a road's kernels do, each on a road of its own: the half-precision panels'
// products, the float panels', the 8-bit panels' sums by 16-bit activations, the quantizing of
// their activations (largestMagnitude, quantizedLevels, valueRange and byteLevels), and the sums
// by 8-bit activations.
enum class PanelWork { halfPanels, floatPanels, quantizedSums, activationQuantizing, byteSums };
inline constexpr std::size_t kPanelWorkKinds = 5;
std::string_view panelWorkName(PanelWork work);
const std::array<PanelWork, kPanelWorkKinds>& allPanelWork();

// The road each kind of work takes.
struct PanelRoadChoice {
    std::array<PanelRoad, kPanelWorkKinds> roads{};

    PanelRoad of(PanelWork work) const { return roads[static_cast<std::size_t>(work)]; }
    static PanelRoadChoice everyKindOn(PanelRoad road);
    bool operator==(const PanelRoadChoice&) const = default;
};
// "avx512" where every kind takes that road; else each kind's, as "half-panels avx512,
// float-panels avx512, quantized-sums avx512, activation-quantizing avx512, byte-sums avx512-vnni".
std::string describePanelRoads(const PanelRoadChoice& choice);

// What the choice of roads reads of a processor: the roads it runs, and which it is.
struct PanelProcessor {
    std::array<bool, 4> runs{};  // by PanelRoad
    bool amd = false;
    unsigned family = 0;  // cpuid's family, the extended family added

    bool runsRoad(PanelRoad road) const { return runs[static_cast<std::size_t>(road)]; }
};
PanelProcessor thisPanelProcessor();

// Each kind's fastest road on `processor`, of those it runs: the widest (for the kinds a VNNI
// road has no kernels of its own for, the road it takes them from), but on a processor whose
// figures (bench/README.md) found a narrower road faster for a kind, that road (on Zen 5 the
// sums by 16-bit activations without VNNI).
PanelRoadChoice fastestPanelRoads(const PanelProcessor& processor);

// The road a value of VELOMIR_PANEL_ROAD forces ("avx2", "avx-vnni", "avx512" or "avx512-vnni"):
// none when the value is absent or empty; std::invalid_argument, saying why, for a name that is
// no road or a road `processor` does not run.
inline constexpr const char* kPanelRoadVariable = "VELOMIR_PANEL_ROAD";
std::optional<PanelRoad> panelRoadForcedBy(const char* value, const PanelProcessor& processor);

// The roads this process runs its products on: VELOMIR_PANEL_ROAD's road for every kind where it
// is set, else fastestPanelRoads(thisPanelProcessor()); std::invalid_argument on its first call
// where the variable is refused (panelRoadForcedBy), and on every call after. Whether a road was
// forced; and the kernels: each kind's from its road's (`road` there the half panels' road).
PanelRoadChoice chosenPanelRoads();
bool panelRoadIsForced();
const PanelRoadKernels& chosenPanelRoadKernels();

// The activations' width where `choice`'s roads run: eight bits where the byte sums' road has
// VNNI, else sixteen.
ActivationBits fastestActivationBits(const PanelRoadChoice& choice);
// The width a value of VELOMIR_QUANTIZED_ACTIVATION_BITS forces ("8" or "16"): none when absent
// or empty; std::invalid_argument, saying why, for any other value.
inline constexpr const char* kActivationBitsVariable = "VELOMIR_QUANTIZED_ACTIVATION_BITS";
std::optional<ActivationBits> activationBitsForcedBy(const char* value);
// This process's width: the variable's where it is set, else fastestActivationBits of the roads
// chosen; std::invalid_argument where the variable (or VELOMIR_PANEL_ROAD) is refused. And
// "8-bit" or "16-bit", with "(forced)" after a forced one, for benchmarks to print.
ActivationBits chosenActivationBits();
std::string describeActivationBits();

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
void sumByteGroupOnAvx2(const QuantizedPanels& weight, std::size_t firstPanel, std::size_t endPanel,
                        const std::uint8_t* const* group, std::size_t groupVectors, double* groupSums, bool firstReading);
void valueRangeOnAvx2(const float* a, std::size_t count, float& lowest, float& highest, bool& finite);
std::int64_t byteLevelsOnAvx2(const float* a, std::size_t count, double inverse, std::int32_t zero, std::uint8_t* u);
PanelRoadKernels avxVnniKernels(const PanelRoadKernels& avx2);
PanelRoadKernels avx512Kernels(const PanelRoadKernels& avx2);
PanelRoadKernels avx512VnniKernels(const PanelRoadKernels& avx512);
}  // namespace roads

}  // namespace coreml::mlprogram
