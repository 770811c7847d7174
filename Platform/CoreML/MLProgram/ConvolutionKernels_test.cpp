// conv and conv_transpose against float64 references written from their definitions. conv:
// out[n, o, p] = bias[o] + Σ x[n, c, p × stride + k × dilation − pad_before] · weight[o, c, k]
// over the group's input channels c and kernel positions k. conv_transpose, the gradient of
// conv: out[n, o, q] = bias[o] + Σ x[n, c, i] · weight[c, o, k] over every input position i and
// kernel position k with i × stride + k × dilation − pad_before = q.
#include "Platform/CoreML/MLProgram/Kernels/ConvolutionKernels.hpp"
#include "Platform/CoreML/MLProgram/Panels/HalfPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"
#include "Platform/CoreML/MLProgram/Panels/QuantizedPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/testdata/PanelSumOrder.hpp"
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"
#include "Platform/Foundation/ComputePool.hpp"

#include <bit>
#include <cmath>
#include <fstream>
#include <optional>
#include <random>
#include <string>

namespace coreml::mlprogram {
namespace {

using mlbundle::BundleBuilder;
using namespace testing;

struct ConvCase {
    const char* name;
    const char* op;
    Shape x, weight;
    std::vector<std::int64_t> strides{}, dilations{};  // not given when empty
    std::string padType{};                             // not given when empty
    std::vector<std::int64_t> pad{};
    std::int64_t groups = 0;                           // not given when 0
    bool bias = false;
    std::vector<std::int64_t> outputShape{};           // conv_transpose's, not given when empty
};

bool transposed(const ConvCase& c) { return std::string(c.op) == "conv_transpose"; }
std::int64_t groupsOf(const ConvCase& c) { return c.groups ? c.groups : 1; }
std::int64_t outChannels(const ConvCase& c) { return transposed(c) ? c.weight[1] * groupsOf(c) : c.weight[0]; }

struct ReferenceAxis {
    std::int64_t input, kernel, stride, dilation, before = 0, output = 0;
};

std::vector<ReferenceAxis> referenceAxes(const ConvCase& c) {
    std::vector<ReferenceAxis> axes;
    const std::string padType = c.padType.empty() ? "valid" : c.padType;
    for (std::size_t k = 0; k + 2 < c.x.size(); ++k) {
        ReferenceAxis axis{c.x[2 + k], c.weight[2 + k], c.strides.empty() ? 1 : c.strides[k], c.dilations.empty() ? 1 : c.dilations[k]};
        const std::int64_t dilated = (axis.kernel - 1) * axis.dilation + 1;
        const std::int64_t before = padType == "custom" ? c.pad[2 * k] : 0, after = padType == "custom" ? c.pad[2 * k + 1] : 0;
        if (!transposed(c)) {
            std::int64_t total = before + after;
            if (padType == "same" || padType == "same_lower") {
                const std::int64_t windows = (axis.input + axis.stride - 1) / axis.stride;
                total = std::max<std::int64_t>(0, (windows - 1) * axis.stride + dilated - axis.input);
                axis.before = padType == "same" ? total / 2 : (total + 1) / 2;
            } else {
                axis.before = before;
            }
            axis.output = (axis.input + total - dilated) / axis.stride + 1;
        } else {
            const std::int64_t full = (axis.input - 1) * axis.stride + dilated;
            axis.output = padType == "same" ? axis.input * axis.stride : full - before - after;
            if (!c.outputShape.empty()) axis.output = c.outputShape[2 + k];
            axis.before = padType == "same" ? std::max<std::int64_t>(full - axis.output, 0) / 2 : before;
        }
        axes.push_back(axis);
    }
    if (axes.size() == 1) axes.insert(axes.begin(), ReferenceAxis{1, 1, 1, 1, 0, 1});
    return axes;
}

Shape referenceShape(const ConvCase& c) {
    const auto axes = referenceAxes(c);
    Shape shape{c.x[0], outChannels(c)};
    for (std::size_t k = 4 - c.x.size(); k < 2; ++k) shape.push_back(axes[k].output);
    return shape;
}

struct Operands {
    std::vector<double> x, weight, bias;
};

Operands operandsOf(const ConvCase& c, DType type) {
    return {sampleValues(elementCount(c.x), 1, type), sampleValues(elementCount(c.weight), 2, type),
            c.bias ? sampleValues(static_cast<std::size_t>(outChannels(c)), 3, type) : std::vector<double>{}};
}

std::vector<double> reference(const ConvCase& c, const Operands& v) {
    const auto axes = referenceAxes(c);
    const ReferenceAxis &h = axes[0], &w = axes[1];
    const std::int64_t batch = c.x[0], channels = c.x[1], outs = outChannels(c), groups = groupsOf(c);
    const std::int64_t groupIn = channels / groups, groupOut = outs / groups;
    auto input = [&](std::int64_t n, std::int64_t ci, std::int64_t ih, std::int64_t iw) {
        return v.x[static_cast<std::size_t>(((n * channels + ci) * h.input + ih) * w.input + iw)];
    };
    auto weight = [&](std::int64_t first, std::int64_t second, std::int64_t kh, std::int64_t kw) {
        return v.weight[static_cast<std::size_t>(((first * c.weight[1] + second) * h.kernel + kh) * w.kernel + kw)];
    };
    // An index i with i × stride + k × dilation − before = q, if there is one inside the input.
    auto source = [](const ReferenceAxis& axis, std::int64_t q, std::int64_t k) -> std::optional<std::int64_t> {
        const std::int64_t numerator = q + axis.before - k * axis.dilation;
        if (numerator < 0 || numerator % axis.stride || numerator / axis.stride >= axis.input) return std::nullopt;
        return numerator / axis.stride;
    };
    std::vector<double> out;
    for (std::int64_t n = 0; n < batch; ++n)
        for (std::int64_t o = 0; o < outs; ++o)
            for (std::int64_t oh = 0; oh < h.output; ++oh)
                for (std::int64_t ow = 0; ow < w.output; ++ow) {
                    double sum = c.bias ? v.bias[static_cast<std::size_t>(o)] : 0;
                    const std::int64_t g = o / groupOut;
                    for (std::int64_t ci = g * groupIn; ci < (g + 1) * groupIn; ++ci)
                        for (std::int64_t kh = 0; kh < h.kernel; ++kh)
                            for (std::int64_t kw = 0; kw < w.kernel; ++kw) {
                                if (!transposed(c)) {
                                    const std::int64_t ih = oh * h.stride + kh * h.dilation - h.before;
                                    const std::int64_t iw = ow * w.stride + kw * w.dilation - w.before;
                                    if (ih >= 0 && ih < h.input && iw >= 0 && iw < w.input)
                                        sum += input(n, ci, ih, iw) * weight(o, ci - g * groupIn, kh, kw);
                                } else {
                                    const auto ih = source(h, oh, kh), iw = source(w, ow, kw);
                                    if (ih && iw) sum += input(n, ci, *ih, *iw) * weight(ci, o - g * groupOut, kh, kw);
                                }
                            }
                    out.push_back(sum);
                }
    return out;
}

// With `int8Weight`, the weight is quantized to int8 per output channel, as the compiler writes
// it, and is an output as well (its values as the function widens them).
Description describeConv(const ConvCase& c, DType dtype, const Operands& v, const Shape& output, bool int8Weight = false) {
    return [c, dtype, v, output, int8Weight](BundleBuilder& b) {
        const auto type = builderTypeOf(dtype);
        const std::string weight = int8Weight ? b.affineWeight("weight", type, c.weight, {v.weight.begin(), v.weight.end()}, 0)
                                              : b.constant("weight", type, c.weight, v.weight);
        if (int8Weight) b.output(weight);
        std::vector<mlbundle::Arg> arguments{{"x", b.input("x", type, c.x)}, {"weight", weight}};
        if (c.bias) arguments.push_back({"bias", b.constant("bias", type, {static_cast<std::int64_t>(v.bias.size())}, v.bias)});
        if (!c.strides.empty()) arguments.push_back({"strides", b.integers("strides", c.strides)});
        if (!c.dilations.empty()) arguments.push_back({"dilations", b.integers("dilations", c.dilations)});
        if (!c.padType.empty()) arguments.push_back({"pad_type", b.text("pad_type", c.padType)});
        if (!c.pad.empty()) arguments.push_back({"pad", b.integers("pad", c.pad)});
        if (c.groups) arguments.push_back({"groups", b.integer("groups", c.groups)});
        if (!c.outputShape.empty()) arguments.push_back({"output_shape", b.integers("output_shape", c.outputShape)});
        b.output(b.op(c.op, arguments, {"z", type, output}));
    };
}

TEST(ConvolutionKernels, MatchTheReference) {
    const std::vector<ConvCase> cases{
        {"conv 1-D, every option at its default", "conv", {1, 2, 7}, {3, 2, 3}},
        {"conv 1-D, dilation 2, custom padding, bias", "conv", {2, 2, 9}, {2, 2, 3}, {}, {2}, "custom", {2, 1}, 0, true},
        {"conv 2-D, strides, same_lower, two groups, bias", "conv", {1, 4, 5, 6}, {6, 2, 3, 2}, {2, 1}, {}, "same_lower", {}, 2, true},
        {"conv 2-D, same, strides and dilations", "conv", {1, 2, 6, 7}, {3, 2, 2, 3}, {2, 3}, {1, 2}, "same"},
        // Depthwise (one input channel per group) at the recognizer's size, and with every option.
        {"depthwise conv 1-D, 1024 channels of 188, kernel 9, padding 4 each side, bias", "conv", {1, 1024, 188},
         {1024, 1, 9}, {}, {}, "custom", {4, 4}, 1024, true},
        {"depthwise conv 1-D, same", "conv", {2, 3, 11}, {3, 1, 4}, {}, {}, "same", {}, 3},
        {"depthwise conv 1-D, stride 2, padding past the kernel's reach", "conv", {1, 2, 5}, {2, 1, 3}, {2}, {}, "custom", {3, 4}, 2},
        {"depthwise conv 2-D, two outputs per channel, strides, dilations, same_lower, bias", "conv", {2, 3, 6, 7},
         {6, 1, 3, 2}, {2, 1}, {1, 2}, "same_lower", {}, 3, true},
        // One input channel, one group: a product over the sliding windows, here in the form of a
        // voice detector's Fourier front (66 kernels of 64 taps, hop 32, over 1040 samples; the
        // real one is four times that, bench_vad).
        {"conv 1-D, one input channel, Fourier front", "conv", {1, 1, 1040}, {66, 1, 64}, {32}},
        {"conv 1-D, one input channel and one output, two batches, padding, dilation, bias", "conv", {2, 1, 9},
         {1, 1, 3}, {2}, {2}, "custom", {3, 1}, 1, true},
        {"conv 2-D, one input channel, strides, same, bias", "conv", {1, 1, 7, 8}, {4, 1, 3, 2}, {2, 3}, {}, "same", {}, 0, true},
        // A subsampling front's first two: one channel to many, then depthwise, both 3 × 3 with
        // strides of 2 and padding of 1 (two output channels to a task in the first).
        {"conv 2-D, one input channel to 64, 3 × 3, strides 2, padding 1, bias", "conv", {1, 1, 11, 16}, {64, 1, 3, 3},
         {2, 2}, {}, "custom", {1, 1, 1, 1}, 0, true},
        {"depthwise conv 2-D, 3 × 3, strides 2, padding 1, bias", "conv", {1, 3, 9, 10}, {3, 1, 3, 3}, {2, 2}, {},
         "custom", {1, 1, 1, 1}, 3, true},
        // 18 rows of columns over 250 × 250 positions pass the scratch bound: unfolded in two
        // tiles, the first ending within an output row.
        // In fp16 these kernels (four or more output channels a position) run on their packed
        // panels, the windows written as rows.
        {"conv 1-D pointwise, odd channels, a part panel, bias", "conv", {2, 37, 9}, {45, 37, 1}, {}, {}, "", {}, 0, true},
        {"conv 1-D, kernel 3, stride 2, dilation 2, custom padding, odd channels, bias", "conv", {1, 19, 16}, {35, 19, 3},
         {2}, {2}, "custom", {3, 1}, 0, true},
        {"conv 1-D, kernel 3, same, two groups, the second starting mid-panel", "conv", {1, 12, 3}, {26, 6, 3}, {}, {}, "same", {}, 2},
        {"conv 2-D 1×1, stride 2: not pointwise", "conv", {1, 17, 3, 4}, {17, 17, 1, 1}, {2, 2}},
        {"conv 2-D, more positions than one tile, same, bias", "conv", {1, 2, 250, 250}, {2, 2, 3, 3}, {}, {}, "same", {}, 0, true},
        {"conv_transpose 1-D, every option at its default", "conv_transpose", {1, 2, 5}, {2, 3, 3}},
        {"conv_transpose 1-D, stride 2, dilation 2, custom padding, bias", "conv_transpose", {2, 2, 6}, {2, 2, 3}, {2}, {2}, "custom", {1, 2}, 0, true},
        {"conv_transpose 2-D, strides, two groups, bias", "conv_transpose", {1, 4, 3, 4}, {4, 3, 2, 3}, {2, 1}, {}, "valid", {}, 2, true},
        {"conv_transpose 2-D, custom padding cropping both ends", "conv_transpose", {1, 2, 3, 3}, {2, 1, 3, 3}, {2, 2}, {}, "custom", {0, 2, 1, 1}},
        {"conv_transpose 2-D, same, strides", "conv_transpose", {1, 2, 3, 4}, {2, 2, 3, 2}, {2, 3}, {}, "same"},
        {"conv_transpose 2-D, output_shape past the cropped output", "conv_transpose", {1, 1, 3, 3}, {1, 2, 3, 3}, {2, 2}, {}, "custom", {1, 1, 1, 1}, 0, false, {1, 2, 6, 7}},
    };
    std::vector<ResultCase> results;
    for (const auto& c : cases)
        for (const auto& precision : bothPrecisions()) {
            const Operands v = operandsOf(c, precision.dtype);
            const Shape shape = referenceShape(c);
            // Float sums over long windows (a Fourier front's 64 taps) drift by a few steps more.
            const double terms = double(elementCount(c.weight) / std::size_t(outChannels(c)));
            const double tolerance = precision.tolerance * std::max(1.0, terms / 16);
            results.push_back({std::string(c.name) + ", " + precision.name, describeConv(c, precision.dtype, v, shape),
                               {{"x", floatTensor(c.x, v.x, precision.dtype)}}, shape, reference(c, v), tolerance});
        }
    expectResults(results);
}

// conv in float32 as a direct convolution sums it: each output from zero, over the group's input
// channels, then the kernel rows and columns in order, each product rounded and then added, the
// bias last.
std::vector<float> inOrderSums(const ConvCase& c, const Operands& v) {
    const auto axes = referenceAxes(c);
    const ReferenceAxis &h = axes[0], &w = axes[1];
    const std::int64_t channels = c.x[1], outs = outChannels(c), groupIn = channels / groupsOf(c), groupOut = outs / groupsOf(c);
    std::vector<float> out;
    for (std::int64_t n = 0; n < c.x[0]; ++n)
        for (std::int64_t o = 0; o < outs; ++o)
            for (std::int64_t oh = 0; oh < h.output; ++oh)
                for (std::int64_t ow = 0; ow < w.output; ++ow) {
                    float sum = 0.0f;
                    const std::int64_t g = o / groupOut;
                    for (std::int64_t ci = 0; ci < groupIn; ++ci)
                        for (std::int64_t kh = 0; kh < h.kernel; ++kh)
                            for (std::int64_t kw = 0; kw < w.kernel; ++kw) {
                                const std::int64_t ih = oh * h.stride + kh * h.dilation - h.before;
                                const std::int64_t iw = ow * w.stride + kw * w.dilation - w.before;
                                if (ih < 0 || ih >= h.input || iw < 0 || iw >= w.input) continue;
                                const auto x = float(v.x[std::size_t(((n * channels + g * groupIn + ci) * h.input + ih) * w.input + iw)]);
                                const auto weight = float(v.weight[std::size_t(((o * groupIn + ci) * h.kernel + kh) * w.kernel + kw)]);
                                const float product = weight * x;
                                sum += product;
                            }
                    out.push_back(c.bias ? sum + float(v.bias[std::size_t(o)]) : sum);
                }
    return out;
}

// z of `function` on `inputs` holds `expected`'s bits on one core and on eight.
void expectBitsOnOneCoreAndOnEight(const DescribedFunction& function, const std::map<std::string, Tensor>& inputs,
                                   const std::vector<float>& expected) {
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t concurrency = pool.concurrency();
    for (const std::size_t cores : {std::size_t{1}, std::size_t{8}}) {
        pool.setConcurrency(cores);
        const Tensor z = function.run(inputs).at("z");
        pool.setConcurrency(concurrency);
        ASSERT_EQ(z.count(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(z.floats()[i]), std::bit_cast<std::uint32_t>(expected[i]))
                << "output " << i << " on " << cores << " cores: " << z.floats()[i] << " against " << expected[i];
    }
}

// A direct convolution (few inputs to each output: depthwise, or of one or two input channels)
// sums each output's taps in order, whatever the tasks: over strided, dilated and padded rows,
// the same bits as that order on one core and on eight.
TEST(ConvolutionKernels, ADirectConvolutionSumsEachOutputsTapsInOrderWhateverTheCores) {
    const ConvCase cases[] = {
        {"one input channel to 16, 3 × 3, strides 2, padding 1, bias", "conv", {1, 1, 37, 90}, {16, 1, 3, 3}, {2, 2}, {},
         "custom", {1, 1, 1, 1}, 0, true},
        {"depthwise 2-D, two outputs a channel, 3 × 3, strides 2, padding 1, bias", "conv", {2, 5, 21, 70}, {10, 1, 3, 3},
         {2, 2}, {}, "custom", {1, 1, 1, 1}, 5, true},
        {"depthwise 1-D, kernel 9, dilation 2, padding 8", "conv", {1, 6, 61}, {6, 1, 9}, {}, {2}, "custom", {8, 8}, 6},
        {"two input channels, kernel 3, stride 3, padding 2 and 1", "conv", {1, 2, 100}, {7, 2, 3}, {3}, {}, "custom", {2, 1}, 0, true},
        {"a small image padded on every side", "conv", {1, 1, 4, 9}, {3, 1, 3, 3}, {1, 1}, {}, "custom", {1, 1, 1, 1}},
        // Depthwise over one axis, stride 1 (its outputs summed 16 to a register, 64 to a block):
        // lengths at and past those edges, taps reaching past both ends or nothing at all.
        {"depthwise 1-D, 188 frames, kernel 9, padding 4, bias", "conv", {1, 3, 188}, {3, 1, 9}, {}, {}, "custom", {4, 4}, 3, true},
        {"depthwise 1-D, 16 frames, kernel 3, same", "conv", {1, 2, 16}, {2, 1, 3}, {}, {}, "same", {}, 2},
        {"depthwise 1-D, 17 frames, kernel 5, padding 3 and 0", "conv", {1, 2, 17}, {2, 1, 5}, {}, {}, "custom", {3, 0}, 2, true},
        {"depthwise 1-D, 64 frames, kernel 4, padding 0 and 3, bias", "conv", {1, 2, 64}, {2, 1, 4}, {}, {}, "custom", {0, 3}, 2, true},
        {"depthwise 1-D, 65 frames, kernel 31, padding 15, two batches", "conv", {2, 2, 65}, {2, 1, 31}, {}, {}, "custom", {15, 15}, 2},
        {"depthwise 1-D, one frame, kernel 9, padding 4, bias", "conv", {1, 2, 1}, {2, 1, 9}, {}, {}, "custom", {4, 4}, 2, true},
        {"depthwise 1-D, 20 frames, kernel 3, no padding", "conv", {1, 2, 20}, {2, 1, 3}, {}, {}, "valid", {}, 2, true},
        {"depthwise 1-D, taps reaching only padding at the ends, kernel 3, padding 5", "conv", {1, 2, 7}, {2, 1, 3}, {}, {},
         "custom", {5, 5}, 2, true},
        {"depthwise 1-D, three outputs a channel, 129 frames, kernel 7, dilation 3, padding 9, bias", "conv", {1, 2, 129},
         {6, 1, 7}, {}, {3}, "custom", {9, 9}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Operands v = operandsOf(c, DType::float32);
        const DescribedFunction function(describeConv(c, DType::float32, v, referenceShape(c)), "ios18");
        const std::map<std::string, Tensor> inputs{{"x", floatTensor(c.x, v.x, DType::float32)}};
        const std::vector<float> expected = inOrderSums(c, v);
        expectBitsOnOneCoreAndOnEight(function, inputs, expected);
    }
}

TEST(ConvolutionKernels, ScratchStaysWithinItsBoundHoweverLongTheInput) {
    struct Case {
        const char* name;
        std::size_t columnRows, outChannels, positions;
    };
    // A subsampling front's first conv (one channel, 3×3, 256 out) over 15 s, a minute and ten
    // minutes of mel frames (64 bands after its halving), a full 3×3 conv of 256 channels, a conv
    // whose one position passes the bound, and small ones that stay whole.
    const Case cases[] = {
        {"front, 15 s", 9, 256, 751 * 64},          {"front, 60 s", 9, 256, 3001 * 64},
        {"front, 10 min", 9, 256, 30001 * 64},      {"3x3, 256 channels, 60 s", 256 * 9, 256, 1501 * 32},
        {"one position past the bound", kConvolutionScratchFloats * 2, 4, 10},
        {"small", 27, 8, 100},                      {"Fourier front", 256, 258, 31},
    };
    std::size_t frontSpan = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t span = convolutionTilePositions(c.columnRows, c.outChannels, c.positions);
        ASSERT_GE(span, 1u);
        ASSERT_LE(span, c.positions);
        const bool whole = span == c.positions;
        const std::size_t scratch = c.columnRows * span + (whole ? 0 : c.outChannels * span);
        if (span > 1) {
            EXPECT_LE(scratch, kConvolutionScratchFloats);
        }
        if (whole) {
            EXPECT_LE(c.columnRows * c.positions, std::max(kConvolutionScratchFloats, c.columnRows));
        }
        if (c.columnRows == 9 && !whole) {
            if (frontSpan) {
                EXPECT_EQ(span, frontSpan);  // the same tiles for a longer input
            }
            frontSpan = span;
        }
    }
    EXPECT_NE(frontSpan, 0u);
    EXPECT_EQ(convolutionTilePositions(27, 8, 100), 100u);
}

// A half-precision kernel on its panels is packed by the first prediction alone, and its products
// give the same bits on one core as on four: a pointwise conv large enough to share, and a
// strided, padded one.
TEST(ConvolutionKernels, AHalfPrecisionKernelIsPackedOnceAndItsResultsDoNotDependOnTheCores) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const ConvCase cases[] = {
        {"pointwise", "conv", {1, 128, 100}, {500, 128, 1}, {}, {}, "", {}, 0, true},
        {"kernel 3, stride 2, padding", "conv", {1, 96, 121}, {300, 96, 3}, {2}, {}, "custom", {1, 1}, 0, true},
    };
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t concurrency = pool.concurrency();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Operands v = operandsOf(c, DType::float16);
        const Shape shape = referenceShape(c);
        const DescribedFunction function(describeConv(c, DType::float16, v, shape), "ios18");
        const std::map<std::string, Tensor> inputs{{"x", floatTensor(c.x, v.x, DType::float16)}};
        const std::size_t before = HalfPanels::packedSoFar();
        pool.setConcurrency(4);
        const auto shared = elements(function.run(inputs).at("z"));
        EXPECT_EQ(HalfPanels::packedSoFar(), before + 1);
        pool.setConcurrency(1);
        const auto alone = elements(function.run(inputs).at("z"));
        pool.setConcurrency(concurrency);
        EXPECT_EQ(HalfPanels::packedSoFar(), before + 1) << "a second prediction packed the kernel again";
        EXPECT_EQ(shared, alone);
        const std::vector<double> expected = reference(c, v);
        ASSERT_EQ(shared.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(shared[i], expected[i], 2e-3 * std::max(1.0, std::fabs(expected[i]))) << i;
    }
}

// A float32 convolution over one axis with stride 1 (a vocoder's dilated ones) runs on the float
// panel kernel, its windows packed straight from the input or, on a road that reads them in
// place, read there between the ends: each output is the panel kernel's
// sum over the group's input channels, each one's taps in order (zero in the padding), from the
// bias, bit for bit, on one core and on eight: over padding on both sides, uneven and past the
// kernel's reach, groups and batches, a part last tile, fewer positions than a panel (the output
// channels cut into bands instead), a depth past the kernel's block of 1024, and tiles read in
// place between packed ones.
TEST(ConvolutionKernels, AConvolutionOverOneAxisSumsInThePanelOrderWhateverTheCores) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const ConvCase cases[] = {
        {"kernel 3, padding 1 each side, 70 positions, bias", "conv", {1, 20, 70}, {24, 20, 3}, {}, {}, "custom", {1, 1}, 0, true},
        {"kernel 5, dilation 3, padding 7 and 2, two groups, two batches", "conv", {2, 12, 37}, {18, 6, 5}, {}, {3},
         "custom", {7, 2}, 2},
        {"kernel 11, dilation 5, padding past the reach, 9 positions, bias", "conv", {1, 16, 9}, {10, 16, 11}, {}, {5},
         "custom", {30, 28}, 0, true},
        {"384 output channels in bands over 20 positions", "conv", {1, 128, 20}, {384, 128, 11}, {}, {}, "same", {}, 0, true},
        {"a depth of 1100, no padding", "conv", {1, 100, 40}, {8, 100, 11}},
        {"kernel 7, dilation 3, padding 9 each side, 300 positions, bias: the tiles between the ends read in place", "conv",
         {1, 20, 300}, {14, 20, 7}, {}, {3}, "custom", {9, 9}, 0, true},
        {"a depth of 1100 over 200 positions, two batches, no padding", "conv", {2, 100, 200}, {8, 100, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Operands v = operandsOf(c, DType::float32);
        const Shape shape = referenceShape(c);
        const DescribedFunction function(describeConv(c, DType::float32, v, shape), "ios18");
        const std::map<std::string, Tensor> inputs{{"x", floatTensor(c.x, v.x, DType::float32)}};
        const ReferenceAxis w = referenceAxes(c)[1];
        const std::int64_t channels = c.x[1], outs = outChannels(c), groupIn = channels / groupsOf(c), groupOut = outs / groupsOf(c);
        const std::size_t depth = std::size_t(groupIn * w.kernel);
        std::vector<float> expected;
        for (std::int64_t n = 0; n < c.x[0]; ++n)
            for (std::int64_t o = 0; o < outs; ++o) {
                const std::vector<float> row(v.weight.begin() + o * std::int64_t(depth), v.weight.begin() + (o + 1) * std::int64_t(depth));
                const std::int64_t firstChannel = o / groupOut * groupIn;
                for (std::int64_t p = 0; p < w.output; ++p) {
                    const auto window = [&](std::size_t at) {
                        const std::int64_t ic = firstChannel + std::int64_t(at) / w.kernel;
                        const std::int64_t iw = p + std::int64_t(at) % w.kernel * w.dilation - w.before;
                        return iw < 0 || iw >= w.input ? 0.0f : float(v.x[std::size_t((n * channels + ic) * w.input + iw)]);
                    };
                    expected.push_back(panelSum(c.bias ? float(v.bias[std::size_t(o)]) : 0.0f, row.data(), window, depth));
                }
            }
        expectBitsOnOneCoreAndOnEight(function, inputs, expected);
    }
}

// An int8 kernel (per output channel, in both dialects' forms) runs on its panels, its windows
// written as rows, over few positions or many: each against the float64 reference over its
// widened values, the same bits on one core as on four, and packed by the first prediction alone.
TEST(ConvolutionKernels, AnInt8KernelMatchesItsValuesWhateverTheCores) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    const ConvCase cases[] = {
        {"pointwise, a part panel, bias", "conv", {2, 37, 9}, {45, 37, 1}, {}, {}, "", {}, 0, true},
        {"kernel 3, stride 2, dilation 2, custom padding, bias", "conv", {1, 19, 16}, {35, 19, 3}, {2}, {2}, "custom", {3, 1}, 0, true},
        {"kernel 3, same, two groups, the second starting mid-panel", "conv", {1, 24, 5}, {26, 12, 3}, {}, {}, "same", {}, 2},
        {"2-D 3×3, strides, padding, bias", "conv", {1, 8, 9, 10}, {60, 8, 3, 3}, {2, 2}, {}, "custom", {1, 1, 1, 1}, 0, true},
        {"pointwise over more positions than output channels", "conv", {1, 64, 400}, {70, 64, 1}},
    };
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t concurrency = pool.concurrency();
    for (const auto& c : cases)
        for (const auto& opset : bothOpsets()) {
            SCOPED_TRACE(std::string(c.name) + ", " + opset);
            const Operands v = operandsOf(c, DType::float32);
            const Shape shape = referenceShape(c);
            const DescribedFunction function(describeConv(c, DType::float32, v, shape, true), opset);
            const std::map<std::string, Tensor> inputs{{"x", floatTensor(c.x, v.x)}};
            const std::size_t before = QuantizedPanels::packedSoFar();
            pool.setConcurrency(4);
            const auto outputs = function.run(inputs);
            const auto shared = elements(outputs.at("z"));
            EXPECT_EQ(QuantizedPanels::packedSoFar(), before + 1);
            pool.setConcurrency(1);
            const auto alone = elements(function.run(inputs).at("z"));
            pool.setConcurrency(concurrency);
            EXPECT_EQ(QuantizedPanels::packedSoFar(), before + 1) << "a second prediction packed the kernel again";
            EXPECT_EQ(shared, alone);
            // Within float rounding of the sum of the terms' magnitudes and half a step of the
            // activations (at most max |x| / 32767 at 16 bits, the range of x holding 0 over 255
            // at 8) times the weights' magnitudes.
            Operands widened = v;
            widened.weight = elements(outputs.at("weight"));
            Operands magnitudes = widened;
            for (auto* values : {&magnitudes.x, &magnitudes.weight, &magnitudes.bias})
                for (double& value : *values) value = std::fabs(value);
            Operands steps = magnitudes;
            const auto [lowest, highest] = std::minmax_element(v.x.begin(), v.x.end());
            const double step = chosenActivationBits() == ActivationBits::eight
                                    ? (std::max(0.0, *highest) - std::min(0.0, *lowest)) / 255
                                    : *std::max_element(magnitudes.x.begin(), magnitudes.x.end()) / 32767;
            std::fill(steps.x.begin(), steps.x.end(), step);
            std::fill(steps.bias.begin(), steps.bias.end(), 0.0);
            const std::vector<double> expected = reference(c, widened), bound = reference(c, magnitudes),
                                      stepBound = reference(c, steps);
            ASSERT_EQ(shared.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR(shared[i], expected[i], 1e-6 * bound[i] + 0.51 * stepBound[i] + 1e-30) << i;
        }
}

// The bytes of this process's mappings of bundles' weight files (…/weights/weight.bin) that are
// resident, from /proc/self/smaps.
std::size_t residentWeightFileBytes() {
    std::ifstream smaps("/proc/self/smaps");
    std::size_t bytes = 0;
    bool inWeightFile = false;
    const std::string weightFile = "/weights/weight.bin";
    for (std::string line; std::getline(smaps, line);) {
        const auto space = line.find(' ');
        if (space != std::string::npos && line.find('-') < space) {  // a mapping's first line: its range, ..., its path
            inWeightFile = line.ends_with(weightFile);
        } else if (inWeightFile && line.starts_with("Rss:")) {
            bytes += std::stoull(line.substr(4)) * 1024;
        }
    }
    return bytes;
}

// An int8 kernel (per output channel, in both dialects' forms; the newer one is the generated
// int8 encoder's) packed on its panels by a first prediction over a short window stays on them
// over a later long one, where the road choice alone would put it on integers: the file's pages
// handed back at its packing are not read again, and each result is the panels' exact sum of the
// quantized activations, scaled once, bit for bit. The kernel's values are whole multiples of a power-of-two scale per channel, with
// ±127 in every channel, so the int8 levels and scales the bundle stores are known exactly.
TEST(ConvolutionKernels, AnInt8KernelPackedByAShortWindowStaysOnItsPanelsOverALongOne) {
    if (!halfPanelKernelRuns()) GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    constexpr std::int64_t kChannels = 512, kOutChannels = 128;  // 64 KB of int8 levels, 16 pages
    // An int8 kernel not packed yet takes its panels with two output channels a position or more:
    // over 16 positions it does, over 600 it would run on integers.
    constexpr std::int64_t kShort = 16, kLong = 600;
    const auto depth = std::size_t(kChannels), rows = std::size_t(kOutChannels);
    std::vector<int> levels(rows * depth);
    std::vector<float> scales(rows), values(rows * depth);
    std::mt19937 generator(5);
    std::uniform_int_distribution<int> level(-127, 127);
    for (std::size_t o = 0; o < rows; ++o) {
        scales[o] = std::ldexp(1.0f, -7 - int(o % 4));
        for (std::size_t p = 0; p < depth; ++p) {
            levels[o * depth + p] = p == o ? (o % 2 ? 127 : -127) : level(generator);
            values[o * depth + p] = float(levels[o * depth + p]) * scales[o];
        }
    }
    const Description describe = [&](BundleBuilder& b) {
        const std::string x = b.input("x", F32, {1, kChannels, mlbundle::kFlexible}, {1, kChannels, kShort});
        b.rangeShapes("x", {{1, 1}, {kChannels, kChannels}, {1, kLong}});
        const std::string weight = b.affineWeight("weight", F32, {kOutChannels, kChannels, 1}, values, 0);
        b.output(b.op("conv", {{"x", x}, {"weight", weight}}, {"z", F32, {1, kOutChannels, mlbundle::kFlexible}}),
                 {1, kOutChannels, kShort});
    };
    const auto expectPanelSums = [&](const Tensor& z, const std::vector<double>& x, std::size_t positions) {
        ASSERT_EQ(z.shape(), (Shape{1, kOutChannels, std::int64_t(positions)}));
        std::vector<float> a(depth);
        QuantizedActivations quantized;
        quantized.resize(1, depth, chosenActivationBits());
        for (std::size_t t = 0; t < positions; ++t) {
            for (std::size_t p = 0; p < depth; ++p) a[p] = float(x[p * positions + t]);
            quantized.quantize({a.data(), depth}, 1, 0);
            for (std::size_t o = 0; o < rows; ++o) {
                const float expected =
                    0.0f + quantizedPanelProduct(quantized, 0, [&](std::size_t p) { return levels[o * depth + p]; }, scales[o], 0.0f);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(z.floats()[o * positions + t]), std::bit_cast<std::uint32_t>(expected))
                    << positions << " positions: output channel " << o << " at " << t << ": " << z.floats()[o * positions + t]
                    << ", the panels' sum " << expected;
            }
        }
    };
    for (const auto& opset : bothOpsets()) {
        SCOPED_TRACE(opset);
        const DescribedFunction function(describe, opset);
        const std::vector<double> shortX = sampleValues(depth * std::size_t(kShort), 1, DType::float32),
                                  longX = sampleValues(depth * std::size_t(kLong), 2, DType::float32);
        const std::size_t packed = QuantizedPanels::packedSoFar(), loaded = residentWeightFileBytes();
        const Tensor first = function.run({{"x", floatTensor({1, kChannels, kShort}, shortX)}}).at("z");
        ASSERT_EQ(QuantizedPanels::packedSoFar(), packed + 1) << "the short window did not pack the kernel";
        const std::size_t released = residentWeightFileBytes();
        ASSERT_GE(loaded, released + rows * depth / 2) << "packing handed back no pages of the weight file";
        expectPanelSums(first, shortX, kShort);
        const Tensor later = function.run({{"x", floatTensor({1, kChannels, kLong}, longX)}}).at("z");
        EXPECT_EQ(QuantizedPanels::packedSoFar(), packed + 1) << "the long window packed the kernel again";
        EXPECT_LE(residentWeightFileBytes(), released) << "the long window read the handed-back pages again";
        expectPanelSums(later, longX, kLong);
    }
}

// By hand: x [1, 2, 3], kernel [1, 2, 3], stride 2 spreads to [1, 2, 3+2, 4, 6+3, 6, 9], seven
// long; same keeps input × stride = 6 of them, cropping the odd one at the end.
TEST(ConvolutionKernels, TransposedSamePaddingCropsTheEnd) {
    const ConvCase c{"same", "conv_transpose", {1, 1, 3}, {1, 1, 3}, {2}, {}, "same"};
    const Operands v{{1, 2, 3}, {1, 2, 3}, {}};
    expectResults({{c.name, describeConv(c, DType::float32, v, {1, 1, 6}), {{"x", floatTensor({1, 1, 3}, v.x)}}, {1, 1, 6},
                    {1, 2, 5, 4, 9, 6}}});
}

TEST(ConvolutionKernels, FaultsNameTheOperationAndTheCause) {
    const std::vector<std::pair<ConvCase, std::string>> cases{
        {{"conv 3-D", "conv", {1, 1, 2, 2, 2}, {1, 1, 1, 1, 1}}, "x must be [N, C, W] or [N, C, H, W]"},
        {{"conv weight of another rank", "conv", {1, 2, 5}, {1, 2, 2, 1}}, "the weight [1, 2, 2, 1] must have x's rank"},
        {{"conv groups not dividing the channels", "conv", {1, 3, 5}, {2, 1, 2}, {}, {}, "valid", {}, 2},
         "x [1, 3, 5], weight [2, 1, 2] and groups 2 disagree"},
        {{"conv dilations for another rank", "conv", {1, 2, 5}, {1, 2, 2}, {}, {1, 1}}, "dilations needs 1 values, not 2"},
        {{"conv dilation 0", "conv", {1, 2, 5}, {1, 2, 2}, {}, {0}}, "strides and dilations must be positive"},
        {{"conv_transpose same_lower", "conv_transpose", {1, 2, 5}, {2, 1, 2}, {}, {}, "same_lower"}, "unknown pad_type \"same_lower\""},
        {{"conv_transpose output_shape naming other channels", "conv_transpose", {1, 2, 5}, {2, 1, 2}, {}, {}, "valid", {}, 0, false, {1, 3, 6}},
         "output_shape [1, 3, 6] must be [1, 1] followed by one size per spatial axis"},
        {{"conv_transpose output_shape of another rank", "conv_transpose", {1, 2, 5}, {2, 1, 2}, {}, {}, "valid", {}, 0, false, {1, 1}},
         "output_shape [1, 1] must be"},
        {{"conv_transpose weight for other input channels", "conv_transpose", {1, 2, 5}, {3, 1, 2}},
         "x [1, 2, 5], weight [3, 1, 2] and groups 1 disagree"},
        {{"conv_transpose padding more than the output", "conv_transpose", {1, 1, 2}, {1, 1, 2}, {}, {}, "custom", {2, 2}},
         "spatial axis 0 would have -1 positions"},
        {{"conv_transpose output_shape with a negative size", "conv_transpose", {1, 2, 5}, {2, 1, 2}, {}, {}, "valid", {}, 0, false, {1, 1, -6}},
         "spatial axis 0 would have -6 positions"},
        {{"conv_transpose bias for other channels", "conv_transpose", {1, 2, 3}, {2, 2, 2}, {}, {}, "valid", {}, 2, true},
         "the bias must have one value per output channel"},
    };
    std::vector<FaultCase> faults;
    for (const auto& [c, message] : cases) {
        Operands v = operandsOf(c, DType::float32);
        if (c.bias) v.bias.push_back(0);  // one value too many
        faults.push_back({c.name, describeConv(c, DType::float32, v, {1, 1, 1}), {{"x", floatTensor(c.x, v.x)}}, c.op, message});
    }
    expectFaults(faults);
}

}  // namespace
}  // namespace coreml::mlprogram
