// The panel kernels on every road (PanelRoads.hpp) by one table of shapes: the float panels (of
// half-precision weights and of a matmul's float operand) against their fixed order of float
// sums bit for bit, and the 8-bit panels' sums against the exact integer sums, at every edge of
// the blocking (groups of fewer vectors, runs of fewer panels, panels partly inside the rows,
// depths past a block, odd depths, sums past an int32 flush), by 16-bit activations and by bytes;
// a convolution's windows read in place against the same windows packed, where a road reads them
// so; and the activations' quantizing, to 16 bits and to bytes, against the plain rounding (lengths
// past a block of 16 and past a chunk of sums, ties, an inverse scale past float's range, values
// that are not finite). A road this processor runs is run
// on it; a road it lacks is skipped, and its logic runs instead on SIMD Everywhere's portable
// intrinsics (the same sources built again), given AVX2. And the choice of roads: each kind of
// work on the road the rule finds fastest for its processor, or on the one VELOMIR_PANEL_ROAD
// forces, a value naming no road the processor runs refused.
#include "Platform/CoreML/MLProgram/Panels/FloatPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"
#include "Platform/CoreML/MLProgram/Panels/testdata/EmulatedPanelRoads.hpp"
#include "Platform/CoreML/MLProgram/Panels/testdata/PanelSumOrder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace coreml::mlprogram {
namespace {

using accelerate::Float16;
using testing::uniformValues;

alignas(64) constexpr float kSixteenZerosForTests[kRowsPerPanel] = {};

// A road to test: one this processor runs, or a wide road's emulation.
struct RoadUnderTest {
    PanelRoad road;
    bool emulated;
};

std::string roadLabel(const RoadUnderTest& road) {
    std::string name(panelRoadName(road.road));
    for (char& c : name)
        if (c == '-') c = '_';
    return road.emulated ? "emulated_" + name : name;
}

void PrintTo(const RoadUnderTest& road, std::ostream* out) { *out << roadLabel(road); }

// The road's kernels, or why it does not run here.
std::optional<PanelRoadKernels> kernelsOf(const RoadUnderTest& under, std::string& whyNot) {
    if (!halfPanelKernelRuns()) {
        whyNot = "this processor has no AVX2, FMA and F16C: no panel road runs here";
        return std::nullopt;
    }
    if (!under.emulated) {
        if (processorRunsPanelRoad(under.road)) return panelRoadKernels(under.road);
        whyNot = "this processor lacks the " + std::string(panelRoadName(under.road)) +
                 " road's instructions (its logic runs emulated in the emulated_ case)";
        return std::nullopt;
    }
#if defined(__x86_64__)
    const PanelRoadKernels avx2 = panelRoadKernels(PanelRoad::avx2);
    switch (under.road) {
    case PanelRoad::avxVnni: return emulatedroads::avxVnniKernels(avx2);
    case PanelRoad::avx512: return emulatedroads::avx512Kernels(avx2);
    case PanelRoad::avx512Vnni: return emulatedroads::avx512VnniKernels(emulatedroads::avx512Kernels(avx2));
    case PanelRoad::avx2: break;
    }
#endif
    whyNot = "no emulation of this road";
    return std::nullopt;
}

// Where a float product's results start.
enum class Start { fromOut, fromBias, fromZero, fromVectorStarts };

// A float panel product: `vectors` activation vectors of `depth` by the weight rows [firstRow,
// firstRow + rows) of a weight of `weightRows` rows (for a matmul's operand, first row 0 and
// `rows` columns).
struct FloatShape {
    std::string name;
    std::size_t vectors, depth, weightRows, firstRow, rows;
    Start start;
    bool round;
};

const std::vector<FloatShape>& floatShapes() {
    static const std::vector<FloatShape> shapes{
        {"a full group by a run of four panels", 6, 64, 64, 0, 64, Start::fromZero, false},
        {"groups of 6, 6 and 5 by runs of four and one, from a bias", 17, 130, 80, 0, 80, Start::fromBias, false},
        {"rows partly inside their first and last panels, two blocks deep, rounded", 13, 1100, 96, 7, 45, Start::fromOut, true},
        {"one vector by one row inside one panel, rounded", 1, 9, 16, 3, 1, Start::fromZero, true},
        {"seven panels (four and three) from the second on, from a bias, rounded", 7, 33, 144, 16, 112, Start::fromBias, true},
        {"three blocks deep by two panels and a part, added to the results", 4, 2053, 40, 0, 40, Start::fromOut, false},
    };
    return shapes;
}

// The product's results on `kernels`, half-precision weights or (`floatOperand`) a matmul's float
// operand packed by the tile, and the fixed-order sums they must be bit for bit.
void expectFloatProductIsTheFixedOrderSums(const PanelRoadKernels& kernels, const FloatShape& s, bool floatOperand) {
    SCOPED_TRACE(s.name + (floatOperand ? ", a float operand" : ", half-precision weights"));
    std::vector<Float16> halves(s.weightRows * s.depth);
    std::vector<float> weight = uniformValues(halves.size(), 21);
    accelerate::convertFloatToHalf(weight, halves);
    accelerate::convertHalfToFloat(halves, weight);  // both forms hold the same values
    const std::vector<float> a = uniformValues(s.vectors * s.depth, 22), bias = uniformValues(s.rows, 23);
    const std::vector<float> before = uniformValues(s.vectors * (s.rows + 5), 24);
    const std::size_t stride = s.rows + 5;  // results further apart than the rows are wide
    std::vector<float> out = before;
    const PanelResults results{s.start == Start::fromOut, s.start == Start::fromBias ? bias.data() : nullptr, s.round};
    const PanelActivations activations{a.data(), s.depth};
    if (floatOperand) {
        // The operand's columns are the weight's rows [firstRow, firstRow + rows), stored as rows.
        std::vector<float> panels(floatPanelElements(s.depth, s.rows));
        packFloatPanels({weight.data(), nullptr, s.depth, true}, s.depth, s.firstRow, s.rows, panels.data());
        kernels.multiplyFloats(panels.data(), s.depth, s.rows, activations, s.vectors, out.data(), stride, results);
    } else {
        const LazyHalfPanels lazy(halves.data(), halves.size());
        kernels.multiplyHalves(*lazy.panels(s.depth), s.firstRow, s.rows, activations, s.vectors, out.data(), stride, results);
    }
    // The sums, the same for every road and both forms: worked out once per shape.
    static std::map<std::string, std::vector<float>> sumsOfShape;
    std::vector<float>& expected = sumsOfShape[s.name];
    if (expected.empty())
        for (std::size_t v = 0; v < s.vectors; ++v)
            for (std::size_t w = 0; w < s.rows; ++w) {
                const std::size_t row = s.firstRow + w;
                const float start = s.start == Start::fromOut ? before[v * stride + w] : s.start == Start::fromBias ? bias[w] : 0.0f;
                expected.push_back(testing::panelSum(start, a.data() + v * s.depth,
                                                     [&](std::size_t p) { return weight[row * s.depth + p]; }, s.depth));
                if (s.round) accelerate::roundToHalfPrecision({&expected.back(), 1});
            }
    for (std::size_t v = 0; v < s.vectors; ++v) {
        for (std::size_t w = 0; w < s.rows; ++w)
            ASSERT_EQ(out[v * stride + w], expected[v * s.rows + w]) << "vector " << v << ", weight row " << s.firstRow + w;
        for (std::size_t w = s.rows; w < stride; ++w) ASSERT_EQ(out[v * stride + w], before[v * stride + w]) << "written past the rows";
    }
}

// A stride-1 convolution's windows read in place: `vectors` kernel rows by the windows of `width`
// positions over `channels` input planes of `taps` taps `dilation` apart.
struct WindowShape {
    std::string name;
    std::size_t vectors, channels, taps, dilation, width;
    Start start;
    bool round;
};

// On a road that reads windows in place, its results against its own kernel's on the same windows
// packed, bit for bit, and nothing written past the positions.
void expectWindowsInPlaceAreTheirPackedPanels(const PanelRoadKernels& kernels, const WindowShape& s) {
    SCOPED_TRACE(s.name);
    const std::size_t depth = s.channels * s.taps, plane = s.width + (s.taps - 1) * s.dilation + 3;
    const std::vector<float> input = uniformValues(s.channels * plane, 31), a = uniformValues(s.vectors * depth, 32);
    const std::vector<float> bias = uniformValues(s.width, 33), before = uniformValues(s.vectors * (s.width + 5), 34);
    std::vector<std::size_t> offsets;
    for (std::size_t ic = 0; ic < s.channels; ++ic)
        for (std::size_t tap = 0; tap < s.taps; ++tap) offsets.push_back(ic * plane + tap * s.dilation);
    const float* start = input.data() + 2;
    std::vector<float> panels(floatPanelElements(depth, s.width));
    for (std::size_t panel = 0; panel < s.width / kRowsPerPanel; ++panel)
        for (std::size_t p = 0; p < depth; ++p)
            for (std::size_t c = 0; c < kRowsPerPanel; ++c)
                panels[(panel * depth + p) * kRowsPerPanel + c] = start[offsets[p] + panel * kRowsPerPanel + c];
    const std::size_t stride = s.width + 5;
    const PanelResults results{s.start == Start::fromOut, s.start == Start::fromBias ? bias.data() : nullptr, s.round};
    std::vector<float> packed = before, inPlace = before;
    // Vector starts (a value a vector, sixteen times) against the packed product added to its
    // results filled with them; the in-place product must not read what the results held.
    std::vector<float> vectorStarts;
    const std::vector<float> perVector = uniformValues(s.vectors, 35);
    if (s.start == Start::fromVectorStarts)
        for (std::size_t v = 0; v < s.vectors; ++v) {
            vectorStarts.insert(vectorStarts.end(), kRowsPerPanel, perVector[v]);
            std::fill_n(packed.begin() + std::ptrdiff_t(v * stride), s.width, perVector[v]);
        }
    const PanelResults packedResults = s.start == Start::fromVectorStarts ? PanelResults{true, nullptr, s.round} : results;
    kernels.multiplyFloats(panels.data(), depth, s.width, {a.data(), depth}, s.vectors, packed.data(), stride, packedResults);
    kernels.multiplyWindows({start, offsets.data(), vectorStarts.empty() ? nullptr : vectorStarts.data()}, depth, s.width, {a.data(), depth},
                            s.vectors, inPlace.data(), stride, results);
    for (std::size_t v = 0; v < s.vectors; ++v)
        for (std::size_t w = 0; w < stride; ++w)
            ASSERT_EQ(inPlace[v * stride + w], packed[v * stride + w]) << "vector " << v << ", position " << w;
}

// A quantized group's sums: `vectors` (1 to 6) vectors by the panels [firstPanel, endPanel) of a
// weight of `weightRows` rows of `depth`, its levels all −128 when `extreme`.
struct SumShape {
    std::string name;
    std::size_t vectors, depth, weightRows, firstPanel, endPanel;
    bool extreme;
};

const std::vector<SumShape>& sumShapes() {
    static const std::vector<SumShape> shapes{
        {"one pair, one vector, one panel", 1, 2, 16, 0, 1, false},
        {"an odd depth, a full group by a run of four", 6, 7, 64, 0, 4, false},
        {"past a flush, five vectors by five panels (four and one)", 5, 600, 80, 0, 5, false},
        {"three blocks deep, four vectors by three panels from the second", 4, 2100, 70, 1, 4, false},
        {"extreme levels past the flush, two vectors by nine panels", 2, 1030, 140, 0, 9, true},
        {"three vectors by two panels, the last one ragged", 3, 33, 27, 0, 2, false},
        {"past 64 depth blocks at the largest sums, one vector by one panel", 1, 66000, 16, 0, 1, true},
    };
    return shapes;
}

// A group's sums on `kernels` against the exact integer sums, by 16-bit vectors (`Element`
// std::int16_t, at their extreme all −32767) on panels of pairs, or by byte vectors (std::uint8_t,
// at their extreme all 255) on panels of quads, against levels all −128 at the extreme.
template <typename Element>
void expectGroupSumsAreExact(const PanelRoadKernels& kernels, const SumShape& s) {
    constexpr bool kBytes = std::is_same_v<Element, std::uint8_t>;
    SCOPED_TRACE(s.name + (kBytes ? ", by bytes" : ""));
    constexpr std::size_t kPanelSums = kPanelGroupVectors * kRowsPerPanel;
    std::mt19937 generator(31);
    std::uniform_int_distribution<int> level(-128, 127), activation(kBytes ? 0 : -32767, kBytes ? 255 : 32767);
    std::vector<std::int8_t> levels(s.weightRows * s.depth);
    for (auto& value : levels) value = static_cast<std::int8_t>(s.extreme ? -128 : level(generator));
    QuantizedRows rows;
    rows.values = levels.data(), rows.rows = s.weightRows, rows.columns = s.depth;
    rows.scales.assign(s.weightRows, 1.0f), rows.zeros.assign(s.weightRows, 0.0f);
    const ActivationBits bits = kBytes ? ActivationBits::eight : ActivationBits::sixteen;
    const QuantizedPanels panels(rows, bits);
    const std::size_t padded = panelDepth(s.depth, QuantizedPanels::depthsTogetherFor(bits));
    std::vector<std::vector<Element>> vectors(s.vectors, std::vector<Element>(padded, 0));
    for (auto& vector : vectors)
        for (std::size_t p = 0; p < s.depth; ++p) vector[p] = static_cast<Element>(s.extreme ? (kBytes ? 255 : -32767) : activation(generator));
    const Element* group[kPanelGroupVectors] = {};
    for (std::size_t r = 0; r < s.vectors; ++r) group[r] = vectors[r].data();
    const std::size_t panelCount = s.endPanel - s.firstPanel;
    std::vector<double> sums(panelCount * kPanelSums, 0.0);
    for (const bool firstReading : {true, false}) {
        std::fill(sums.begin(), sums.end(), 0.0);
        if constexpr (kBytes) kernels.sumByteGroup(panels, s.firstPanel, s.endPanel, group, s.vectors, sums.data(), firstReading);
        else kernels.sumQuantizedGroup(panels, s.firstPanel, s.endPanel, group, s.vectors, sums.data(), firstReading);
        for (std::size_t j = 0; j < panelCount; ++j)
            for (std::size_t r = 0; r < s.vectors; ++r)
                for (std::size_t lane = 0; lane < kRowsPerPanel; ++lane) {
                    const std::size_t row = (s.firstPanel + j) * kRowsPerPanel + lane;
                    std::int64_t exact = 0;
                    for (std::size_t p = 0; row < s.weightRows && p < s.depth; ++p)
                        exact += std::int64_t(vectors[r][p]) * levels[row * s.depth + p];
                    ASSERT_EQ(sums[j * kPanelSums + r * kRowsPerPanel + lane], double(exact))
                        << "vector " << r << ", weight row " << row << (firstReading ? ", prefetching" : "");
                }
    }
}

// A group's results scaled from its byte sums in one pass (a road's ByteGroupResults): `vectors`
// byte vectors of `depth` by the panels [firstPanel, endPanel) of a weight of `weightRows` rows,
// its rows' zero points drawn or all 0, started from the results, a row of biases or zero, and
// rounded to half precision or not.
struct ByteResultsShape {
    std::string name;
    std::size_t vectors, depth, weightRows, firstPanel, endPanel;
    bool zeroPoints;
    Start start;
    bool round;
};

const std::vector<ByteResultsShape>& byteResultsShapes() {
    static const std::vector<ByteResultsShape> shapes{
        {"a full group by a run of four panels, from zero", 6, 64, 64, 0, 4, false, Start::fromZero, false},
        {"five vectors by five panels (four and one) from the second, zero points, from a bias, rounded", 5, 1030, 112, 1, 6, true,
         Start::fromBias, true},
        {"one vector by one panel, a ragged depth, added to the results", 1, 33, 16, 0, 1, true, Start::fromOut, false},
        {"three blocks deep, three vectors by seven panels (four and three), rounded into the results", 3, 2100, 112, 0, 7, false,
         Start::fromOut, true},
        {"two vectors by six panels (four and two), zero points, from zero", 2, 256, 96, 0, 6, true, Start::fromZero, false},
        {"a full group by two runs of four panels from the third, zero points, from a bias, rounded", 6, 512, 160, 2, 10, true,
         Start::fromBias, true},
    };
    return shapes;
}

// The road's results against its own exact sums (sumByteGroup, checked above) scaled in the
// scalar form, bit for bit; nothing written past the panels' rows.
void expectByteResultsAreTheScaledSums(const PanelRoadKernels& kernels, const ByteResultsShape& s) {
    SCOPED_TRACE(s.name);
    std::mt19937 generator(41);
    std::uniform_int_distribution<int> level(-128, 127), byte(0, 255);
    std::uniform_real_distribution<float> scale(1e-3f, 2e-2f), zero(-3.0f, 3.0f);
    std::vector<std::int8_t> levels(s.weightRows * s.depth);
    for (auto& value : levels) value = static_cast<std::int8_t>(level(generator));
    QuantizedRows rows;
    rows.values = levels.data(), rows.rows = s.weightRows, rows.columns = s.depth;
    for (std::size_t r = 0; r < s.weightRows; ++r)
        rows.scales.push_back(scale(generator)), rows.zeros.push_back(s.zeroPoints ? std::nearbyint(zero(generator)) : 0.0f);
    const QuantizedPanels panels(rows, ActivationBits::eight);
    const std::size_t padded = panelDepth(s.depth, QuantizedPanels::kDepthsTogetherOfBytes);
    std::vector<std::vector<std::uint8_t>> vectors(s.vectors, std::vector<std::uint8_t>(padded, 0));
    const std::uint8_t* group[kPanelGroupVectors] = {};
    double activationScales[kPanelGroupVectors], activationSums[kPanelGroupVectors];
    std::int32_t activationZeros[kPanelGroupVectors];
    for (std::size_t r = 0; r < s.vectors; ++r) {
        std::int64_t sum = 0;
        for (std::size_t p = 0; p < s.depth; ++p) sum += vectors[r][p] = static_cast<std::uint8_t>(byte(generator));
        activationScales[r] = 1.0 / (300 + 7 * double(r)), activationZeros[r] = std::int32_t(40 + 30 * r);
        activationSums[r] = s.zeroPoints ? double(sum - std::int64_t(s.depth) * (40 + 30 * std::int64_t(r))) : 0.0;
        group[r] = vectors[r].data();
    }
    const std::size_t panelCount = s.endPanel - s.firstPanel, width = panelCount * kRowsPerPanel, stride = width + 3;
    const std::vector<float> before = uniformValues(s.vectors * stride, 42), bias = uniformValues(width, 43);
    constexpr std::size_t kPanelSums = kPanelGroupVectors * kRowsPerPanel;
    std::vector<double> sums(panelCount * kPanelSums, 0.0);
    kernels.sumByteGroup(panels, s.firstPanel, s.endPanel, group, s.vectors, sums.data(), true);
    std::vector<float> expected = before;
    for (std::size_t r = 0; r < s.vectors; ++r)
        for (std::size_t w = 0; w < width; ++w) {
            const std::size_t row = s.firstPanel * kRowsPerPanel + w;
            const double exact = sums[w / kRowsPerPanel * kPanelSums + r * kRowsPerPanel + w % kRowsPerPanel];
            const float start = s.start == Start::fromOut ? before[r * stride + w] : s.start == Start::fromBias ? bias[w] : 0.0f;
            float& result = expected[r * stride + w];
            result = start + static_cast<float>((double(panels.scales()[row]) * activationScales[r]) *
                                                ((exact - double(panels.levelSums()[row]) * double(activationZeros[r])) -
                                                 double(panels.zeros()[row]) * activationSums[r]));
            if (s.round) accelerate::roundToHalfPrecision({&result, 1});
        }
    for (const bool firstReading : {true, false}) {
        std::vector<float> out = before;
        ByteGroupScaling scaling{panels.wideScales(), panels.wideZeros(), panels.narrowLevelSums(), panels.hasZeros(), activationScales,
                                 activationZeros, activationSums, out.data(), stride, kSixteenZerosForTests, 0, 0, s.round};
        if (s.start == Start::fromOut) scaling.start = out.data(), scaling.startStride = stride, scaling.startPanelStep = kRowsPerPanel;
        if (s.start == Start::fromBias) scaling.start = bias.data(), scaling.startPanelStep = kRowsPerPanel;
        kernels.byteGroupResults(panels, s.firstPanel, s.endPanel, group, s.vectors, scaling, firstReading);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]), std::bit_cast<std::uint32_t>(expected[i]))
                << "vector " << i / stride << ", result " << i % stride << (i % stride >= width ? " (past the rows)" : "")
                << (firstReading ? ", prefetching" : "");
    }
}

// An activation vector to quantize: `count` values, their inverse scale (32767 / max |a| as the
// product takes it, or `inverse` where given).
struct QuantizingCase {
    std::string name;
    std::vector<float> values;
    double inverse = 0;
};

std::vector<QuantizingCase> quantizingCases() {
    std::vector<QuantizingCase> cases;
    for (const std::size_t count : {1, 7, 16, 17, 40, 4096 + 16 + 5})
        cases.push_back({std::to_string(count) + " drawn values", uniformValues(count, unsigned(40 + count))});
    // Levels that fall on ties: (k + 1/2) / 2^6 by an inverse of 2^6, both ways round to even.
    QuantizingCase ties{"ties to even", {}, 64.0};
    for (int k = -40; k < 40; ++k) ties.values.push_back((float(k) + 0.5f) / 64);
    cases.push_back(ties);
    // An inverse past float's range: the levels in double.
    QuantizingCase tiny{"values far below float's normal range", std::vector<float>(33, 3e-41f), 32767 / 3e-41};
    tiny.values[5] = -1e-41f;
    cases.push_back(tiny);
    for (QuantizingCase& c : cases) {
        if (c.inverse != 0) continue;
        float largest = 0;
        for (const float v : c.values) largest = std::max(largest, std::fabs(v));
        c.inverse = 32767 / double(largest);
    }
    return cases;
}

void expectQuantizingIsThePlainOne(const PanelRoadKernels& kernels) {
    for (const QuantizingCase& c : quantizingCases()) {
        SCOPED_TRACE(c.name);
        bool finite = false;
        float largest = 0;
        for (const float v : c.values) largest = std::max(largest, std::fabs(v));
        EXPECT_EQ(kernels.largestMagnitude(c.values.data(), c.values.size(), finite), largest);
        EXPECT_TRUE(finite);
        std::vector<std::int16_t> levels(c.values.size() + 1, 12345);
        const std::int64_t sum = kernels.quantizedLevels(c.values.data(), c.values.size(), c.inverse, levels.data());
        std::int64_t expectedSum = 0;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            const double product = c.inverse <= FLT_MAX ? double(c.values[i] * float(c.inverse)) : double(c.values[i]) * c.inverse;
            const auto expected = static_cast<std::int16_t>(std::clamp(std::nearbyint(product), -32767.0, 32767.0));
            ASSERT_EQ(levels[i], expected) << "value " << i << ", " << c.values[i];
            expectedSum += expected;
        }
        EXPECT_EQ(sum, expectedSum);
        EXPECT_EQ(levels.back(), 12345) << "written past the vector";
    }
    // A value that is not finite, anywhere in a vector, clears `finite`: in each of a loop's
    // 16-value steps of a 64-value round, past the rounds and in the ragged end.
    for (const std::size_t at : {0, 15, 16, 33, 47, 48, 63, 64, 127, 128, 130}) {
        std::vector<float> values = uniformValues(131, 50);
        values[at] = at % 2 ? NAN : -INFINITY;
        bool finite = true;
        kernels.largestMagnitude(values.data(), values.size(), finite);
        EXPECT_FALSE(finite) << "not finite at " << at;
        finite = true;
        float lowest = 0, highest = 0;
        kernels.valueRange(values.data(), values.size(), lowest, highest, finite);
        EXPECT_FALSE(finite) << "not finite at " << at << ", its range";
    }
}

// The same vectors to bytes: their range holding 0, and bytes zero + a · inverse rounded, the
// inverse 255 over the range, the zero point its lowest's, all within
// [0, 255]; a vector of values all above 0 or all below.
void expectByteQuantizingIsThePlainOne(const PanelRoadKernels& kernels) {
    std::vector<QuantizingCase> cases = quantizingCases();
    cases.push_back({"values all above zero", uniformValues(37, 60)});
    for (float& v : cases.back().values) v = std::fabs(v) + 0.5f;
    cases.push_back({"values all below zero", uniformValues(21, 61)});
    for (float& v : cases.back().values) v = -std::fabs(v) - 2.0f;
    for (const QuantizingCase& c : cases) {
        SCOPED_TRACE(c.name + ", to bytes");
        float lowest = 0, highest = 0;
        for (const float v : c.values) lowest = std::min(lowest, v), highest = std::max(highest, v);
        bool finite = false;
        float gotLowest = 1, gotHighest = -1;
        kernels.valueRange(c.values.data(), c.values.size(), gotLowest, gotHighest, finite);
        EXPECT_EQ(gotLowest, lowest);
        EXPECT_EQ(gotHighest, highest);
        EXPECT_TRUE(finite);
        const double inverse = 255 / (double(highest) - double(lowest));  // past float's range for the tiny values
        const auto zero = static_cast<std::int32_t>(std::clamp(std::nearbyint(-double(lowest) * inverse), 0.0, 255.0));
        std::vector<std::uint8_t> bytes(c.values.size() + 1, 77);
        const std::int64_t sum = kernels.byteLevels(c.values.data(), c.values.size(), inverse, zero, bytes.data());
        std::int64_t expectedSum = 0;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            const double product = inverse <= FLT_MAX ? double(c.values[i] * float(inverse)) : double(c.values[i]) * inverse;
            const auto expected = static_cast<std::uint8_t>(std::clamp(std::nearbyint(product) + zero, 0.0, 255.0));
            ASSERT_EQ(int(bytes[i]), int(expected)) << "value " << i << ", " << c.values[i];
            expectedSum += expected;
        }
        EXPECT_EQ(sum, expectedSum);
        EXPECT_EQ(bytes.back(), 77) << "written past the vector";
    }
}

class PanelRoadShapes : public ::testing::TestWithParam<RoadUnderTest> {};

TEST_P(PanelRoadShapes, FloatPanelsGiveTheFixedOrderSumsBitForBit) {
    std::string whyNot;
    const std::optional<PanelRoadKernels> kernels = kernelsOf(GetParam(), whyNot);
    if (!kernels) GTEST_SKIP() << whyNot;
    for (const FloatShape& shape : floatShapes())
        for (const bool floatOperand : {false, true}) expectFloatProductIsTheFixedOrderSums(*kernels, shape, floatOperand);
}

TEST_P(PanelRoadShapes, ConvolutionWindowsReadInPlaceGiveTheirPackedPanelsBits) {
    std::string whyNot;
    const std::optional<PanelRoadKernels> kernels = kernelsOf(GetParam(), whyNot);
    if (!kernels) GTEST_SKIP() << whyNot;
    if (!kernels->multiplyWindows) GTEST_SKIP() << "this road packs a convolution's windows";
    const WindowShape shapes[] = {
        {"a full group by four panels, from zero", 6, 8, 3, 1, 64, Start::fromZero, false},
        {"groups of 6, 6 and 1 by four panels and three, from a bias, rounded", 13, 20, 7, 3, 112, Start::fromBias, true},
        {"two blocks deep (100 channels by 11 taps), added to the results", 5, 100, 11, 5, 48, Start::fromOut, false},
        {"groups of 6 and 3, two blocks deep, from each vector's start, rounded", 9, 150, 7, 1, 64, Start::fromVectorStarts, true},
    };
    for (const WindowShape& shape : shapes) expectWindowsInPlaceAreTheirPackedPanels(*kernels, shape);
}

TEST_P(PanelRoadShapes, QuantizedGroupSumsAreTheExactIntegerSums) {
    std::string whyNot;
    const std::optional<PanelRoadKernels> kernels = kernelsOf(GetParam(), whyNot);
    if (!kernels) GTEST_SKIP() << whyNot;
    for (const SumShape& shape : sumShapes()) expectGroupSumsAreExact<std::int16_t>(*kernels, shape);
}

TEST_P(PanelRoadShapes, ByteGroupSumsAreTheExactIntegerSums) {
    std::string whyNot;
    const std::optional<PanelRoadKernels> kernels = kernelsOf(GetParam(), whyNot);
    if (!kernels) GTEST_SKIP() << whyNot;
    for (const SumShape& shape : sumShapes()) expectGroupSumsAreExact<std::uint8_t>(*kernels, shape);
}

TEST_P(PanelRoadShapes, ByteGroupResultsAreTheirSumsScaledBitForBit) {
    std::string whyNot;
    const std::optional<PanelRoadKernels> kernels = kernelsOf(GetParam(), whyNot);
    if (!kernels) GTEST_SKIP() << whyNot;
    if (!kernels->byteGroupResults) GTEST_SKIP() << "the road leaves the scaling of its byte sums to the product";
    for (const ByteResultsShape& shape : byteResultsShapes()) expectByteResultsAreTheScaledSums(*kernels, shape);
}

TEST_P(PanelRoadShapes, ActivationsQuantizeToTheNearestLevels) {
    std::string whyNot;
    const std::optional<PanelRoadKernels> kernels = kernelsOf(GetParam(), whyNot);
    if (!kernels) GTEST_SKIP() << whyNot;
    expectQuantizingIsThePlainOne(*kernels);
    expectByteQuantizingIsThePlainOne(*kernels);
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, PanelRoadShapes,
                         ::testing::Values(RoadUnderTest{PanelRoad::avx2, false}, RoadUnderTest{PanelRoad::avxVnni, false},
                                           RoadUnderTest{PanelRoad::avx512, false}, RoadUnderTest{PanelRoad::avx512Vnni, false},
                                           RoadUnderTest{PanelRoad::avxVnni, true}, RoadUnderTest{PanelRoad::avx512, true},
                                           RoadUnderTest{PanelRoad::avx512Vnni, true}),
                         [](const ::testing::TestParamInfo<RoadUnderTest>& info) { return roadLabel(info.param); });

// A processor that runs `roads`, of `family` (AMD's where `amd`).
PanelProcessor processorRunning(std::initializer_list<PanelRoad> roads, bool amd = false, unsigned family = 6) {
    PanelProcessor processor;
    for (const PanelRoad road : roads) processor.runs[static_cast<std::size_t>(road)] = true;
    processor.amd = amd, processor.family = family;
    return processor;
}

PanelRoadChoice choiceOf(PanelRoad halves, PanelRoad floats, PanelRoad sums, PanelRoad quantizing, PanelRoad bytes) {
    return {{halves, floats, sums, quantizing, bytes}};
}

TEST(PanelRoads, EachKindTakesTheRoadFoundFastestOnItsProcessor) {
    using enum PanelRoad;
    using enum ActivationBits;
    const struct {
        const char* processor;
        PanelProcessor runs;
        PanelRoadChoice fastest;
        ActivationBits bits;
    } cases[] = {
        {"AVX2 only (Zen 3)", processorRunning({avx2}, true, 0x19), PanelRoadChoice::everyKindOn(avx2), sixteen},
        {"AVX-VNNI without AVX-512", processorRunning({avx2, avxVnni}), choiceOf(avx2, avx2, avxVnni, avx2, avxVnni), eight},
        {"AVX-512 without VNNI", processorRunning({avx2, avx512}), PanelRoadChoice::everyKindOn(avx512), sixteen},
        {"AVX-512 and VNNI, not Zen 5", processorRunning({avx2, avxVnni, avx512, avx512Vnni}),
         choiceOf(avx512, avx512, avx512Vnni, avx512, avx512Vnni), eight},
        {"an Intel processor of family 26", processorRunning({avx2, avxVnni, avx512, avx512Vnni}, false, 0x1a),
         choiceOf(avx512, avx512, avx512Vnni, avx512, avx512Vnni), eight},
        {"Zen 5", processorRunning({avx2, avxVnni, avx512, avx512Vnni}, true, 0x1a), choiceOf(avx512, avx512, avx512, avx512, avx512Vnni),
         eight},
        {"Zen 5 with AVX-512 turned off", processorRunning({avx2, avxVnni}, true, 0x1a), choiceOf(avx2, avx2, avx2, avx2, avxVnni), eight},
        {"Zen 4 (not measured: the widest)", processorRunning({avx2, avxVnni, avx512, avx512Vnni}, true, 0x19),
         choiceOf(avx512, avx512, avx512Vnni, avx512, avx512Vnni), eight},
        {"no road", processorRunning({}), PanelRoadChoice::everyKindOn(avx2), sixteen},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describePanelRoads(fastestPanelRoads(c.runs)), describePanelRoads(c.fastest)) << c.processor;
        EXPECT_EQ(fastestActivationBits(fastestPanelRoads(c.runs)), c.bits) << c.processor;
    }
    // A road forced for every kind keeps 16-bit activations unless it has VNNI.
    for (const PanelRoad road : allPanelRoads())
        EXPECT_EQ(fastestActivationBits(PanelRoadChoice::everyKindOn(road)), road == avxVnni || road == avx512Vnni ? eight : sixteen)
            << panelRoadName(road);
    EXPECT_EQ(describePanelRoads(choiceOf(avx2, avx2, avxVnni, avx2, avxVnni)),
              "half-panels avx2, float-panels avx2, quantized-sums avx-vnni, activation-quantizing avx2, byte-sums avx-vnni");
}

TEST(PanelRoads, TheActivationVariableForcesEightOrSixteenBitsAndRefusesAnyOther) {
    EXPECT_EQ(activationBitsForcedBy(nullptr), std::nullopt);
    EXPECT_EQ(activationBitsForcedBy(""), std::nullopt);
    EXPECT_EQ(activationBitsForcedBy("8"), ActivationBits::eight);
    EXPECT_EQ(activationBitsForcedBy("16"), ActivationBits::sixteen);
    for (const char* value : {"32", "8 ", "eight", "016"}) {
        try {
            activationBitsForcedBy(value);
            ADD_FAILURE() << value << " was not refused";
        } catch (const std::invalid_argument& why) {
            EXPECT_EQ(std::string(why.what()),
                      "VELOMIR_QUANTIZED_ACTIVATION_BITS=" + std::string(value) + ": the quantized products' activations are of 8 or 16 bits");
        }
    }
}

TEST(PanelRoads, TheVariableForcesOneRoadTheProcessorRunsAndRefusesAnyOther) {
    using enum PanelRoad;
    const PanelProcessor zen5 = processorRunning({avx2, avxVnni, avx512, avx512Vnni}, true, 0x1a);
    const PanelProcessor zen3 = processorRunning({avx2}, true, 0x19);
    EXPECT_EQ(panelRoadForcedBy(nullptr, zen5), std::nullopt);
    EXPECT_EQ(panelRoadForcedBy("", zen5), std::nullopt);
    for (const PanelRoad road : allPanelRoads())
        EXPECT_EQ(panelRoadForcedBy(std::string(panelRoadName(road)).c_str(), zen5), road) << panelRoadName(road);
    EXPECT_EQ(panelRoadForcedBy("avx2", zen3), avx2);
    const struct {
        const char* value;
        const PanelProcessor& processor;
        const char* says;
    } refused[] = {
        {"avx512-vnni", zen3, "VELOMIR_PANEL_ROAD=avx512-vnni: this processor does not run the avx512-vnni road (it runs avx2)"},
        {"avx-vnni", zen3, "does not run the avx-vnni road"},
        {"avx512", processorRunning({}), "(it runs none)"},
        {"AVX512", zen5, "VELOMIR_PANEL_ROAD=AVX512: no such panel road (the roads are avx2, avx-vnni, avx512 and avx512-vnni)"},
        {"avx512vnni", zen5, "no such panel road"},
        {" avx2", zen5, "no such panel road"},
    };
    for (const auto& r : refused) {
        try {
            panelRoadForcedBy(r.value, r.processor);
            ADD_FAILURE() << r.value << " was not refused";
        } catch (const std::invalid_argument& why) {
            EXPECT_NE(std::string(why.what()).find(r.says), std::string::npos) << why.what();
        }
    }
}

// The products' kernels are each kind's on its chosen road: the variable's road where this run
// sets it, else the rule's for this processor.
TEST(PanelRoads, ProductsRunOnEachKindsChosenRoad) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor has no AVX2, FMA and F16C: no panel road runs here";
    const PanelProcessor here = thisPanelProcessor();
    const std::optional<PanelRoad> forced = panelRoadForcedBy(std::getenv(kPanelRoadVariable), here);
    const PanelRoadChoice chosen = chosenPanelRoads();
    EXPECT_EQ(chosen, forced ? PanelRoadChoice::everyKindOn(*forced) : fastestPanelRoads(here));
    EXPECT_EQ(panelRoadIsForced(), forced.has_value());
    const PanelRoadKernels& kernels = chosenPanelRoadKernels();
    EXPECT_EQ(kernels.multiplyHalves, panelRoadKernels(chosen.of(PanelWork::halfPanels)).multiplyHalves);
    EXPECT_EQ(kernels.multiplyFloats, panelRoadKernels(chosen.of(PanelWork::floatPanels)).multiplyFloats);
    EXPECT_EQ(kernels.sumQuantizedGroup, panelRoadKernels(chosen.of(PanelWork::quantizedSums)).sumQuantizedGroup);
    EXPECT_EQ(kernels.sumByteGroup, panelRoadKernels(chosen.of(PanelWork::byteSums)).sumByteGroup);
    const PanelRoadKernels& quantizing = panelRoadKernels(chosen.of(PanelWork::activationQuantizing));
    EXPECT_EQ(kernels.largestMagnitude, quantizing.largestMagnitude);
    EXPECT_EQ(kernels.quantizedLevels, quantizing.quantizedLevels);
    EXPECT_EQ(kernels.valueRange, quantizing.valueRange);
    EXPECT_EQ(kernels.byteLevels, quantizing.byteLevels);
    const std::optional<ActivationBits> forcedBits = activationBitsForcedBy(std::getenv(kActivationBitsVariable));
    EXPECT_EQ(chosenActivationBits(), forcedBits ? *forcedBits : fastestActivationBits(chosen));
    // A VNNI road's kernels but the sums are its road's without VNNI (which fastestPanelRoads names).
    for (const auto& [vnni, plain] : {std::pair{PanelRoad::avxVnni, PanelRoad::avx2}, std::pair{PanelRoad::avx512Vnni, PanelRoad::avx512}}) {
        if (!processorRunsPanelRoad(vnni)) continue;
        const PanelRoadKernels &with = panelRoadKernels(vnni), &without = panelRoadKernels(plain);
        EXPECT_EQ(with.multiplyHalves, without.multiplyHalves) << panelRoadName(vnni);
        EXPECT_EQ(with.multiplyFloats, without.multiplyFloats) << panelRoadName(vnni);
        EXPECT_EQ(with.largestMagnitude, without.largestMagnitude) << panelRoadName(vnni);
        EXPECT_EQ(with.quantizedLevels, without.quantizedLevels) << panelRoadName(vnni);
        EXPECT_EQ(with.valueRange, without.valueRange) << panelRoadName(vnni);
        EXPECT_EQ(with.byteLevels, without.byteLevels) << panelRoadName(vnni);
    }
    const std::string described = describePanelRoads(chosen);
    ::testing::Test::RecordProperty("panel_road", described);
    std::printf("[ products ] on %s here\n", described.c_str());
}

}  // namespace
}  // namespace coreml::mlprogram
