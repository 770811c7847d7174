// A tile's right operand packed into float panels, from floats and from half floats, stored
// either way round, the last panel's columns past the tile zero; and the kernel on them against
// a float64 loop and bit for bit against its order of sums, from a bias or zero, rounded to half
// precision when asked, writing nothing past the tile.
#include "Platform/CoreML/MLProgram/Panels/FloatPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/testdata/PanelSumOrder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace coreml::mlprogram {
namespace {

using accelerate::Float16;

using testing::uniformValues;

// op(b), `depth` × `columns`, stored row-major either way round, in floats and (rounded) halves.
struct StoredOperand {
    std::size_t depth, columns;
    bool transposed;
    std::vector<float> floats;
    std::vector<Float16> halves;

    StoredOperand(std::size_t d, std::size_t c, bool t, unsigned seed)
        : depth(d), columns(c), transposed(t), floats(uniformValues(d * c, seed)), halves(d * c) {
        accelerate::convertFloatToHalf(floats, halves);
        accelerate::convertHalfToFloat(halves, floats);  // both forms hold the same values
    }
    std::size_t leading() const { return transposed ? depth : columns; }
    float at(std::size_t p, std::size_t j) const { return transposed ? floats[j * depth + p] : floats[p * columns + j]; }
    FloatOperand operand(bool half) const {
        return half ? FloatOperand{nullptr, halves.data(), leading(), transposed} : FloatOperand{floats.data(), nullptr, leading(), transposed};
    }
};

TEST(FloatPanels, ATilesColumnsArePackedDepthByDepthWithTheLastPanelPadded) {
    for (const bool transposed : {false, true})
        for (const bool half : {false, true}) {
            SCOPED_TRACE(std::string(transposed ? "stored transposed" : "stored as it is read") + (half ? ", halves" : ", floats"));
            const StoredOperand b(37, 60, transposed, 1);
            const std::size_t firstColumn = 19, width = 21;  // one full panel and five columns of a second
            std::vector<float> panels(floatPanelElements(b.depth, width), -7.0f);
            packFloatPanels(b.operand(half), b.depth, firstColumn, width, panels.data());
            for (std::size_t panel = 0; panel < 2; ++panel)
                for (std::size_t p = 0; p < b.depth; ++p)
                    for (std::size_t r = 0; r < kRowsPerPanel; ++r) {
                        const std::size_t column = panel * kRowsPerPanel + r;
                        const float packed = panels[(panel * b.depth + p) * kRowsPerPanel + r];
                        const float expected = column < width ? b.at(p, firstColumn + column) : 0.0f;
                        ASSERT_EQ(packed, expected) << "depth " << p << ", column " << column << " of a tile " << width << " wide";
                    }
        }
}

TEST(FloatPanels, TheKernelSumsFromTheBiasOrZeroAndRoundsWhenAsked) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "no AVX2, FMA and F16C here";
    struct Case {
        std::string name;
        std::size_t vectors, depth, width;
        bool bias, round;
    };
    const std::vector<Case> cases{
        {"a full group of six by two panels", 6, 64, 32, false, false},
        {"a last group of five, a last panel of three columns", 17, 128, 35, true, false},
        {"a depth past one block, rounded to half precision", 13, 1100, 16, true, true},
        {"one vector, one column, rounded", 1, 9, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredOperand b(c.depth, c.width, false, 2);
        const std::vector<float> a = uniformValues(c.vectors * c.depth, 3), bias = uniformValues(c.width, 4);
        std::vector<float> panels(floatPanelElements(c.depth, c.width));
        packFloatPanels(b.operand(false), c.depth, 0, c.width, panels.data());
        const std::size_t stride = c.width + 3;  // results further apart than the tile is wide
        std::vector<float> out(c.vectors * stride, NAN);
        multiplyFloatPanels(panels.data(), c.depth, c.width, {a.data(), c.depth}, c.vectors, out.data(), stride,
                            {.startsFromOut = false, .startRow = c.bias ? bias.data() : nullptr, .roundToHalf = c.round});
        for (std::size_t v = 0; v < c.vectors; ++v) {
            for (std::size_t w = 0; w < c.width; ++w) {
                double sum = c.bias ? bias[w] : 0.0;
                for (std::size_t p = 0; p < c.depth; ++p) sum += double(a[v * c.depth + p]) * b.at(p, w);
                const float result = out[v * stride + w];
                ASSERT_NEAR(result, sum, (c.round ? 2e-3 : 2e-5) * std::max(1.0, std::fabs(sum))) << "vector " << v << ", column " << w;
                // The kernel's own order of sums, then its rounding: the very bits.
                const float ordered = testing::panelSum(c.bias ? bias[w] : 0.0f, a.data() + v * c.depth,
                                                        [&](std::size_t p) { return b.at(p, w); }, c.depth);
                ASSERT_EQ(result, c.round ? float(Float16(ordered)) : ordered) << "vector " << v << ", column " << w;
            }
            for (std::size_t w = c.width; w < stride; ++w) {
                ASSERT_TRUE(std::isnan(out[v * stride + w])) << "written past the tile";
            }
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
