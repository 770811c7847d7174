// The library's products against a float64 loop, on the shapes the recognizer's encoder layer
// multiplies (projections, feed-forwards, pointwise convolutions, attention scores and values),
// with weights in half precision or 8-bit quantized rows and either operand transposed. Each big
// product is checked on a spread of its entries, so the reference stays cheap while every tile is
// visited.
#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"

#include "Platform/CoreML/MLProgram/Panels/FloatPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/testdata/PanelSumOrder.hpp"
#include "Platform/Foundation/ComputePool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace coreml::mlprogram {
namespace {

using accelerate::Float16;

// A matrix stored row-major as `rows`×`columns`, in floats and, rounded, in half floats (read
// widened tile by tile or from the product kernel's packed panels).
struct Operand {
    std::size_t rows, columns;
    std::vector<float> floats;
    std::vector<Float16> halves;
    std::unique_ptr<LazyHalfPanels> panels;

    Operand(std::size_t r, std::size_t c, unsigned seed, bool half) : rows(r), columns(c), floats(r * c) {
        std::mt19937 generator(seed);
        std::uniform_real_distribution<float> uniform(-1, 1);
        for (auto& value : floats) value = uniform(generator);
        if (!half) return;
        halves.resize(floats.size());
        accelerate::convertFloatToHalf(floats, halves);
        accelerate::convertHalfToFloat(halves, floats);  // the reference sees the stored values
        panels = std::make_unique<LazyHalfPanels>(halves.data(), halves.size());
    }
    MatrixElements elements(bool packed = false) const {
        if (halves.empty()) return floats.data();
        return packed ? MatrixElements(halves.data(), panels.get()) : MatrixElements(halves.data());
    }
    // op(X)[i][j], X read transposed when asked.
    double at(std::size_t i, std::size_t j, bool transposed) const {
        return transposed ? floats[j * columns + i] : floats[i * columns + j];
    }
};

struct ProductCase {
    std::string name;
    std::size_t m, k, n;
    bool transposeA, halfA, transposeB, halfB;
    enum class Bias { none, columns, rows } bias = Bias::none;  // a value added to each column or row
};

void expectProductMatches(const ProductCase& c, bool packed) {
    const Operand a(c.transposeA ? c.k : c.m, c.transposeA ? c.m : c.k, 1, c.halfA);
    const Operand b(c.transposeB ? c.n : c.k, c.transposeB ? c.k : c.n, 2, c.halfB);
    std::vector<float> product(c.m * c.n, std::nanf(""));  // every entry must be written
    const Operand bias(1, c.bias == ProductCase::Bias::rows ? c.m : c.n, 3, false);
    ProductEpilogue added;
    if (c.bias == ProductCase::Bias::columns) added.columns = bias.floats.data();
    if (c.bias == ProductCase::Bias::rows) added.rows = bias.floats.data();
    multiplyMatrices(a.elements(packed), c.transposeA, b.elements(packed), c.transposeB, product.data(), c.m, c.k, c.n, added);
    // Rows and columns a prime apart from one another, plus the last of each.
    const auto spread = [](std::size_t extent, std::size_t step) {
        std::vector<std::size_t> picks;
        for (std::size_t i = 0; i < extent; i += step) picks.push_back(i);
        if (extent && picks.back() != extent - 1) picks.push_back(extent - 1);
        return picks;
    };
    const std::size_t rowStep = c.m * c.n * c.k > (1u << 22) ? 7 : 1, columnStep = c.m * c.n * c.k > (1u << 22) ? 11 : 1;
    for (std::size_t i : spread(c.m, rowStep))
        for (std::size_t j : spread(c.n, columnStep)) {
            double sum = c.bias == ProductCase::Bias::columns ? bias.floats[j]
                         : c.bias == ProductCase::Bias::rows  ? bias.floats[i]
                                                              : 0;
            double magnitude = std::fabs(sum);
            for (std::size_t p = 0; p < c.k; ++p) {
                const double term = a.at(i, p, c.transposeA) * b.at(p, j, c.transposeB);
                sum += term;
                magnitude += std::fabs(term);
            }
            // float accumulation: a few units of 2^-24 per term, relative to the terms' magnitude
            ASSERT_NEAR(product[i * c.n + j], sum, 1e-5 * magnitude + 1e-30)
                << c.name << (packed ? " (packed panels)" : "") << " at " << i << ", " << j;
        }
}

TEST(MatrixProduct, MatchesTheFloat64ProductOnTheEncoderLayersShapes) {
    using enum ProductCase::Bias;
    const std::vector<ProductCase> cases = {
        {"feed-forward up, fp16 weight, bias", 188, 1024, 4096, false, false, true, true, columns},
        {"feed-forward down, fp16 weight", 188, 4096, 1024, false, false, true, true},
        {"projection, fp32 weight", 188, 1024, 1024, false, false, true, false},
        {"pointwise convolution, fp16 weight on the left", 2048, 1024, 188, false, true, false, false},
        {"attention scores", 188, 128, 375, false, false, true, false},
        {"attention values", 188, 375, 128, false, false, false, false},
        {"left operand transposed, ragged tiles", 300, 70, 260, true, true, false, false},
        {"both transposed", 257, 33, 129, true, false, true, true},
        {"below the size worth splitting, bias", 3, 5, 2, false, false, false, true, columns},
        {"a Fourier front's windows, fp16 kernels, a bias per row", 258, 256, 31, false, true, false, false, rows},
        {"a convolution's rows in tiles, a bias per row", 640, 512, 375, false, true, false, false, rows},
        {"one row", 1, 640, 1024, false, false, true, true},
    };
    // Half-precision weights both widened tile by tile and read from their packed panels.
    for (const auto& c : cases)
        for (const bool packed : {false, true})
            if (!packed || c.halfA || c.halfB) expectProductMatches(c, packed);
}

TEST(MatrixProduct, AnEmptyInnerAxisGivesZerosOrTheBias) {
    std::vector<float> product(6 * 300, std::nanf(""));
    const float none = 0;
    multiplyMatrices(&none, false, &none, false, product.data(), 6, 0, 300);
    for (float value : product) ASSERT_EQ(value, 0.0f);
    std::vector<float> bias(300);
    for (std::size_t j = 0; j < bias.size(); ++j) bias[j] = float(j) - 150;
    multiplyMatrices(&none, false, &none, false, product.data(), 6, 0, 300, {.columns = bias.data()});
    for (std::size_t i = 0; i < product.size(); ++i) ASSERT_EQ(product[i], bias[i % 300]);
}

// The tiles are fixed by the product's shape (on packed panels one thread alone takes strips of
// the whole height): any number of cores gives the very same bits, with the weight widened per
// tile and on its packed panels, where each thread's share of the
// columns changes with their number (3 and 5 threads do not divide the strips evenly) and the
// rows are cut into bands of whole groups of vectors, the last band shorter (a window's 188
// rows, a 10 s utterance's 125, a 3 s one's 38, a second's 13). Every entry must be written.
TEST(MatrixProduct, GivesTheSameBitsOnAnyNumberOfCores) {
    auto& pool = foundation::ComputePool::shared();
    const std::size_t before = pool.concurrency();
    const Operand b(1000, 1024, 2, true);
    for (const std::size_t rows : {188, 125, 38, 13}) {
        const Operand a(rows, 1024, 1, false);
        for (const bool packed : {false, true}) {
            std::vector<float> alone(rows * 1000, std::nanf(""));
            pool.setConcurrency(1);
            multiplyMatrices(a.elements(), false, b.elements(packed), true, alone.data(), rows, 1024, 1000);
            for (const std::size_t threads : {2, 3, 5, 8}) {
                std::vector<float> together(rows * 1000, std::nanf(""));
                pool.setConcurrency(threads);
                multiplyMatrices(a.elements(), false, b.elements(packed), true, together.data(), rows, 1024, 1000);
                EXPECT_EQ(alone, together) << rows << " rows, " << (packed ? "packed panels" : "widened per tile") << " on "
                                           << threads << " threads";
            }
            pool.setConcurrency(before);
        }
    }
}

TEST(MatrixProduct, StridedBlocksOfLargerMatricesMultiplyInPlace) {
    // a: rows of 9 holding 4 used columns; b: rows of 700 holding 600; c: rows of 650.
    const std::size_t m = 130, k = 4, n = 600, strideA = 9, strideB = 700, strideC = 650;
    std::vector<float> a(m * strideA), b(k * strideB), c(m * strideC, -7.0f);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = float(i % 13) - 6;
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = float(i % 7) - 3;
    multiplyStridedMatrices(a.data(), strideA, b.data(), strideB, c.data(), strideC, m, k, n);
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            double sum = 0;
            for (std::size_t p = 0; p < k; ++p) sum += double(a[i * strideA + p]) * b[p * strideB + j];
            ASSERT_EQ(c[i * strideC + j], sum) << i << ", " << j;  // small integers: exact
        }
        for (std::size_t j = n; j < strideC; ++j) ASSERT_EQ(c[i * strideC + j], -7.0f) << "outside the block";
    }
}

// An 8-bit weight of `rows` rows of `columns`: per-row scales spread over two decades, zero points
// off zero (as an asymmetric or unsigned weight has them), `scales` one for all when asked.
struct QuantizedOperand {
    std::vector<std::int8_t> values;
    QuantizedRows rows;

    QuantizedOperand(std::size_t r, std::size_t c, bool oneScale) : values(r * c) {
        std::mt19937 generator(5);
        std::uniform_int_distribution<int> level(-128, 127);
        for (auto& value : values) value = static_cast<std::int8_t>(level(generator));
        rows.values = values.data();
        rows.rows = oneScale ? 1 : r;
        rows.columns = oneScale ? r * c : c;
        for (std::size_t i = 0; i < rows.rows; ++i) {
            rows.scales.push_back(float(0.001 * std::pow(100.0, double(i % 7) / 6)));
            rows.zeros.push_back(float(int(i % 5) * 9 - 18));
        }
        rows.sumRows();
    }
    double at(std::size_t flat) const { return double(rows.value(flat)); }
};

struct QuantizedCase {
    std::string name;
    std::size_t m, k, n;
    bool weightOnTheLeft;     // a is the weight (a convolution's kernel), else b, transposed (a linear's)
    bool transposedActivations;
    bool oneScale = false;
    float activationShift = 0;  // added to every activation: zero points of the activations' own
};

// The product against a float64 loop over the weight's dequantized values. The activations are
// quantized per row of the product (per column with the weight on the left) to 14 bits, so an
// entry may be off by half that row's step times the weight row's absolute sum, and no more.
void expectQuantizedProductMatches(const QuantizedCase& c) {
    const QuantizedOperand weight(c.weightOnTheLeft ? c.m : c.n, c.k, c.oneScale);
    const std::size_t vectors = c.weightOnTheLeft ? c.n : c.m;
    // Activations stored vectors×k, or k×vectors when transposed; on the left they are op(a)'s
    // rows, on the right op(b)'s columns, so b is k×n when not transposed.
    const bool storedByVector = c.weightOnTheLeft ? c.transposedActivations : !c.transposedActivations;
    Operand x(storedByVector ? vectors : c.k, storedByVector ? c.k : vectors, 4, false);
    for (auto& value : x.floats) value += c.activationShift;
    const auto activation = [&](std::size_t v, std::size_t p) { return x.at(v, p, !storedByVector); };
    std::vector<float> product(c.m * c.n, std::nanf(""));
    if (c.weightOnTheLeft)
        multiplyMatrices(&weight.rows, false, x.floats.data(), c.transposedActivations, product.data(), c.m, c.k, c.n);
    else multiplyMatrices(x.floats.data(), c.transposedActivations, &weight.rows, true, product.data(), c.m, c.k, c.n);
    for (std::size_t v = 0; v < vectors; ++v) {
        double lowest = 0, highest = 0;
        for (std::size_t p = 0; p < c.k; ++p) lowest = std::min(lowest, activation(v, p)), highest = std::max(highest, activation(v, p));
        const double step = (highest - lowest) / 16383;
        for (std::size_t w = 0; w < (c.weightOnTheLeft ? c.m : c.n); ++w) {
            double sum = 0, weights = 0, magnitude = 0;
            for (std::size_t p = 0; p < c.k; ++p) {
                const double value = weight.at(w * c.k + p);
                sum += activation(v, p) * value;
                weights += std::fabs(value);
                magnitude += std::fabs(activation(v, p) * value);
            }
            const float got = c.weightOnTheLeft ? product[w * c.n + v] : product[v * c.n + w];
            ASSERT_NEAR(got, sum, step / 2 * weights * (1 + 1e-5) + 1e-5 * magnitude) << c.name << " at " << v << ", " << w;
        }
    }
}

TEST(MatrixProduct, QuantizedWeightsMultiplyWithinHalfTheActivationsStep) {
    const std::vector<QuantizedCase> cases = {
        {"a linear's weight on the right, tiles in two dimensions, activations quantized on all cores", 188, 1024, 640,
         false, false},
        {"transposed activations on the left", 70, 96, 130, false, true},
        {"a pointwise convolution's kernel on the left", 300, 128, 188, true, false},
        {"kernel on the left, transposed activations", 33, 64, 90, true, true},
        {"activations all positive (a zero point of their own)", 64, 200, 96, false, false, false, 1.5f},
        {"activations all negative", 40, 128, 50, true, false, false, -2.0f},
        {"one scale for the whole weight in one row: its blocks widened", 50, 64, 80, false, false, true},
        {"too shallow for integers: the block widened", 20, 9, 30, true, false},
    };
    for (const auto& c : cases) expectQuantizedProductMatches(c);
}

// Products of the same rows joined into one region give each product's own bits: weights of
// different widths (strips widened for several threads, the last one short and ending inside a
// panel; a product of one tile; a width below a panel), rows
// that leave a short last band, biases or none, rounded to half or not, on one thread and on
// several; every result written (NaN before). A weight without quantized panels among them
// leaves the products to run one by one, with the same values.
TEST(MatrixProduct, ProductsOfSharedRowsGiveEachProductsOwnBits) {
    auto& pool = foundation::ComputePool::shared();
    const std::size_t before = pool.concurrency();
    const std::size_t k = 160;
    const std::vector<std::size_t> widths = {1000, 64, 7};
    std::vector<std::unique_ptr<QuantizedOperand>> weights;
    std::vector<std::unique_ptr<LazyQuantizedPanels>> panels;
    for (const std::size_t n : widths) {
        weights.push_back(std::make_unique<QuantizedOperand>(n, k, false));
        panels.push_back(std::make_unique<LazyQuantizedPanels>(weights.back()->rows));
    }
    const Operand halfWeight(48, k, 9, true), bias(1, 1000, 3, false);
    for (const std::size_t m : {188, 37}) {
        const Operand a(m, k, 1, false);
        for (const bool biased : {false, true})
            for (const bool round : {false, true})
                for (const bool withHalves : {false, true}) {
                    std::vector<MatrixElements> elements;
                    std::vector<std::size_t> ns;
                    for (std::size_t i = 0; i < widths.size(); ++i)
                        elements.emplace_back(&weights[i]->rows, panels[i].get()), ns.push_back(widths[i]);
                    if (withHalves) elements.push_back(halfWeight.elements(true)), ns.push_back(48);
                    EXPECT_EQ(rowsJoinProducts(elements, k), !withHalves);
                    std::vector<std::vector<float>> alone;
                    pool.setConcurrency(1);
                    for (std::size_t i = 0; i < elements.size(); ++i) {
                        alone.emplace_back(m * ns[i], std::nanf(""));
                        multiplyMatrices(a.elements(), false, elements[i], true, alone.back().data(), m, k, ns[i],
                                         {.columns = biased ? bias.floats.data() : nullptr, .roundToHalf = round});
                    }
                    for (const std::size_t threads : {1, 3, 8}) {
                        pool.setConcurrency(threads);
                        std::vector<std::vector<float>> joined;
                        std::vector<ProductOfSharedRows> products;
                        for (std::size_t i = 0; i < elements.size(); ++i) {
                            joined.emplace_back(m * ns[i], std::nanf(""));
                            products.push_back({elements[i], ns[i], biased ? bias.floats.data() : nullptr, joined.back().data()});
                        }
                        multiplyRowsByWeights(a.floats.data(), m, k, products, round);
                        for (std::size_t i = 0; i < elements.size(); ++i)
                            EXPECT_EQ(alone[i], joined[i]) << "product " << i << " of " << m << " rows on " << threads
                                                           << " threads" << (biased ? ", biased" : "") << (round ? ", rounded" : "")
                                                           << (withHalves ? ", with a half weight" : "");
                    }
                    pool.setConcurrency(before);
                }
    }
}

// Palettized weights stay packed as stored: 3-bit indices (crossing byte boundaries), one table
// per half of the rows, widened per tile, on the right (transposed) and on the left.
TEST(MatrixProduct, PalettizedWeightsWidenTheirIndicesTileByTile) {
    const std::size_t rows = 96, k = 80, vectors = 150;
    std::vector<unsigned> picks(rows * k);
    std::vector<std::uint8_t> packed((picks.size() * 3 + 7) / 8 + 1, 0);
    for (std::size_t i = 0; i < picks.size(); ++i) {
        picks[i] = unsigned(i * 5 + i / 7) % 8;
        for (unsigned bit = 0; bit < 3; ++bit)
            packed[(i * 3 + bit) / 8] |= std::uint8_t(((picks[i] >> bit) & 1u) << ((i * 3 + bit) % 8));
    }
    PalettizedRows weight;
    weight.indices = packed.data();
    weight.indexBytes = (picks.size() * 3 + 7) / 8;
    weight.bits = 3, weight.count = picks.size(), weight.groupSize = picks.size() / 2, weight.entries = 8;
    for (std::size_t t = 0; t < 16; ++t) weight.tables.push_back(float(t % 8) * 0.25f - 1 + float(t / 8) * 3);
    const auto value = [&](std::size_t r, std::size_t c) {
        const std::size_t i = r * k + c;
        return double(weight.tables[i / weight.groupSize * 8 + picks[i]]);
    };
    const Operand x(vectors, k, 6, false);
    std::vector<float> right(vectors * rows), left(rows * vectors);
    multiplyMatrices(x.floats.data(), false, &weight, true, right.data(), vectors, k, rows);
    multiplyMatrices(&weight, false, x.floats.data(), true, left.data(), rows, k, vectors);
    for (std::size_t v = 0; v < vectors; ++v)
        for (std::size_t r = 0; r < rows; ++r) {
            double sum = 0, magnitude = 0;
            for (std::size_t c = 0; c < k; ++c) sum += x.floats[v * k + c] * value(r, c), magnitude += std::fabs(x.floats[v * k + c] * value(r, c));
            ASSERT_NEAR(right[v * rows + r], sum, 1e-5 * magnitude) << v << ", " << r;
            ASSERT_NEAR(left[r * vectors + v], sum, 1e-5 * magnitude) << r << ", " << v;
        }
}

// A product whose activations are not finite is left to floats, which carry the NaN through:
// a small one on its caller, and one large enough that its activations are quantized in chunks
// in the product's region (the NaN in the last chunk, found after the others quantized).
TEST(MatrixProduct, QuantizedWeightsCarryANotFiniteActivationThrough) {
    for (const std::size_t m : {3, 188}) {
        const std::size_t k = m == 3 ? 64 : 1024, n = m == 3 ? 8 : 640, row = m - 2;
        const QuantizedOperand weight(n, k, false);
        std::vector<float> x(m * k, 0.25f);
        x[row * k + 5] = std::nanf("");
        std::vector<float> product(m * n);
        multiplyMatrices(x.data(), false, &weight.rows, true, product.data(), m, k, n);
        for (std::size_t j = 0; j < n; ++j) {
            ASSERT_TRUE(std::isnan(product[row * n + j])) << m << ": " << j;
            ASSERT_FALSE(std::isnan(product[j])) << m << ": " << j;
        }
    }
}

// A batch of float products as attention multiplies them (one a head, its right operand
// computed by the program: read in place where its rows are op(b)'s, else packed), against each
// entry's sum in the panel kernel's order, bit for bit, on one, three and eight threads: rows at
// and around a band's (48) and a group's (6), columns at and around a strip's (64) and a panel's
// (16), the right operand transposed or not, either operand read through a transpose of its
// stored axes (its rows further apart than it is wide), and a float16 result rounded from the
// sums. Every entry must be written.
TEST(MatrixProduct, BatchesOfFloatProductsGiveTheKernelsOwnSums) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "no float panel kernel here";
    struct Case {
        std::string name;
        std::size_t heads, m, k, n;
        bool transposeY;
        bool headsInsideX, headsInsideY;  // stored [1, rows, heads, columns], read as [1, heads, rows, columns]
        DType type = DType::float32;
    };
    const std::vector<Case> cases{
        {"position scores, a query's heads read through a transpose", 8, 188, 128, 375, false, true, false},
        {"content scores, keys transposed and read through a transpose", 8, 188, 128, 188, true, true, true},
        {"weighted values, values read through a transpose", 8, 188, 188, 128, false, false, true},
        {"weighted values rounded to half precision", 8, 188, 188, 128, false, false, true, DType::float16},
        {"one band and a row, a strip and a column", 16, 49, 96, 65, false, false, false},
        {"a band, a strip", 16, 48, 96, 64, false, false, false},
        {"less than a band and a strip, transposed", 16, 47, 96, 63, true, false, false},
        {"the fewest rows, a last panel of seven columns", 8, 16, 128, 375, false, false, false},
        {"a last band of one group and a part", 4, 100, 100, 100, true, true, false},
    };
    auto& pool = foundation::ComputePool::shared();
    const std::size_t before = pool.concurrency();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stored = [&](bool headsInside, std::size_t rows, std::size_t columns) {
            return headsInside ? Shape{1, std::int64_t(rows), std::int64_t(c.heads), std::int64_t(columns)}
                               : Shape{1, std::int64_t(c.heads), std::int64_t(rows), std::int64_t(columns)};
        };
        const std::size_t yRows = c.transposeY ? c.n : c.k, yColumns = c.transposeY ? c.k : c.n;
        Tensor x = Tensor::uninitialized(DType::float32, stored(c.headsInsideX, c.m, c.k));
        Tensor y = Tensor::uninitialized(DType::float32, stored(c.headsInsideY, yRows, yColumns));
        const std::vector<float> xs = testing::uniformValues(x.count(), 1), ys = testing::uniformValues(y.count(), 2);
        std::copy(xs.begin(), xs.end(), x.mutableFloats());
        std::copy(ys.begin(), ys.end(), y.mutableFloats());
        // Element (h, i, j) of a stack as the product reads it.
        const auto read = [&](const std::vector<float>& values, bool headsInside, std::size_t rows, std::size_t columns,
                              std::size_t h, std::size_t i, std::size_t j) {
            return headsInside ? values[(i * c.heads + h) * columns + j] : values[(h * rows + i) * columns + j];
        };
        const std::vector<std::int64_t> headsOut{0, 2, 1, 3};
        const StackOrders orders{c.headsInsideX ? headsOut : std::vector<std::int64_t>{},
                                 c.headsInsideY ? headsOut : std::vector<std::int64_t>{}, {}};
        const ArgumentMap arguments;
        const std::vector<Value> values;
        const std::vector<DType> outputs{c.type};
        const OpInputs op(OperationSite{"matmul", "scores", 1}, arguments, values, outputs, nullptr);
        for (const std::size_t threads : {1, 3, 8}) {
            pool.setConcurrency(threads);
            const Tensor result = multiplyStacks(op, x, false, y, c.transposeY, c.type, orders);
            ASSERT_EQ(result.shape(), (Shape{1, std::int64_t(c.heads), std::int64_t(c.m), std::int64_t(c.n)}));
            const float* got = result.floats();
            std::vector<float> row(c.k);
            for (std::size_t h = 0; h < c.heads; ++h)
                for (std::size_t i = 0; i < c.m; ++i) {
                    for (std::size_t p = 0; p < c.k; ++p) row[p] = read(xs, c.headsInsideX, c.m, c.k, h, i, p);
                    for (std::size_t j = 0; j < c.n; ++j) {
                        const float sum = testing::panelSum(0.0f, row.data(), [&](std::size_t p) {
                            return c.transposeY ? read(ys, c.headsInsideY, yRows, yColumns, h, j, p)
                                                : read(ys, c.headsInsideY, yRows, yColumns, h, p, j);
                        }, c.k);
                        const float expected = c.type == DType::float16 ? float(Float16(sum)) : sum;
                        ASSERT_EQ(got[(h * c.m + i) * c.n + j], expected)
                            << "head " << h << ", row " << i << ", column " << j << " on " << threads << " threads";
                    }
                }
        }
    }
    pool.setConcurrency(before);
}

// An integer product's activations are quantized in chunks and its tiles fixed by its shape, all
// in one region: one core and four give the very same bits, the weight on either side.
TEST(MatrixProduct, AnIntegerProductGivesTheSameBitsOnOneCoreAndOnFour) {
    auto& pool = foundation::ComputePool::shared();
    const std::size_t before = pool.concurrency();
    const QuantizedOperand weight(1024, 1024, false);
    const Operand x(188, 1024, 7, false);
    const auto products = [&] {
        std::vector<float> right(188 * 1024), left(1024 * 188);
        multiplyMatrices(x.floats.data(), false, &weight.rows, true, right.data(), 188, 1024, 1024);
        multiplyMatrices(&weight.rows, false, x.floats.data(), true, left.data(), 1024, 1024, 188);
        return std::pair{right, left};
    };
    pool.setConcurrency(1);
    const auto alone = products();
    pool.setConcurrency(std::max<std::size_t>(before, 4));
    const auto together = products();
    pool.setConcurrency(before);
    EXPECT_EQ(alone.first, together.first);
    EXPECT_EQ(alone.second, together.second);
}

}  // namespace
}  // namespace coreml::mlprogram
