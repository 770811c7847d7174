// 8-bit quantized weights packed in panels and multiplied by the integer panel kernel: the packed
// layout (depths in pairs, odd depths, ragged last panels), the activations' 16-bit quantizing,
// products against a float64 loop over the widened weight at every edge of the blocking, zero
// points off zero, a weight on the left by vectors its caller writes, the exact integer sums bit
// for bit (levels at their extremes past the int32 flush; byte sums at the depths where int32
// ends), vectors that do not quantize, the products the kernel does not serve left to integers
// or widening, one packing per weight kept with its tensor across products and predictions, the
// same bits on any number of cores, and a product's quantized activations handed back to the
// storage recycler when it ends.
#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"
#include "Platform/CoreML/MLProgram/Panels/QuantizedPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/testdata/PanelSumOrder.hpp"
#include "Platform/CoreML/MLProgram/Storage/StorageRecycler.hpp"
#include "Platform/CoreML/MLProgram/testdata/BothDialects.hpp"
#include "Platform/Foundation/ComputePool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace coreml::mlprogram {
namespace {

std::vector<float> drawnActivations(std::size_t count, unsigned seed, float shift = 0) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> values(count);
    for (auto& value : values) value = uniform(generator) + shift;
    return values;
}

// An 8-bit weight of `rows` rows of `depth`: the whole range of levels, per-row scales over two
// decades, zero points off zero unless `symmetric`; kept as a float32 (or float16) tensor.
struct QuantizedWeight {
    std::vector<std::int8_t> values;
    std::shared_ptr<QuantizedRows> rows = std::make_shared<QuantizedRows>();
    Tensor tensor;

    // With `extreme`, every level is −128 (the largest products the integer sums hold).
    QuantizedWeight(std::size_t rowCount, std::size_t depth, bool symmetric, bool halfPrecision = false, bool extreme = false)
        : values(rowCount * depth) {
        std::mt19937 generator(11);
        std::uniform_int_distribution<int> level(-128, 127);
        for (auto& value : values) value = static_cast<std::int8_t>(extreme ? -128 : level(generator));
        rows->values = values.data();
        rows->rows = rowCount, rows->columns = depth;
        rows->halfPrecision = halfPrecision;
        for (std::size_t r = 0; r < rowCount; ++r) {
            rows->scales.push_back(float(0.001 * std::pow(100.0, double(r % 7) / 6)));
            rows->zeros.push_back(symmetric ? 0.0f : float(int(r % 5) * 9 - 18));
        }
        rows->sumRows();
        tensor = Tensor::quantized(halfPrecision ? DType::float16 : DType::float32,
                                   {std::int64_t(rowCount), std::int64_t(depth)}, rows);
    }
};

TEST(QuantizedPanels, PackRowsDepthMajorInPairsWithZerosPastTheLastRowAndDepth) {
    struct Case {
        std::size_t rows, depth;
    };
    for (const Case c : {Case{1, 1}, Case{16, 3}, Case{37, 5}, Case{33, 385}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows of " + std::to_string(c.depth));
        const QuantizedWeight weight(c.rows, c.depth, false);
        const QuantizedPanels panels(*weight.rows);
        ASSERT_EQ(panels.rows(), c.rows);
        ASSERT_EQ(panels.depth(), c.depth);
        EXPECT_TRUE(panels.hasZeros());
        const std::size_t padded = panelCount(c.rows) * kRowsPerPanel;
        for (std::size_t row = 0; row < padded; ++row) {
            const bool stored = row < c.rows;
            ASSERT_EQ(panels.scales()[row], stored ? weight.rows->scales[row] : 0.0f) << row;
            ASSERT_EQ(panels.zeros()[row], stored ? weight.rows->zeros[row] : 0.0f) << row;
            ASSERT_EQ(panels.panel(row / kRowsPerPanel + 1) - panels.panel(row / kRowsPerPanel),
                      std::ptrdiff_t(kRowsPerPanel * (c.depth + c.depth % 2)));
            // Depths 2i and 2i + 1 of a row side by side, rows 0-7 then 8-15, pair after pair.
            const std::int8_t* panel = panels.panel(row / kRowsPerPanel);
            for (std::size_t p = 0; p < c.depth + c.depth % 2; ++p)
                ASSERT_EQ(panel[p / 2 * 2 * kRowsPerPanel + row % kRowsPerPanel * 2 + p % 2],
                          stored && p < c.depth ? weight.values[row * c.depth + p] : 0)
                    << row << ", " << p;
        }
    }
    EXPECT_FALSE(QuantizedPanels(*QuantizedWeight(20, 8, true).rows).hasZeros());
}

struct QuantizedPanelCase {
    std::string name;
    std::size_t vectors, depth, weightRows;
    bool symmetric = false;
    std::size_t skippedRows = 0;  // the product's weight starts this many stored rows in
    bool bias = false;            // one per weight row
    bool halfPrecision = false;   // the weight's dequantized values rounded to float16 when widened
    float activationShift = 0;    // added to every activation (large sums against the zero points)
};

// The step of vector `a`'s levels at the process's activation width: max |a| / 32767 at sixteen
// bits, its range holding 0 over 255 at eight.
double activationStep(const float* a, std::size_t depth) {
    if (chosenActivationBits() == ActivationBits::sixteen) {
        double largest = 0;
        for (std::size_t p = 0; p < depth; ++p) largest = std::max(largest, std::fabs(double(a[p])));
        return largest / 32767;
    }
    double lowest = 0, highest = 0;
    for (std::size_t p = 0; p < depth; ++p) lowest = std::min(lowest, double(a[p])), highest = std::max(highest, double(a[p]));
    return (highest - lowest) / 255;
}

// The product on panels, got(v, w) for vector v and weight row w, against a float64 loop over the
// weight as it widens: within float rounding of the terms a·s·q and a·s·z; on panels, within the
// activations' rounding (half the vector's step, activationStep, an element, times the weight's
// |value|); a float16 weight's widened values are rounded to half precision, which the kernel
// skips, so within that rounding too.
template <typename Got>
void expectMatchesTheWidenedWeight(const QuantizedPanelCase& c, const QuantizedWeight& weight, const std::vector<float>& x,
                                   const std::vector<float>& bias, bool onPanels, Got got) {
    const double rounding = c.halfPrecision && onPanels ? 0x1p-11 : 0;
    for (std::size_t v = 0; v < c.vectors; ++v) {
        const float* a = x.data() + v * c.depth;
        const double step = onPanels ? activationStep(a, c.depth) : 0;
        for (std::size_t w = 0; w < c.weightRows; ++w) {
            const std::size_t row = c.skippedRows + w;
            const double scale = weight.rows->scales[row], zero = weight.rows->zeros[row];
            double sum = c.bias ? bias[w] : 0, magnitude = std::fabs(sum), widened = 0, weightMagnitude = 0;
            for (std::size_t p = 0; p < c.depth; ++p) {
                const double value = weight.rows->value(row * c.depth + p);
                sum += a[p] * value, widened += std::fabs(a[p] * value), weightMagnitude += std::fabs(value);
                magnitude += std::fabs(a[p]) * scale * (std::fabs(double(weight.values[row * c.depth + p])) + std::fabs(zero));
            }
            ASSERT_NEAR(got(v, w), sum, 1e-6 * magnitude + 0.5 * step * weightMagnitude + rounding * widened + 1e-30)
                << c.name << " at vector " << v << ", weight row " << w;
        }
    }
}

// A linear's product: the weight transposed on the right of the activations' rows.
void expectQuantizedPanelProductMatches(const QuantizedPanelCase& c) {
    const QuantizedWeight weight(c.skippedRows + c.weightRows, c.depth, c.symmetric, c.halfPrecision);
    const std::vector<float> x = drawnActivations(c.vectors * c.depth, 2, c.activationShift), bias = drawnActivations(c.weightRows, 3);
    std::vector<float> product(c.vectors * c.weightRows, std::nanf(""));
    ProductEpilogue added;
    added.columns = c.bias ? bias.data() : nullptr;
    const std::size_t packedBefore = QuantizedPanels::packedSoFar();
    multiplyMatrices(x.data(), false, matrixElements(weight.tensor).from(c.skippedRows * c.depth), true, product.data(),
                     c.vectors, c.depth, c.weightRows, added);
    // Shallower products widen the weight's block, its float16 rounding included.
    const bool onPanels = c.depth >= kSmallestQuantizedDepth;
    ASSERT_EQ(QuantizedPanels::packedSoFar(), packedBefore + (onPanels ? 1 : 0)) << c.name;
    expectMatchesTheWidenedWeight(c, weight, x, bias, onPanels,
                                  [&](std::size_t v, std::size_t w) { return product[v * c.weightRows + w]; });
}

// A convolution's product: the weight on the left by vectors its caller writes as rows
// (multiplyWeightByVectors), each weight row's results written to a row of c wider than the
// vectors, whose other elements stay untouched.
void expectLeftQuantizedProductMatches(const QuantizedPanelCase& c) {
    const QuantizedWeight weight(c.skippedRows + c.weightRows, c.depth, c.symmetric, c.halfPrecision);
    const std::vector<float> x = drawnActivations(c.vectors * c.depth, 2, c.activationShift), bias = drawnActivations(c.weightRows, 3);
    const MatrixElements elements = matrixElements(weight.tensor).from(c.skippedRows * c.depth);
    const std::size_t packedBefore = QuantizedPanels::packedSoFar();
    ASSERT_TRUE(leftWeightRunsOnVectors(elements, c.depth)) << c.name;
    ASSERT_EQ(QuantizedPanels::packedSoFar(), packedBefore + 1) << c.name;
    const std::size_t strideC = c.vectors + 3;
    std::vector<float> product(c.weightRows * strideC, std::nanf("")), written(c.vectors * c.depth);
    const VectorWriter write = [&](std::size_t first, std::size_t count, float* rows) {
        std::copy_n(x.begin() + std::ptrdiff_t(first * c.depth), count * c.depth, rows);
    };
    multiplyWeightByVectors(elements, c.weightRows, c.depth, c.vectors, write, written.data(), product.data(), strideC,
                            {.rows = c.bias ? bias.data() : nullptr});
    EXPECT_EQ(QuantizedPanels::packedSoFar(), packedBefore + 1) << c.name;
    expectMatchesTheWidenedWeight(c, weight, x, bias, true,
                                  [&](std::size_t v, std::size_t w) { return product[w * strideC + v]; });
    for (std::size_t w = 0; w < c.weightRows; ++w)
        for (std::size_t column = c.vectors; column < strideC; ++column)
            ASSERT_TRUE(std::isnan(product[w * strideC + column])) << c.name << ": written past weight row " << w;
}

TEST(QuantizedPanels, ProductsMatchTheWidenedWeightsAtEveryEdgeOfTheBlocking) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::vector<QuantizedPanelCase> cases = {
        {"a depth of one: widened", 5, 1, 20},
        {"one vector, a part panel", 1, 64, 50},
        {"a depth block and one more, ragged groups and panels", 13, 385, 37},
        {"two depth blocks and a part, whole panels, a bias", 7, 800, 16, false, 0, true},
        {"symmetric rows: no activation sums", 11, 100, 40, true},
        {"tall and narrow", 1000, 40, 3},
        {"a float16 weight, too shallow for panels: widened and rounded", 30, 24, 20, false, 0, false, true},
        {"tiles in two dimensions, ragged, a bias", 190, 300, 129, false, 0, true},
        {"a linear's weight from stored row 20 on", 30, 40, 25, false, 20},
        {"shorter than a group and a panel", 2, 33, 2},
        {"activations far from zero against the zero points", 40, 500, 70, false, 0, false, false, 6.0f},
        {"a float16 weight", 20, 200, 48, false, 0, true, true},
    };
    for (const auto& c : cases) expectQuantizedPanelProductMatches(c);
}

TEST(QuantizedPanels, AWeightOnTheLeftByWrittenVectorsMatchesTheWidenedWeight) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::vector<QuantizedPanelCase> cases = {
        {"a pointwise kernel: tiles in two dimensions, ragged panels, a bias", 190, 96, 300, false, 0, true},
        {"a depth block and a part, a last group of one", 13, 1100, 37},
        {"a group's kernel from stored row 5 on, mid-panel, a bias", 50, 40, 27, false, 5, true},
        {"symmetric rows, one vector, the shallowest depth on panels", 1, kSmallestQuantizedDepth, 20, true},
        {"many vectors past a written block, a narrow kernel", 500, 64, 5},
        {"activations far from zero against the zero points, a float16 weight", 40, 500, 70, false, 0, false, true, 6.0f},
    };
    for (const auto& c : cases) expectLeftQuantizedProductMatches(c);
}

// Each vector quantized on its own to 16 bits: its largest magnitude to ±32767, every value within
// half a step (max |a| / 32767, and float rounding of a · 32767 / max |a|) of its level times the step, the levels' sum kept, the padding of
// an odd depth zero; a vector of zeros at scale 0, one far below float's normal range still on
// its full 16 bits, and one holding a value that is not finite marked by a NaN scale.
// Results rounded to half precision as the kernel writes them are the unrounded product rounded
// after, bit for bit, in whole and part panels.
TEST(QuantizedPanels, ResultsRoundedAsTheyAreWrittenAreTheProductRoundedAfter) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::vector<QuantizedPanelCase> cases = {
        {"ragged groups and panels over a depth block and a part", 13, 1100, 37},
        {"from stored row 20 on: part panels at both ends, a bias", 30, 40, 25, false, 20, true},
        {"tiles in two dimensions, symmetric rows, a bias", 190, 300, 129, true, 0, true},
    };
    for (const auto& c : cases) {
        const QuantizedWeight weight(c.skippedRows + c.weightRows, c.depth, c.symmetric);
        const std::vector<float> x = drawnActivations(c.vectors * c.depth, 2), bias = drawnActivations(c.weightRows, 3);
        const MatrixElements elements = matrixElements(weight.tensor).from(c.skippedRows * c.depth);
        std::vector<float> roundedAfter(c.vectors * c.weightRows), roundedAsWritten(roundedAfter.size());
        multiplyMatrices(x.data(), false, elements, true, roundedAfter.data(), c.vectors, c.depth, c.weightRows,
                         {.columns = c.bias ? bias.data() : nullptr});
        const std::vector<float> unrounded = roundedAfter;
        accelerate::roundToHalfPrecision(roundedAfter);
        multiplyMatrices(x.data(), false, elements, true, roundedAsWritten.data(), c.vectors, c.depth, c.weightRows,
                         {.columns = c.bias ? bias.data() : nullptr, .roundToHalf = true});
        ASSERT_NE(unrounded, roundedAfter) << c.name << ": nothing to round";
        for (std::size_t i = 0; i < roundedAfter.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(roundedAsWritten[i]), std::bit_cast<std::uint32_t>(roundedAfter[i]))
                << c.name << " at vector " << i / c.weightRows << ", weight row " << i % c.weightRows;
    }
}

TEST(QuantizedPanels, ActivationsQuantizeEachVectorToSixteenBits) {
    const std::size_t depth = 37;
    std::vector<float> x = drawnActivations(6 * depth, 12);
    for (std::size_t p = 0; p < depth; ++p) {
        x[depth + p] *= 1e-3f;   // a vector of its own scale
        x[2 * depth + p] = 0;    // zeros
        x[3 * depth + p] *= 1e-41f;  // denormal floats
    }
    x[depth + 5] = -2e-3f;  // a negative largest magnitude
    x[4 * depth + 30] = INFINITY, x[5 * depth + 3] = std::nanf("");
    QuantizedActivations quantized;
    quantized.resize(6, depth);
    quantized.quantize({x.data(), depth}, 3, 0);
    quantized.quantize({x.data() + 3 * depth, depth}, 3, 3);
    ASSERT_EQ(quantized.depth(), depth);
    for (std::size_t v = 0; v < 4; ++v) {
        SCOPED_TRACE("vector " + std::to_string(v));
        const float* a = x.data() + v * depth;
        const std::int16_t* q = quantized.values(v);
        double largest = 0;
        for (std::size_t p = 0; p < depth; ++p) largest = std::max(largest, std::fabs(double(a[p])));
        ASSERT_EQ(quantized.scale(v), largest / 32767);
        std::int64_t sum = 0;
        int widest = 0;
        for (std::size_t p = 0; p < depth; ++p) {
            ASSERT_NEAR(double(q[p]) * quantized.scale(v), a[p], 0.51 * quantized.scale(v)) << p;
            sum += q[p], widest = std::max(widest, std::abs(int(q[p])));
        }
        EXPECT_EQ(widest, largest == 0 ? 0 : 32767);
        EXPECT_EQ(quantized.sum(v), sum);
        EXPECT_EQ(q[depth], 0) << "the padding of an odd depth";
    }
    EXPECT_EQ(quantized.values(1)[5], -32767);
    EXPECT_TRUE(std::isnan(quantized.scale(4)));
    EXPECT_TRUE(std::isnan(quantized.scale(5)));
}

// The exact sums bit for bit, on both roads (a linear's product, a weight on the left by written
// vectors): each result float((s_w · s_a) · (Σ q_a · q − z · Σ q_a)) of the integers the
// activations quantize to, added to its bias or zero, whatever the depth blocks, the groups, the
// panels' part or whole and the tiles; and levels all at −128 against activations all at their
// largest, whose sums leave int32 past 256 pairs of depths unless flushed in time.
TEST(QuantizedPanels, ProductsAreTheExactIntegerSumsBitForBit) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    struct Case : QuantizedPanelCase {
        bool extreme = false;
    };
    const auto extreme = [](QuantizedPanelCase c) {
        Case made{std::move(c)};
        made.extreme = true;
        return made;
    };
    const std::vector<Case> cases = {
        {{"one vector, whole panels and a part one", 1, 64, 50}},
        {{"a last group of two, tiles in two dimensions, a depth block and a part", 188, 1030, 48}},
        {{"a depth block and one more, ragged groups and panels, a bias", 8, 1025, 21, false, 0, true}},
        {{"two depth blocks and a part from stored row 20 on: part panels around a whole one", 30, 2101, 40, false, 20}},
        {{"shorter than a group and a panel", 2, kSmallestQuantizedDepth, 2}},
        {{"tiles in two dimensions, ragged, an odd depth, a bias", 190, 301, 129, false, 0, true}},
        {{"zero points off zero", 20, 700, 37}},
        extreme({"the largest sums, a depth block and a part", 7, 1500, 20, true}),
        extreme({"the largest sums against zero points", 13, 515, 16}),
    };
    for (const Case& c : cases) {
        const QuantizedWeight weight(c.skippedRows + c.weightRows, c.depth, c.symmetric, false, c.extreme);
        std::vector<float> x = drawnActivations(c.vectors * c.depth, 2);
        if (c.extreme) std::fill(x.begin(), x.end(), 0.75f);
        const std::vector<float> bias = drawnActivations(c.weightRows, 3);
        const MatrixElements elements = matrixElements(weight.tensor).from(c.skippedRows * c.depth);
        std::vector<float> linear(c.vectors * c.weightRows), left(c.weightRows * c.vectors), written(c.vectors * c.depth);
        multiplyMatrices(x.data(), false, elements, true, linear.data(), c.vectors, c.depth, c.weightRows,
                         {.columns = c.bias ? bias.data() : nullptr});
        ASSERT_TRUE(leftWeightRunsOnVectors(elements, c.depth)) << c.name;
        const VectorWriter write = [&](std::size_t first, std::size_t count, float* rows) {
            std::copy_n(x.begin() + std::ptrdiff_t(first * c.depth), count * c.depth, rows);
        };
        multiplyWeightByVectors(elements, c.weightRows, c.depth, c.vectors, write, written.data(), left.data(), c.vectors,
                                {.rows = c.bias ? bias.data() : nullptr});
        QuantizedActivations quantized;
        quantized.resize(c.vectors, c.depth, chosenActivationBits());
        quantized.quantize({x.data(), c.depth}, c.vectors, 0);
        for (std::size_t v = 0; v < c.vectors; ++v)
            for (std::size_t w = 0; w < c.weightRows; ++w) {
                const std::size_t row = c.skippedRows + w;
                const float expected =
                    (c.bias ? bias[w] : 0.0f) +
                    testing::quantizedPanelProduct(quantized, v, [&](std::size_t p) { return weight.values[row * c.depth + p]; },
                                                   weight.rows->scales[row], weight.rows->zeros[row]);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(linear[v * c.weightRows + w]), std::bit_cast<std::uint32_t>(expected))
                    << c.name << ": a linear's, at vector " << v << ", weight row " << w << ": " << linear[v * c.weightRows + w]
                    << " against " << expected;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(left[w * c.vectors + v]), std::bit_cast<std::uint32_t>(expected))
                    << c.name << ": on the left, at vector " << v << ", weight row " << w;
            }
    }
}

// Byte vectors of the largest |u − z| (255) by levels at an extreme (127 or −128), whole panels,
// at depths around where Σ (u − z) · q leaves int32: the deepest weight whose group goes from
// its int32 sums to its results in one pass (kDeepestByteResultsDepth), and depths just under and
// just past 2^31 in that sum's size (the sums then flushed to doubles). Each result is the exact
// sum's, bit for bit, on whatever road the process runs.
TEST(QuantizedPanels, ByteSumsAtTheEdgeOfInt32AreExact) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const struct {
        const char* name;
        std::size_t depth;
        std::int8_t level;
        float activation;  // every value of every vector: u = 255, z = 0 above zero; u = 0, z = 255 below
    } cases[] = {
        {"the one-pass depth, 255 by 127", kDeepestByteResultsDepth, 127, 1.0f},
        {"the one-pass depth, -255 by -128", kDeepestByteResultsDepth, -128, -1.0f},
        {"255 by 127 just under 2^31", 66308, 127, 1.0f},
        {"255 by 127 just past 2^31", 66316, 127, 1.0f},
        {"-255 by -128 just under 2^31", 65792, -128, -1.0f},
        {"-255 by -128 just past 2^31", 65796, -128, -1.0f},
    };
    constexpr std::size_t kVectors = 7, kRows = 32;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int8_t> levels(kRows * c.depth, c.level);
        QuantizedRows rows;
        rows.values = levels.data(), rows.rows = kRows, rows.columns = c.depth;
        for (std::size_t r = 0; r < kRows; ++r) rows.scales.push_back(float(0.001 * (1 + double(r % 5)))), rows.zeros.push_back(0.0f);
        const QuantizedPanels panels(rows, ActivationBits::eight);
        const std::vector<float> x(kVectors * c.depth, c.activation);
        QuantizedActivations quantized;
        quantized.resize(kVectors, c.depth, ActivationBits::eight);
        quantized.quantize({x.data(), c.depth}, kVectors, 0);
        ASSERT_EQ(int(quantized.bytes(0)[0]) - quantized.zero(0), c.activation > 0 ? 255 : -255);
        std::vector<float> out(kVectors * kRows, 0.0f);
        multiplyQuantizedPanels(panels, 0, kRows, quantized, 0, {x.data(), c.depth}, kVectors, out.data(), kRows);
        for (std::size_t v = 0; v < kVectors; ++v)
            for (std::size_t w = 0; w < kRows; ++w) {
                const float exact =
                    0.0f + testing::quantizedPanelProduct(quantized, v, [&](std::size_t) { return c.level; }, rows.scales[w], 0.0f);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(out[v * kRows + w]), std::bit_cast<std::uint32_t>(exact))
                    << "vector " << v << ", row " << w << ": " << out[v * kRows + w] << " against " << exact;
            }
    }
}

// Either width in one process, on panels packed for it (whatever width this process's products
// take): the kernel's results are the exact sums of the integers the activations quantize to, bit
// for bit, from a partial panel to a partial panel past a depth block, and over whole panels
// (which a road may scale in one pass from its int32 sums), zero points off zero and activations
// not centred on zero, the rows' sums of levels their own or the panels' (rows whose sums were not
// taken); and within half an activation step of the float product, the bytes' step some hundred
// times the 16-bit one's.
TEST(QuantizedPanels, EitherActivationWidthGivesItsExactSumsOnPanelsPackedForIt) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    for (const auto& [skipped, rows] : {std::pair<std::size_t, std::size_t>{3, 37}, {16, 48}}) {
        SCOPED_TRACE("weight rows " + std::to_string(skipped) + " to " + std::to_string(skipped + rows));
        const std::size_t vectors = 9, depth = 1030;
        const QuantizedWeight weight(skipped + rows + 5, depth, false);
        const std::vector<float> x = drawnActivations(vectors * depth, 4, 0.3f);
        QuantizedRows unsummed = *weight.rows;
        unsummed.sums.clear();
        for (const auto& [bits, stored] : {std::pair{ActivationBits::sixteen, weight.rows.get()}, std::pair{ActivationBits::eight, weight.rows.get()},
                                         std::pair{ActivationBits::eight, &unsummed}}) {
            SCOPED_TRACE(bits == ActivationBits::sixteen ? "16-bit activations"
                         : stored == &unsummed             ? "8-bit activations, rows without their sums"
                                                         : "8-bit activations");
            const QuantizedPanels panels(*stored, bits);
            QuantizedActivations quantized;
            quantized.resize(vectors, depth, bits);
            quantized.quantize({x.data(), depth}, vectors, 0);
            std::vector<float> out(vectors * rows, 0.0f);
            multiplyQuantizedPanels(panels, skipped, rows, quantized, 0, {x.data(), depth}, vectors, out.data(), rows);
            for (std::size_t v = 0; v < vectors; ++v) {
                const float* a = x.data() + v * depth;
                double lowest = 0, highest = 0, largest = 0;
                for (std::size_t p = 0; p < depth; ++p)
                    lowest = std::min(lowest, double(a[p])), highest = std::max(highest, double(a[p])), largest = std::max(largest, std::fabs(double(a[p])));
                const double step = bits == ActivationBits::eight ? (highest - lowest) / 255 : largest / 32767;
                for (std::size_t w = 0; w < rows; ++w) {
                    const std::size_t row = skipped + w;
                    const float exact = 0.0f + testing::quantizedPanelProduct(quantized, v, [&](std::size_t p) { return weight.values[row * depth + p]; },
                                                                       weight.rows->scales[row], weight.rows->zeros[row]);
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(out[v * rows + w]), std::bit_cast<std::uint32_t>(exact)) << "vector " << v << ", row " << w;
                    double sum = 0, weightMagnitude = 0, magnitude = 0;
                    for (std::size_t p = 0; p < depth; ++p) {
                        const double value = weight.rows->value(row * depth + p);
                        sum += a[p] * value, weightMagnitude += std::fabs(value), magnitude += std::fabs(a[p] * value);
                    }
                    ASSERT_NEAR(out[v * rows + w], sum, 1e-6 * magnitude + 0.5 * step * weightMagnitude) << "vector " << v << ", row " << w;
                }
            }
        }
    }
}

// A vector holding an infinity or a NaN does not quantize: its results are not finite, as floats
// give them, on both roads, and every other vector's are the very bits they are without it.
TEST(QuantizedPanels, AVectorThatDoesNotQuantizeIsSummedInFloats) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::size_t vectors = 20, depth = 300, rows = 40, bad = 7;
    const QuantizedWeight weight(rows, depth, false);
    const std::vector<float> clean = drawnActivations(vectors * depth, 13);
    const auto products = [&](const std::vector<float>& x) {
        std::vector<float> linear(vectors * rows), left(rows * vectors), written(vectors * depth);
        multiplyMatrices(x.data(), false, matrixElements(weight.tensor), true, linear.data(), vectors, depth, rows);
        multiplyWeightByVectors(matrixElements(weight.tensor), rows, depth, vectors,
                                [&](std::size_t first, std::size_t count, float* to) {
                                    std::copy_n(x.begin() + std::ptrdiff_t(first * depth), count * depth, to);
                                },
                                written.data(), left.data(), vectors);
        return std::pair{linear, left};
    };
    const auto [cleanLinear, cleanLeft] = products(clean);
    for (const float value : {INFINITY, -INFINITY, std::nanf("")}) {
        SCOPED_TRACE(value);
        std::vector<float> x = clean;
        x[bad * depth + 100] = value;
        const auto [linear, left] = products(x);
        for (std::size_t v = 0; v < vectors; ++v)
            for (std::size_t w = 0; w < rows; ++w) {
                if (v == bad) {
                    ASSERT_FALSE(std::isfinite(linear[v * rows + w])) << "a linear's, weight row " << w;
                    ASSERT_FALSE(std::isfinite(left[w * vectors + v])) << "on the left, weight row " << w;
                    continue;
                }
                ASSERT_EQ(linear[v * rows + w], cleanLinear[v * rows + w]) << v << ", " << w;
                ASSERT_EQ(left[w * vectors + v], cleanLeft[w * vectors + v]) << v << ", " << w;
            }
    }
}

// The weight on the left read in place (a convolution's kernel on integers), transposed
// activations, or one scale for a whole weight read as rows of another length: no panels, the
// integer or widening products as before, within their own bounds.
TEST(QuantizedPanels, ProductsTheKernelDoesNotServePackNothing) {
    const QuantizedWeight weight(48, 64, false);
    const std::vector<float> x = drawnActivations(30 * 64, 4);
    const std::size_t before = QuantizedPanels::packedSoFar();
    std::vector<float> left(48 * 30), transposed(30 * 48), otherDepth(60 * 96);
    multiplyMatrices(matrixElements(weight.tensor), false, x.data(), true, left.data(), 48, 64, 30);
    multiplyMatrices(x.data(), true, matrixElements(weight.tensor), true, transposed.data(), 30, 64, 48);
    multiplyMatrices(x.data(), false, matrixElements(weight.tensor), true, otherDepth.data(), 60, 32, 96);
    EXPECT_EQ(QuantizedPanels::packedSoFar(), before);
    // Each result (vector v, weight row w) against Σ_p activation(v, p) · weight(w, p) in double.
    const auto expectProduct = [&](const char* name, const std::vector<float>& out, std::size_t vectors, std::size_t rows,
                                   std::size_t depth, auto outAt, auto activationAt, double tolerance) {
        SCOPED_TRACE(name);
        for (std::size_t v = 0; v < vectors; ++v)
            for (std::size_t w = 0; w < rows; ++w) {
                double sum = 0, magnitude = 0;
                for (std::size_t p = 0; p < depth; ++p) {
                    const double term = double(x[activationAt(v, p)]) * weight.rows->value(w * depth + p);
                    sum += term, magnitude += std::fabs(term);
                }
                ASSERT_NEAR(out[outAt(v, w)], sum, tolerance * magnitude + 1e-30) << v << ", " << w;
            }
    };
    expectProduct("on the left, on integers", left, 30, 48, 64, [](std::size_t v, std::size_t w) { return w * 30 + v; },
                  [](std::size_t v, std::size_t p) { return v * 64 + p; }, 2e-3);
    expectProduct("transposed activations, on integers", transposed, 30, 48, 64,
                  [](std::size_t v, std::size_t w) { return v * 48 + w; }, [](std::size_t v, std::size_t p) { return p * 30 + v; },
                  2e-3);
    expectProduct("rows of another length", otherDepth, 60, 96, 32, [](std::size_t v, std::size_t w) { return v * 96 + w; },
                  [](std::size_t v, std::size_t p) { return v * 32 + p; }, 1e-5);
}

// A product's quantized activations are storage of the process's recycler for that product alone:
// handed back when it ends (nothing stays in use, as a calling thread's own buffer would at the
// most it ever held) and serving the next product, which takes nothing new from the system.
TEST(QuantizedPanels, AProductsQuantizedActivationsGoBackToTheRecyclerWhenItEnds) {
    constexpr std::size_t vectors = 188, depth = 1030, rows = 48;  // activations well over the heap's sizes
    const QuantizedWeight weight(rows, depth, false);
    const std::vector<float> x = drawnActivations(vectors * depth, 5);
    std::vector<float> out(vectors * rows), written(vectors * depth);
    const VectorWriter write = [&](std::size_t first, std::size_t count, float* to) {
        std::copy_n(x.begin() + std::ptrdiff_t(first * depth), count * depth, to);
    };
    struct Case {
        const char* name;
        bool onPanels;
        std::function<void()> multiply;
    };
    const Case cases[] = {
        {"a linear's product on panels", true,
         [&] { multiplyMatrices(x.data(), false, matrixElements(weight.tensor), true, out.data(), vectors, depth, rows); }},
        {"a weight on the left by written vectors, on panels", true,
         [&] {
             multiplyWeightByVectors(matrixElements(weight.tensor), rows, depth, vectors, write, written.data(), out.data(),
                                     vectors);
         }},
        {"a weight on the left, on integers", false,
         [&] { multiplyMatrices(matrixElements(weight.tensor), false, x.data(), true, out.data(), rows, depth, vectors); }},
    };
    StorageRecycler& recycler = StorageRecycler::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onPanels && !halfPanelKernelRuns()) continue;
        c.multiply();  // packs the weight, if it is packed, and leaves a block idle for the next
        const std::size_t inUse = recycler.bytesInUse(), served = recycler.blocksServed(),
                          fromSystem = recycler.blocksFromSystem();
        c.multiply();
        c.multiply();
        EXPECT_EQ(recycler.bytesInUse(), inUse);
        EXPECT_EQ(recycler.blocksServed() - served, 2u);
        EXPECT_EQ(recycler.blocksFromSystem(), fromSystem);
    }
}

// Packed by its first product, the same panels read by every later product through any copy or
// reshape of the tensor, with the very same bits; and the tiles' sums do not depend on the
// cores that ran them nor on each thread's share of the columns, which changes with their number.
TEST(QuantizedPanels, AWeightIsPackedOnceAndGivesTheSameBitsOnAnyNumberOfCores) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::size_t rows = 1000, depth = 1024, vectors = 188;
    const QuantizedWeight weight(rows, depth, false);
    const std::vector<float> x = drawnActivations(vectors * depth, 5);
    const auto product = [&](const Tensor& tensor) {
        std::vector<float> out(vectors * rows);
        multiplyMatrices(x.data(), false, matrixElements(tensor), true, out.data(), vectors, depth, rows);
        return out;
    };
    auto& pool = foundation::ComputePool::shared();
    const std::size_t concurrency = pool.concurrency();
    const std::size_t before = QuantizedPanels::packedSoFar();
    pool.setConcurrency(1);
    const auto alone = product(weight.tensor);
    for (const std::size_t threads : {3, 5, 8}) {
        pool.setConcurrency(threads);
        EXPECT_EQ(alone, product(weight.tensor)) << threads << " threads";
    }
    pool.setConcurrency(4);
    const auto viaReshape = product(weight.tensor.reshaped({std::int64_t(rows), 1, std::int64_t(depth)}));
    pool.setConcurrency(concurrency);
    EXPECT_EQ(QuantizedPanels::packedSoFar(), before + 1) << "a later product packed the weight again";
    EXPECT_EQ(alone, viaReshape);
}

// A weight on the left by written vectors: packed by its first product only, the same bits
// whatever the number of cores, rounded to half precision on the way back when asked.
TEST(QuantizedPanels, AWeightOnTheLeftIsPackedOnceAndItsResultsDoNotDependOnTheCores) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::size_t rows = 300, depth = 1100, vectors = 188;
    const QuantizedWeight weight(rows, depth, false);
    const std::vector<float> x = drawnActivations(vectors * depth, 8), bias = drawnActivations(rows, 9);
    std::vector<float> scratch(vectors * depth);
    const VectorWriter write = [&](std::size_t first, std::size_t count, float* to) {
        std::copy_n(x.begin() + std::ptrdiff_t(first * depth), count * depth, to);
    };
    const auto product = [&](bool roundToHalf) {
        std::vector<float> c(rows * vectors);
        multiplyWeightByVectors(matrixElements(weight.tensor), rows, depth, vectors, write, scratch.data(), c.data(), vectors,
                                {.rows = bias.data(), .roundToHalf = roundToHalf});
        return c;
    };
    auto& pool = foundation::ComputePool::shared();
    const std::size_t concurrency = pool.concurrency(), before = QuantizedPanels::packedSoFar();
    ASSERT_TRUE(leftWeightRunsOnVectors(matrixElements(weight.tensor), depth));
    pool.setConcurrency(1);
    const std::vector<float> alone = product(false);
    for (const std::size_t threads : {3, 5, 8}) {
        pool.setConcurrency(threads);
        EXPECT_EQ(alone, product(false)) << threads << " threads";
    }
    pool.setConcurrency(4);
    const std::vector<float> shared = product(false), rounded = product(true);
    pool.setConcurrency(concurrency);
    EXPECT_EQ(QuantizedPanels::packedSoFar(), before + 1);
    EXPECT_EQ(alone, shared);
    for (std::size_t i = 0; i < rounded.size(); ++i) ASSERT_EQ(rounded[i], float(accelerate::Float16(shared[i]))) << i;
}

// A batch of products by one int8 weight (a matmul of a batch of activations by the weight
// transposed), whose tiles quantize their own vectors: each product's results the very bits of
// the same activations multiplied alone, quantized once for their product.
TEST(QuantizedPanels, ABatchOfProductsGivesEachProductsOwnBits) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::int64_t batches = 3, vectors = 96, depth = 128, rows = 160;  // tiles in two dimensions
    const std::vector<float> values = drawnActivations(std::size_t(rows * depth), 14);
    const std::vector<float> input = drawnActivations(std::size_t(batches * vectors * depth), 15);
    const std::string opset = testing::bothOpsets().front();
    const auto matmul = [&](std::int64_t batch) {
        return testing::DescribedFunction(
            [&](mlbundle::BundleBuilder& b) {
                auto x = b.input("x", mlbundle::DataType::float32, {batch, vectors, depth});
                auto w = b.affineWeight("w", mlbundle::DataType::float32, {rows, depth}, values, 0);
                b.output(b.op("matmul", {{"x", x}, {"y", w}, {"transpose_y", b.flag("ty", true)}},
                              {"z", mlbundle::DataType::float32, {batch, vectors, rows}}));
            },
            opset);
    };
    const std::size_t before = QuantizedPanels::packedSoFar();
    const auto batched = testing::elements(
        matmul(batches).run({{"x", testing::floatTensor({batches, vectors, depth}, {input.begin(), input.end()})}}).at("z"));
    ASSERT_EQ(QuantizedPanels::packedSoFar(), before + 1) << "the batch did not run on panels";
    const auto alone = matmul(1);
    for (std::int64_t batch = 0; batch < batches; ++batch) {
        const auto from = input.begin() + batch * vectors * depth;
        const auto single = testing::elements(
            alone.run({{"x", testing::floatTensor({1, vectors, depth}, {from, from + vectors * depth})}}).at("z"));
        for (std::size_t i = 0; i < single.size(); ++i)
            ASSERT_EQ(batched[std::size_t(batch * vectors * rows) + i], single[i]) << "product " << batch << ", result " << i;
    }
}

// A loaded function's int8 linear weight (both dialects' forms): packed by the first prediction
// only, its file pages handed back, and the weight still reading right from the file after.
TEST(QuantizedPanels, ALoadedWeightIsPackedByTheFirstPredictionOnly) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::size_t rows = 48, depth = 1100, vectors = 20;  // the weight spans whole pages
    const std::vector<float> values = drawnActivations(rows * depth, 6);
    for (const auto& opset : testing::bothOpsets()) {
        const testing::DescribedFunction function(
            [&](mlbundle::BundleBuilder& b) {
                auto x = b.input("x", mlbundle::DataType::float32, {std::int64_t(vectors), std::int64_t(depth)});
                auto w = b.affineWeight("w", mlbundle::DataType::float32, {std::int64_t(rows), std::int64_t(depth)}, values, 0);
                b.output(b.op("linear", {{"x", x}, {"weight", w}},
                              {"z", mlbundle::DataType::float32, {std::int64_t(vectors), std::int64_t(rows)}}));
                b.output(w);
            },
            opset);
        const std::vector<float> input = drawnActivations(vectors * depth, 7);
        const Tensor x = testing::floatTensor({std::int64_t(vectors), std::int64_t(depth)}, {input.begin(), input.end()});
        const std::size_t before = QuantizedPanels::packedSoFar();
        auto outputs = function.run({{"x", x}});
        EXPECT_EQ(QuantizedPanels::packedSoFar(), before + 1) << opset;
        const auto first = testing::elements(outputs.at("z"));
        const auto second = testing::elements(function.run({{"x", x}}).at("z"));
        EXPECT_EQ(QuantizedPanels::packedSoFar(), before + 1) << opset << ": the second prediction packed the weight again";
        EXPECT_EQ(first, second) << opset;
        const auto weight = testing::elements(outputs.at("w"));
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(weight[i], values[i], 1.0 / 254 * 1.0001) << opset << " weight element " << i;
        for (std::size_t v = 0; v < vectors; ++v)
            for (std::size_t w = 0; w < rows; ++w) {
                double sum = 0, magnitude = 0, weightMagnitude = 0;
                for (std::size_t p = 0; p < depth; ++p) {
                    const double term = double(input[v * depth + p]) * weight[w * depth + p];
                    sum += term, magnitude += std::fabs(term), weightMagnitude += std::fabs(weight[w * depth + p]);
                }
                const double step = activationStep(input.data() + v * depth, depth);
                ASSERT_NEAR(first[v * rows + w], sum, 1e-5 * magnitude + 0.5 * step * weightMagnitude) << opset << " at " << v << ", " << w;
            }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
