// The product kernel on half-precision weights packed in panels, against a float64 loop over
// shapes at every edge of its blocking (groups of 6 vectors, panels of 16 rows, depth blocks of
// 1024) and bit for bit against its sums' fixed order, a weight on the left by vectors its caller
// writes, and the products it does not serve (a weight on the left read in place, transposed
// activations) left to widening; and the packing done once per weight, kept with its tensor
// across products and predictions.
#include "Platform/CoreML/MLProgram/Panels/HalfPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/testdata/PanelSumOrder.hpp"
#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"
#include "Platform/CoreML/MLProgram/testdata/BothDialects.hpp"
#include "Platform/Foundation/ComputePool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreml::mlprogram {
namespace {

using accelerate::Float16;

using testing::uniformValues;

// A half-precision weight of `rows` stored rows of `depth`, and its values as floats.
struct HalfWeight {
    std::vector<Float16> halves;
    std::vector<float> floats;
    std::unique_ptr<LazyHalfPanels> panels;

    HalfWeight(std::size_t rows, std::size_t depth, unsigned seed) : halves(rows * depth), floats(uniformValues(rows * depth, seed)) {
        accelerate::convertFloatToHalf(floats, halves);
        accelerate::convertHalfToFloat(halves, floats);
        panels = std::make_unique<LazyHalfPanels>(halves.data(), halves.size());
    }
};

struct PanelCase {
    std::string name;
    std::size_t vectors, depth, weightRows;
    bool weightOnTheLeft;        // a pointwise convolution's kernel, else a linear's weight (transposed, on the right)
    bool transposedActivations;  // the activations' operand read transposed
    std::size_t skippedRows = 0; // the product's weight starts this many stored rows in (a group's kernel)
    bool bias = false;           // one per weight row
    bool vectorsWritten = false; // a weight on the left by vectors its caller writes (multiplyWeightByVectors)
    // The weight packed by an earlier product and its stored halves gone after (a mapped file's
    // pages handed back): every road reads the panels.
    bool packedBefore = false;
};

// The columns of b (k × n, or n × k when `transposed`) written as rows of k, as a caller of
// multiplyWeightByVectors writes them.
VectorWriter columnsOf(const std::vector<float>& b, std::size_t k, std::size_t n, bool transposed) {
    return [&b, k, n, transposed](std::size_t first, std::size_t count, float* rows) {
        for (std::size_t v = 0; v < count; ++v)
            for (std::size_t p = 0; p < k; ++p) rows[v * k + p] = transposed ? b[(first + v) * k + p] : b[p * n + first + v];
    };
}

void expectPanelProductMatches(const PanelCase& c) {
    HalfWeight weight(c.skippedRows + c.weightRows, c.depth, 1);
    if (c.packedBefore) {
        ASSERT_NE(weight.panels->panels(c.depth), nullptr) << c.name;
        std::fill(weight.halves.begin(), weight.halves.end(), static_cast<Float16>(std::nanf("")));
    }
    const std::vector<float> x = uniformValues(c.vectors * c.depth, 2), bias = uniformValues(c.weightRows, 3);
    // On the right the activations are op(a)'s rows, on the left op(b)'s columns (b is k × n).
    const bool storedByVector = c.weightOnTheLeft ? c.transposedActivations : !c.transposedActivations;
    const auto activation = [&](std::size_t v, std::size_t p) {
        return double(storedByVector ? x[v * c.depth + p] : x[p * c.vectors + v]);
    };
    const MatrixElements packed = MatrixElements(weight.halves.data(), weight.panels.get()).from(c.skippedRows * c.depth);
    const std::size_t m = c.weightOnTheLeft ? c.weightRows : c.vectors, n = c.weightOnTheLeft ? c.vectors : c.weightRows;
    // Written vectors' results go to rows wider than theirs, whose other elements stay untouched.
    const std::size_t strideC = c.vectorsWritten ? n + 5 : n;
    std::vector<float> product(m * strideC, std::nanf(""));
    ProductEpilogue added;
    (c.weightOnTheLeft ? added.rows : added.columns) = c.bias ? bias.data() : nullptr;
    const std::size_t packedBefore = HalfPanels::packedSoFar();
    // With the weight on the left the activations are b (k × n, or n × k transposed); on the right a.
    std::vector<float> written(c.vectors * c.depth);
    if (c.vectorsWritten) {
        ASSERT_TRUE(leftWeightRunsOnVectors(packed, c.depth)) << c.name;
        multiplyWeightByVectors(packed, m, c.depth, n, columnsOf(x, c.depth, n, c.transposedActivations), written.data(),
                                product.data(), strideC, added);
    } else if (c.weightOnTheLeft) {
        multiplyMatrices(packed, false, x.data(), c.transposedActivations, product.data(), m, c.depth, n, added);
    } else {
        multiplyMatrices(x.data(), c.transposedActivations, packed, true, product.data(), m, c.depth, n, added);
    }
    // Panels serve a linear's product (the weight transposed on the right of rows of consecutive
    // elements) and a weight on the left by written vectors; any other product widens the weight
    // tile by tile and packs nothing.
    const bool onPanels = !c.packedBefore && (c.vectorsWritten || (!c.weightOnTheLeft && !c.transposedActivations));
    ASSERT_EQ(HalfPanels::packedSoFar(), packedBefore + (onPanels ? 1 : 0)) << c.name;
    for (std::size_t v = 0; v < c.vectors; ++v)
        for (std::size_t w = 0; w < c.weightRows; ++w) {
            double sum = c.bias ? bias[w] : 0, magnitude = std::fabs(sum);
            for (std::size_t p = 0; p < c.depth; ++p) {
                const double term = activation(v, p) * weight.floats[(c.skippedRows + w) * c.depth + p];
                sum += term, magnitude += std::fabs(term);
            }
            const float got = c.weightOnTheLeft ? product[w * strideC + v] : product[v * strideC + w];
            ASSERT_NEAR(got, sum, 1e-5 * magnitude + 1e-30) << c.name << " at vector " << v << ", weight row " << w;
        }
    for (std::size_t row = 0; row < m; ++row)
        for (std::size_t column = n; column < strideC; ++column)
            ASSERT_TRUE(std::isnan(product[row * strideC + column])) << c.name << ": written past row " << row;
}

TEST(MatrixProductPanels, MatchTheFloat64ProductAtEveryEdgeOfTheBlocking) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::vector<PanelCase> cases = {
        {"a depth of one", 5, 1, 20, false, false},
        {"one vector, a part panel", 1, 64, 50, false, false},
        {"a depth block and one more, ragged groups and panels", 13, 385, 37, false, false},
        {"two depth blocks and a part, whole panels", 7, 800, 16, false, false, 0, true},
        {"a whole depth block and one more, ragged groups and panels", 8, 1025, 21, false, false},
        {"two whole depth blocks and a part, a bias", 5, 2100, 32, false, false, 0, true},
        {"tall and narrow", 1000, 24, 3, false, false},
        {"tiles in two dimensions, ragged", 190, 300, 129, false, false, 0, true},
        {"transposed activations: widened", 45, 70, 33, false, true},
        {"a linear's weight from stored row 20 on", 30, 40, 25, false, false, 20},
        {"shorter than a group and a panel", 2, 3, 2, false, false},
        {"a group and three more, whole panels past a depth block", 9, 400, 32, false, false},
        {"a group and five more, a part panel", 11, 70, 21, false, false, 0, true},
        {"the layer's 188 rows: a last group of two", 188, 96, 48, false, false},
        {"a convolution's kernel on the left: widened", 190, 96, 300, true, false, 0, true},
        {"a group's kernel from stored row 3 on, activations stored by vector: widened", 50, 20, 70, true, true, 3},
        // A convolution's kernel by its windows written as rows: the product turned round.
        {"a pointwise kernel by written vectors, tiles in two dimensions, bias", 190, 96, 300, true, false, 0, true, true},
        {"a kernel by written vectors: ragged panels and groups, a depth block and a part", 151, 1100, 37, true, false, 0, false, true},
        {"a group's kernel from stored row 5 on, mid-panel, by written vectors", 50, 27, 11, true, true, 5, true, true},
        {"one vector, a depth of one, by written vectors", 1, 1, 3, true, false, 0, false, true},
        {"many vectors past a written block, a narrow kernel", 500, 40, 5, true, false, 0, true, true},
        // Packed by a short window's product, then read by a long window's widening road.
        {"a convolution's kernel on the left, packed before: widened from its panels", 190, 96, 300, true, false, 0, true, false, true},
        {"ragged panels, 300 elements a row past a widened run, packed before", 70, 300, 37, true, false, 0, false, false, true},
        {"a group's kernel from stored row 5 on, activations by vector, packed before", 50, 27, 11, true, true, 5, true, false, true},
        {"transposed activations, packed before: widened from the panels", 45, 70, 33, false, true, 0, false, false, true},
        {"a linear's product, packed before, on the panels", 30, 40, 25, false, false, 20, false, false, true},
    };
    for (const auto& c : cases) expectPanelProductMatches(c);
}

// The sums' fixed order, bit for bit, on both roads (a linear's product, a weight on the left by
// written vectors): each result's bias or zero, then block by block of 1024 from depth 0 each
// block's products fused-multiply-added from zero in depth order and added to it, whatever the
// group (a tile's first, which prefetches its panels, or any later one).
// Results rounded to half precision as the kernel writes them are the unrounded product rounded
// after, bit for bit: rounded once, after the bias and the last depth block, in part panels too.
TEST(MatrixProductPanels, ResultsRoundedAsTheyAreWrittenAreTheProductRoundedAfter) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    struct RoundedCase {
        std::string name;
        std::size_t vectors, depth, weightRows, skippedRows;
    };
    const std::vector<RoundedCase> cases = {
        {"ragged groups and panels over a depth block and a part", 13, 1100, 37, 0},
        {"three depth blocks", 7, 2500, 32, 0},
        {"from stored row 20 on: part panels at both ends", 30, 40, 25, 20},
        {"tiles in two dimensions", 190, 300, 129, 0},
    };
    for (const auto& c : cases) {
        HalfWeight weight(c.skippedRows + c.weightRows, c.depth, 1);
        const std::vector<float> x = uniformValues(c.vectors * c.depth, 2), bias = uniformValues(c.weightRows, 3);
        const MatrixElements packed = MatrixElements(weight.halves.data(), weight.panels.get()).from(c.skippedRows * c.depth);
        std::vector<float> roundedAfter(c.vectors * c.weightRows), roundedAsWritten(roundedAfter.size());
        multiplyMatrices(x.data(), false, packed, true, roundedAfter.data(), c.vectors, c.depth, c.weightRows,
                         {.columns = bias.data()});
        const std::vector<float> unrounded = roundedAfter;
        accelerate::roundToHalfPrecision(roundedAfter);
        multiplyMatrices(x.data(), false, packed, true, roundedAsWritten.data(), c.vectors, c.depth, c.weightRows,
                         {.columns = bias.data(), .roundToHalf = true});
        ASSERT_NE(unrounded, roundedAfter) << c.name << ": nothing to round";
        for (std::size_t i = 0; i < roundedAfter.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(roundedAsWritten[i]), std::bit_cast<std::uint32_t>(roundedAfter[i]))
                << c.name << " at vector " << i / c.weightRows << ", weight row " << i % c.weightRows;
    }
}

TEST(MatrixProductPanels, ProductsAreTheFixedOrderSumsBitForBit) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    struct Case {
        std::string name;
        std::size_t vectors, depth, weightRows, skippedRows = 0;
        bool bias = false;
    };
    const std::vector<Case> cases = {
        {"one vector, a depth of one, a part panel", 1, 1, 20},
        {"a last group of two, tiles in two dimensions, a depth block and a part", 188, 1030, 48},
        {"two whole depth blocks and a part, ragged groups and panels, a bias", 8, 2100, 21, 0, true},
        {"from stored row 20 on: part panels around a whole one", 30, 300, 40, 20},
        {"tiles in two dimensions, ragged, a bias", 190, 300, 129, 0, true},
    };
    for (const Case& c : cases) {
        const HalfWeight weight(c.skippedRows + c.weightRows, c.depth, 4);
        const std::vector<float> x = uniformValues(c.vectors * c.depth, 5), bias = uniformValues(c.weightRows, 6);
        const MatrixElements packed = MatrixElements(weight.halves.data(), weight.panels.get()).from(c.skippedRows * c.depth);
        std::vector<float> linear(c.vectors * c.weightRows), left(c.weightRows * c.vectors), written(c.vectors * c.depth);
        multiplyMatrices(x.data(), false, packed, true, linear.data(), c.vectors, c.depth, c.weightRows,
                         {.columns = c.bias ? bias.data() : nullptr});
        ASSERT_TRUE(leftWeightRunsOnVectors(packed, c.depth)) << c.name;
        multiplyWeightByVectors(packed, c.weightRows, c.depth, c.vectors, columnsOf(x, c.depth, c.vectors, true),
                                written.data(), left.data(), c.vectors, {.rows = c.bias ? bias.data() : nullptr});
        for (std::size_t v = 0; v < c.vectors; ++v)
            for (std::size_t w = 0; w < c.weightRows; ++w) {
                const float* row = weight.floats.data() + (c.skippedRows + w) * c.depth;
                const float expected = testing::panelSum(c.bias ? bias[w] : 0.0f, x.data() + v * c.depth,
                                                         [&](std::size_t p) { return row[p]; }, c.depth);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(linear[v * c.weightRows + w]), std::bit_cast<std::uint32_t>(expected))
                    << c.name << ": a linear's, at vector " << v << ", weight row " << w;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(left[w * c.vectors + v]), std::bit_cast<std::uint32_t>(expected))
                    << c.name << ": on the left, at vector " << v << ", weight row " << w;
            }
    }
}

// A vector's results do not depend on the vectors multiplied beside it: the first v of 13 vectors
// (every size of a last group short of six, whole panels and a part one, depths across a block's
// end) give the very bits the 13 give.
TEST(MatrixProductPanels, AVectorsResultsAreTheSameBitsInAGroupOfAnySize) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::size_t all = 13;
    for (const std::size_t depth : {7, 1024, 1030})
        for (const std::size_t rows : {32, 27}) {
            const HalfWeight weight(rows, depth, 7);
            const std::vector<float> x = uniformValues(all * depth, 8);
            const MatrixElements packed(weight.halves.data(), weight.panels.get());
            std::vector<float> together(all * rows);
            multiplyMatrices(x.data(), false, packed, true, together.data(), all, depth, rows);
            for (std::size_t vectors = 1; vectors < all; ++vectors) {
                std::vector<float> fewer(vectors * rows);
                multiplyMatrices(x.data(), false, packed, true, fewer.data(), vectors, depth, rows);
                EXPECT_TRUE(std::equal(fewer.begin(), fewer.end(), together.begin()))
                    << vectors << " vectors of depth " << depth << " by " << rows << " rows";
            }
        }
}

// A float16 tensor kept in half precision: packed by its first product, the same panels read
// by every later product through any copy or reshape of it, with the very same results.
TEST(MatrixProductPanels, AWeightIsPackedOnceAndKeptWithItsTensor) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::size_t rows = 40, depth = 96, vectors = 30;
    const std::vector<float> values = uniformValues(rows * depth, 4);
    const Tensor weight = testing::floatTensor({std::int64_t(rows), std::int64_t(depth)}, {values.begin(), values.end()},
                                               DType::float16)
                              .inHalfPrecision();
    ASSERT_NE(weight.halves(), nullptr);
    const Float16* stored = weight.halves();
    const std::vector<float> x = uniformValues(vectors * depth, 5);
    const std::size_t before = HalfPanels::packedSoFar();
    std::vector<float> first(vectors * rows), again(vectors * rows), viaCopy(vectors * rows), widened(vectors * rows);
    multiplyMatrices(x.data(), false, matrixElements(weight), true, first.data(), vectors, depth, rows);
    EXPECT_EQ(HalfPanels::packedSoFar(), before + 1);
    multiplyMatrices(x.data(), false, matrixElements(weight), true, again.data(), vectors, depth, rows);
    const Tensor copy = weight.reshaped({std::int64_t(rows), 1, std::int64_t(depth)});
    multiplyMatrices(x.data(), false, matrixElements(copy), true, viaCopy.data(), vectors, depth, rows);
    EXPECT_EQ(HalfPanels::packedSoFar(), before + 1) << "a later product packed the weight again";
    EXPECT_EQ(first, again);
    EXPECT_EQ(first, viaCopy);
    // The same product widening the weight tile by tile agrees closely.
    multiplyMatrices(x.data(), false, weight.halves(), true, widened.data(), vectors, depth, rows);
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_NEAR(first[i], widened[i], 1e-5) << i;
    // Read as another depth (twice the rows of half the length), the panels do not fit: widened per tile.
    std::vector<float> halfDepth(4 * vectors * rows);
    multiplyMatrices(x.data(), false, matrixElements(weight), true, halfDepth.data(), 2 * vectors, depth / 2, 2 * rows);
    EXPECT_EQ(HalfPanels::packedSoFar(), before + 1);
    for (std::size_t v = 0; v < 2 * vectors; ++v)
        for (std::size_t w = 0; w < 2 * rows; ++w) {
            double sum = 0, magnitude = 0;
            for (std::size_t p = 0; p < depth / 2; ++p) {
                const double term = double(x[v * depth / 2 + p]) * double(stored[w * depth / 2 + p]);
                sum += term, magnitude += std::fabs(term);
            }
            ASSERT_NEAR(halfDepth[v * 2 * rows + w], sum, 1e-5 * magnitude + 1e-30) << v << ", " << w;
        }
}

// A weight on the left by written vectors: packed by its first product only, the same bits
// whatever the number of cores, rounded to half precision on the way back when asked.
TEST(MatrixProductPanels, AWeightOnTheLeftIsPackedOnceAndItsResultsDoNotDependOnTheCores) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::size_t rows = 100, depth = 300, vectors = 188;
    const HalfWeight weight(rows, depth, 7);
    const std::vector<float> x = uniformValues(depth * vectors, 8), bias = uniformValues(rows, 9);
    const MatrixElements packed(weight.halves.data(), weight.panels.get());
    std::vector<float> scratch(vectors * depth);
    const auto product = [&](bool roundToHalf) {
        std::vector<float> c(rows * vectors);
        multiplyWeightByVectors(packed, rows, depth, vectors, columnsOf(x, depth, vectors, false), scratch.data(), c.data(),
                                vectors, {.rows = bias.data(), .roundToHalf = roundToHalf});
        return c;
    };
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t concurrency = pool.concurrency(), before = HalfPanels::packedSoFar();
    pool.setConcurrency(1);
    const std::vector<float> alone = product(false);
    for (const std::size_t threads : {3, 5, 8}) {
        pool.setConcurrency(threads);
        EXPECT_EQ(alone, product(false)) << threads << " threads";
    }
    pool.setConcurrency(4);
    const std::vector<float> shared = product(false), rounded = product(true);
    pool.setConcurrency(concurrency);
    EXPECT_EQ(HalfPanels::packedSoFar(), before + 1);
    EXPECT_EQ(alone, shared);
    for (std::size_t i = 0; i < rounded.size(); ++i)
        ASSERT_EQ(rounded[i], float(Float16(shared[i]))) << i;
}

// A loaded function's float16 linear weight is packed by its first prediction only.
TEST(MatrixProductPanels, ASecondPredictionReadsTheSamePanels) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const std::size_t rows = 48, depth = 64, vectors = 20;
    const std::vector<float> values = uniformValues(rows * depth, 6);
    for (const auto& opset : testing::bothOpsets()) {
        const testing::DescribedFunction function(
            [&](mlbundle::BundleBuilder& b) {
                auto x = b.input("x", mlbundle::DataType::float16, {std::int64_t(vectors), std::int64_t(depth)});
                auto w = b.weight("w", mlbundle::DataType::float16, {std::int64_t(rows), std::int64_t(depth)}, values);
                b.output(b.op("linear", {{"x", x}, {"weight", w}},
                              {"z", mlbundle::DataType::float16, {std::int64_t(vectors), std::int64_t(rows)}}));
            },
            opset);
        std::vector<double> input(vectors * depth);
        for (std::size_t i = 0; i < input.size(); ++i) input[i] = double(Float16(float(i % 17) / 16 - 0.5f));
        const Tensor x = testing::floatTensor({std::int64_t(vectors), std::int64_t(depth)}, input, DType::float16);
        const std::size_t before = HalfPanels::packedSoFar();
        const auto first = testing::elements(function.run({{"x", x}}).at("z"));
        EXPECT_EQ(HalfPanels::packedSoFar(), before + 1) << opset;
        const auto second = testing::elements(function.run({{"x", x}}).at("z"));
        EXPECT_EQ(HalfPanels::packedSoFar(), before + 1) << opset << ": the second prediction packed the weight again";
        EXPECT_EQ(first, second) << opset;
        for (std::size_t v = 0; v < vectors; ++v)
            for (std::size_t w = 0; w < rows; ++w) {
                double sum = 0;
                for (std::size_t p = 0; p < depth; ++p)
                    sum += input[v * depth + p] * double(Float16(values[w * depth + p]));
                ASSERT_NEAR(first[v * rows + w], sum, 2e-3 * std::max(1.0, std::fabs(sum))) << opset << " at " << v << ", " << w;
            }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
