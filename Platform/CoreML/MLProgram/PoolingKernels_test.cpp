// max_pool, avg_pool and l2_pool against a float64 reference written from their definitions:
// window position k of output o along an axis reads input o × stride − pad_before + k; positions
// in the padding hold nothing for the maximum and zero for the average, whose divisor counts them
// unless exclude_padding_from_average; positions past the padding (the last window of ceil
// mode) do not count at all. l2_pool is the root of the window's sum of squares.
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

#include <cmath>
#include <limits>
#include <optional>

namespace coreml::mlprogram {
namespace {

using mlbundle::BundleBuilder;
using namespace testing;

// One row of the tables below. Rows are filled by position, so the order of the fields matters. x
// is [N, C] and then the spatial axes, and kernel has one entry for each spatial axis in the rows
// that the reference computes. The fault rows break such rules on purpose, and describePool passes
// them on unchecked.
struct PoolCase {
    const char* name;
    const char* op;
    Shape x;
    std::vector<std::int64_t> kernel;
    std::vector<std::int64_t> strides{};  // not given when empty
    // The reference gives padding only to "custom", "same" and "same_lower"; any other text means
    // none.
    std::string padType{};
    std::vector<std::int64_t> pad{};      // not given when empty
    // Optional, so that an argument left out differs from one given as false: only the second is
    // written into the program.
    std::optional<bool> ceilMode{};
    std::optional<bool> excludePadding{};
    bool negative = false;  // every input below zero, so that padding counted as 0 would show
};

// One spatial axis in input coordinates: the input holds positions 0 to input − 1, the padding
// −before to −1 and input to input + after − 1. output is the number of windows.
struct PoolingAxis {
    std::int64_t input, kernel, stride, before = 0, after = 0, output = 0;
};

// Resolves strides, padding and output size for each spatial axis and returns exactly three axes
// in the order depth, height, width. It indexes strides and pad by the kernel's axes and divides
// by the stride, so a case must be well formed before it comes here.
std::vector<PoolingAxis> referenceAxes(const PoolCase& c) {
    std::vector<PoolingAxis> axes;
    for (std::size_t k = 0; k < c.kernel.size(); ++k) {
        PoolingAxis axis{c.x[2 + k], c.kernel[k], c.strides.empty() ? 1 : c.strides[k]};
        if (c.padType == "custom") {
            // pad holds a before and after pair for each axis: {1, 0, 2, 1} puts 1 before and 0
            // after the height, 2 before and 1 after the width.
            axis.before = c.pad[2 * k];
            axis.after = c.pad[2 * k + 1];
        } else if (c.padType == "same" || c.padType == "same_lower") {
            // Same padding fixes the number of windows first, the input over the stride rounded
            // up, and derives the padding from it. Input 7 with kernel 4 and stride 2 has 4
            // windows and needs 8 − 7 + 4 − 2 = 3 positions of padding.
            const auto windows = static_cast<std::int64_t>(std::ceil(double(axis.input) / double(axis.stride)));
            // A stride larger than the kernel can make the sum negative: input 4, kernel 1 and
            // stride 2 give −1, which becomes no padding.
            const std::int64_t total = std::max<std::int64_t>(0, axis.stride * windows - axis.input + axis.kernel - axis.stride);
            // An odd total is split unevenly: of 3 positions, "same" puts 1 before and 2 after,
            // "same_lower" 2 before and 1 after.
            axis.before = c.padType == "same" ? total / 2 : (total + 1) / 2;
            axis.after = total - axis.before;
        }
        const std::int64_t total = axis.before + axis.after;
        if (c.ceilMode.value_or(false)) {
            // Adding stride − 1 before the division rounds it up. Input 7, kernel 2 and stride 2
            // give floor(6 / 2) + 1 = 4 windows where the floor form gives 3; the fourth starts at
            // position 6 and holds that element alone.
            axis.output = static_cast<std::int64_t>(std::floor(double(axis.input + total - axis.kernel + axis.stride - 1) / double(axis.stride))) + 1;
            // On a padded axis, a last window that would start at or after the input's end is
            // dropped. Input 5 padded by 1 and 1, with kernel 2 and stride 2, first gives 4
            // windows; the last starts 3 × 2 = 6 into the padded axis, which is 5 + 1, so 3
            // remain.
            if ((axis.output - 1) * axis.stride >= axis.input + axis.before && total > 0) --axis.output;
        } else {
            // Only windows that fit wholly in the padded input count here; what is left over at
            // the end is not read.
            axis.output = static_cast<std::int64_t>(std::floor(double(axis.input + total - axis.kernel) / double(axis.stride))) + 1;
        }
        axes.push_back(axis);
    }
    while (axes.size() < 3) axes.insert(axes.begin(), PoolingAxis{1, 1, 1, 0, 0, 1});
    // The missing leading axes were filled with size 1, kernel 1 and one output, so the three-axis
    // loops of referencePool serve one and two spatial axes too. The real axes sit at the end: a
    // 1-D case's axis is index 2.
    return axes;
}

// With negative inputs, a maximum that took padding for 0 would return 0, above every real value,
// and so fail the comparison.
std::vector<double> inputValues(const PoolCase& c, DType type) {
    return sampleValues(elementCount(c.x), 1, type, c.negative ? -12 : -2, c.negative ? -8 : 2);
}

// The expected output shape: batch and channels unchanged, then the window count of each axis.
Shape referenceShape(const PoolCase& c) {
    const auto axes = referenceAxes(c);
    Shape shape{c.x[0], c.x[1]};
    // Starts past the filler axes, so the result keeps the rank of x: [2, 1, 7] with kernel 4 and
    // stride 2 under same_lower gives [2, 1, 4].
    for (std::size_t k = 3 - c.kernel.size(); k < 3; ++k) shape.push_back(axes[k].output);
    return shape;
}

// Visits every position of every window and appends one result for each output, plane by plane
// with the width running fastest. That is the row-major order of referenceShape, on which the
// comparison relies.
std::vector<double> referencePool(const PoolCase& c, const std::vector<double>& x) {
    const auto axes = referenceAxes(c);
    const bool average = std::string(c.op) == "avg_pool", l2 = std::string(c.op) == "l2_pool";
    const bool exclude = c.excludePadding.value_or(false);
    std::vector<double> out;
    // Pooling never mixes channels, so batch and channel are flattened into one plane index.
    for (std::int64_t plane = 0; plane < c.x[0] * c.x[1]; ++plane)
        for (std::int64_t od = 0; od < axes[0].output; ++od)
            for (std::int64_t oh = 0; oh < axes[1].output; ++oh)
                for (std::int64_t ow = 0; ow < axes[2].output; ++ow) {
                    // The maximum starts at minus infinity so that any finite input replaces it;
                    // starting at 0 would hide an all-negative window. The two counts are doubles
                    // because they become the average's divisor.
                    double sum = 0, squares = 0, best = -std::numeric_limits<double>::infinity(), inside = 0, padded = 0;
                    for (std::int64_t kd = 0; kd < axes[0].kernel; ++kd)
                        for (std::int64_t kh = 0; kh < axes[1].kernel; ++kh)
                            for (std::int64_t kw = 0; kw < axes[2].kernel; ++kw) {
                                // Negative coordinates lie in the padding before the input. With
                                // stride 2 and 2 positions before, output 0 of a kernel of 4
                                // covers −2, −1, 0 and 1.
                                const std::int64_t at[3] = {od * axes[0].stride - axes[0].before + kd,
                                                            oh * axes[1].stride - axes[1].before + kh,
                                                            ow * axes[2].stride - axes[2].before + kw};
                                // A position belongs to the input only when it does so on all
                                // three axes; one that is inside on one axis and in the padding on
                                // another is padding. isPadding also holds for input positions, so
                                // isInput has to be tested first.
                                bool isInput = true, isPadding = true;
                                for (int k = 0; k < 3; ++k) {
                                    isInput = isInput && at[k] >= 0 && at[k] < axes[k].input;
                                    // The bound on the far side matters in ceil mode: input 8
                                    // padded by 1 and 1, with kernel 3 and stride 2, has a fifth
                                    // window over positions 7, 8 and 9, of which 7 is input, 8
                                    // padding and 9 neither.
                                    isPadding = isPadding && at[k] >= -axes[k].before && at[k] < axes[k].input + axes[k].after;
                                }
                                if (isInput) {
                                    // Row-major index into x. In shape [1, 2, 4, 5], plane 1, row
                                    // 2, column 3 is (1 × 4 + 2) × 5 + 3 = 33.
                                    const double value = x[static_cast<std::size_t>(((plane * axes[0].input + at[0]) * axes[1].input + at[1]) * axes[2].input + at[2])];
                                    sum += value;
                                    squares += value * value;
                                    best = std::max(best, value);
                                    ++inside;
                                } else if (isPadding) {
                                    ++padded;
                                }
                            }
                    // In a 5 × 5 plane with a 3 × 3 kernel and same padding, the corner window
                    // holds 4 inputs and 5 padding positions: its average divides by 9, or by 4
                    // when padding is excluded. The l2 result has no divisor.
                    out.push_back(l2 ? std::sqrt(squares) : average ? sum / (exclude ? inside : inside + padded) : best);
                }
    return out;
}

// Returns a callable that writes the one-operation program. It captures copies because the callers
// store it and run it later, when the test loop's local shape is already gone.
Description describePool(const PoolCase& c, DType type, const Shape& output) {
    return [c, type, output](BundleBuilder& b) {
        std::vector<mlbundle::Arg> arguments{{"x", b.input("x", builderTypeOf(type), c.x)},
                                             {"kernel_sizes", b.integers("kernel_sizes", c.kernel)},
                                             {"pad_type", b.text("pad_type", c.padType)}};
        // From here on an argument is written only if the case gives it, so leaving it out tests
        // the operation's own default against the reference's: stride 1, no ceil mode, padding
        // counted.
        if (!c.strides.empty()) arguments.push_back({"strides", b.integers("strides", c.strides)});
        if (!c.pad.empty()) arguments.push_back({"pad", b.integers("pad", c.pad)});
        if (c.ceilMode) arguments.push_back({"ceil_mode", b.flag("ceil_mode", *c.ceilMode)});
        // Presence decides, not the value: an explicit false is written as well, and a fault case
        // below relies on that.
        if (c.excludePadding) arguments.push_back({"exclude_padding_from_average", b.flag("exclude", *c.excludePadding)});
        b.output(b.op(c.op, arguments, {"z", builderTypeOf(type), output}));
    };
}

TEST(PoolingKernels, MatchTheReference) {
    // An empty {} holds the place of a field not given, so that a later one can be set. In the 3-D
    // average the pairs {0, 1}, {1, 1}, {1, 0} give 3, 2 and 3 windows, an output of [1, 1, 3, 2,
    // 3].
    const std::vector<PoolCase> cases{
        {"max 2-D, valid, default strides", "max_pool", {1, 2, 4, 5}, {2, 3}, {}, "valid"},
        {"max 2-D, same, strides 2: the odd padding goes after", "max_pool", {1, 2, 5, 6}, {3, 2}, {2, 2}, "same"},
        {"max 1-D, same_lower over negative inputs: padding is no value", "max_pool", {2, 1, 7}, {4}, {2}, "same_lower", {}, {}, {}, true},
        {"max 2-D, custom padding over negative inputs", "max_pool", {1, 1, 4, 4}, {3, 3}, {2, 2}, "custom", {1, 0, 2, 1}, {}, {}, true},
        {"max 3-D", "max_pool", {1, 2, 3, 4, 4}, {2, 2, 2}, {1, 2, 2}, "valid"},
        {"max ceil mode: a last window holding one element", "max_pool", {1, 2, 7}, {2}, {2}, "valid", {}, true},
        {"avg 2-D, same: padding counts by default", "avg_pool", {1, 2, 5, 5}, {3, 3}, {}, "same"},
        {"avg 2-D, same, excluding padding", "avg_pool", {1, 2, 5, 5}, {3, 3}, {}, "same", {}, {}, true},
        {"avg 1-D, ceil mode: the last window counts up to the padding's end", "avg_pool", {1, 2, 8}, {3}, {2}, "custom", {1, 1}, true},
        {"avg 1-D, ceil mode drops a window starting past the input", "avg_pool", {1, 1, 5}, {2}, {2}, "custom", {1, 1}, true},
        {"avg 3-D, custom padding, strides, padding counted", "avg_pool", {1, 1, 3, 4, 5}, {2, 3, 2}, {1, 2, 2}, "custom", {0, 1, 1, 1, 1, 0}, false, false},
        {"l2 1-D, valid, default strides, negative inputs", "l2_pool", {2, 2, 6}, {3}, {}, "valid", {}, {}, {}, true},
        {"l2 2-D, same, strides 2", "l2_pool", {1, 2, 5, 6}, {3, 2}, {2, 2}, "same"},
        {"l2 2-D, custom padding, ceil mode: last windows run past the input", "l2_pool", {1, 1, 6, 4}, {3, 3}, {2, 2}, "custom", {1, 1, 0, 0}, true},
    };
    std::vector<ResultCase> results;
    for (const auto& c : cases)
        for (const auto& precision : bothPrecisions()) {
            // Drawn once for each precision and used for both the input tensor and the reference,
            // so both pool the same numbers.
            const auto x = inputValues(c, precision.dtype);
            // Serves both as the output type declared in the program and as the shape expected of
            // the result.
            const Shape shape = referenceShape(c);
            results.push_back({std::string(c.name) + ", " + precision.name, describePool(c, precision.dtype, shape),
                               {{"x", floatTensor(c.x, x, precision.dtype)}}, shape, referencePool(c, x), precision.tolerance});
        }
    expectResults(results);
}

TEST(PoolingKernels, FaultsNameTheOperationAndTheCause) {
    // Each case is paired with the message expected for it. An argument the operation does not
    // take is a fault even when given as false, as max_pool's exclude_padding_from_average shows.
    const std::vector<std::pair<PoolCase, std::string>> cases{
        {{"unknown padding", "max_pool", {1, 1, 4, 4}, {2, 2}, {}, "reflect"}, "unknown pad_type \"reflect\""},
        {{"kernel sizes for another rank", "max_pool", {1, 1, 4, 4}, {2}, {}, "valid"}, "kernel_sizes needs 2 values, not 1"},
        {{"strides for another rank", "avg_pool", {1, 1, 4, 4}, {2, 2}, {1, 1, 1}, "valid"}, "strides needs 2 values, not 3"},
        {{"a zero stride", "avg_pool", {1, 1, 4, 4}, {2, 2}, {0, 1}, "same"}, "strides and dilations must be positive"},
        {{"a zero kernel", "max_pool", {1, 1, 4, 4}, {0, 2}, {}, "valid"}, "kernel sizes must be positive"},
        {{"a kernel larger than the input", "max_pool", {1, 1, 4, 4}, {5, 2}, {}, "valid"}, "the kernel is larger than the padded input"},
        {{"negative padding", "avg_pool", {1, 1, 4, 4}, {2, 2}, {}, "custom", {0, -1, 0, 0}}, "padding must not be negative"},
        {{"ceil mode with same padding", "avg_pool", {1, 1, 4, 4}, {2, 2}, {}, "same", {}, true}, "ceil_mode needs pad_type valid or custom"},
        {{"ceil mode with uneven padding", "max_pool", {1, 1, 4, 4}, {2, 2}, {}, "custom", {1, 0, 0, 0}, true}, "ceil_mode needs equal padding"},
        {{"max_pool has no exclude_padding_from_average", "max_pool", {1, 1, 4, 4}, {2, 2}, {}, "valid", {}, {}, false}, "does not handle the argument exclude_padding_from_average"},
        {{"no spatial axis", "avg_pool", {1, 4}, {}, {}, "valid"}, "x must be [N, C] followed by one to three spatial axes"},
        {{"l2_pool over three spatial axes", "l2_pool", {1, 1, 2, 2, 2}, {1, 1, 1}, {}, "valid"}, "x must be [N, C] followed by one to two spatial axes"},
        {{"l2_pool has no exclude_padding_from_average", "l2_pool", {1, 1, 4, 4}, {2, 2}, {}, "valid", {}, {}, true}, "does not handle the argument exclude_padding_from_average"},
    };
    std::vector<FaultCase> faults;
    // The reference is not called here: it would divide by the zero stride and read past pad or
    // strides of the wrong length. The declared output is the same [1, 1, 1, 1] throughout, since
    // these cases expect a message and no result.
    for (const auto& [c, message] : cases)
        faults.push_back({c.name, describePool(c, DType::float32, {1, 1, 1, 1}),
                          {{"x", floatTensor(c.x, inputValues(c, DType::float32))}}, c.op, message});
    expectFaults(faults);
}

// The compiler's program(1.0) form: typed-tensor literals, arguments in alphabetical order, an
// fp16 body, every option spelled out, and the output_shape the converter gives conv_transpose.
constexpr const char* kPoolingCompilerForm = R"mil(program(1.0)
{
    func main<ios17>(tensor<fp32, [1, 1, 4]> x) {
            tensor<string, []> x_to_fp16_dtype_0 = const()[name = tensor<string, []>("x_to_fp16_dtype_0"), val = tensor<string, []>("fp16")];
            tensor<fp16, [1, 1, 4]> x_to_fp16 = cast(dtype = x_to_fp16_dtype_0, x = x)[name = tensor<string, []>("cast_3")];
            tensor<string, []> up_pad_type_0 = const()[name = tensor<string, []>("up_pad_type_0"), val = tensor<string, []>("valid")];
            tensor<int32, [1]> up_strides_0 = const()[name = tensor<string, []>("up_strides_0"), val = tensor<int32, [1]>([2])];
            tensor<int32, [2]> up_pad_0 = const()[name = tensor<string, []>("up_pad_0"), val = tensor<int32, [2]>([0, 0])];
            tensor<int32, [1]> up_dilations_0 = const()[name = tensor<string, []>("up_dilations_0"), val = tensor<int32, [1]>([1])];
            tensor<int32, []> up_groups_0 = const()[name = tensor<string, []>("up_groups_0"), val = tensor<int32, []>(1)];
            tensor<int32, [3]> up_output_shape_0 = const()[name = tensor<string, []>("up_output_shape_0"), val = tensor<int32, [3]>([1, 1, 8])];
            tensor<fp16, [1, 1, 2]> up_weight_to_fp16 = const()[name = tensor<string, []>("up_weight_to_fp16"), val = tensor<fp16, [1, 1, 2]>([0x1p+0, 0x1p-1])];
            tensor<fp16, [1, 1, 8]> up_cast_fp16 = conv_transpose(dilations = up_dilations_0, groups = up_groups_0, output_shape = up_output_shape_0, pad = up_pad_0, pad_type = up_pad_type_0, strides = up_strides_0, weight = up_weight_to_fp16, x = x_to_fp16)[name = tensor<string, []>("up_cast_fp16")];
            tensor<int32, [1]> peak_kernel_sizes_0 = const()[name = tensor<string, []>("peak_kernel_sizes_0"), val = tensor<int32, [1]>([3])];
            tensor<int32, [1]> peak_strides_0 = const()[name = tensor<string, []>("peak_strides_0"), val = tensor<int32, [1]>([2])];
            tensor<string, []> peak_pad_type_0 = const()[name = tensor<string, []>("peak_pad_type_0"), val = tensor<string, []>("custom")];
            tensor<int32, [2]> peak_pad_0 = const()[name = tensor<string, []>("peak_pad_0"), val = tensor<int32, [2]>([1, 1])];
            tensor<bool, []> peak_ceil_mode_0 = const()[name = tensor<string, []>("peak_ceil_mode_0"), val = tensor<bool, []>(false)];
            tensor<fp16, [1, 1, 4]> peak_cast_fp16 = max_pool(ceil_mode = peak_ceil_mode_0, kernel_sizes = peak_kernel_sizes_0, pad = peak_pad_0, pad_type = peak_pad_type_0, strides = peak_strides_0, x = up_cast_fp16)[name = tensor<string, []>("peak_cast_fp16")];
            tensor<int32, [1]> mean_kernel_sizes_0 = const()[name = tensor<string, []>("mean_kernel_sizes_0"), val = tensor<int32, [1]>([2])];
            tensor<int32, [1]> mean_strides_0 = const()[name = tensor<string, []>("mean_strides_0"), val = tensor<int32, [1]>([2])];
            tensor<string, []> mean_pad_type_0 = const()[name = tensor<string, []>("mean_pad_type_0"), val = tensor<string, []>("valid")];
            tensor<int32, [2]> mean_pad_0 = const()[name = tensor<string, []>("mean_pad_0"), val = tensor<int32, [2]>([0, 0])];
            tensor<bool, []> mean_exclude_padding_from_average_0 = const()[name = tensor<string, []>("mean_exclude_padding_from_average_0"), val = tensor<bool, []>(false)];
            tensor<bool, []> mean_ceil_mode_0 = const()[name = tensor<string, []>("mean_ceil_mode_0"), val = tensor<bool, []>(false)];
            tensor<fp16, [1, 1, 4]> mean_cast_fp16 = avg_pool(ceil_mode = mean_ceil_mode_0, exclude_padding_from_average = mean_exclude_padding_from_average_0, kernel_sizes = mean_kernel_sizes_0, pad = mean_pad_0, pad_type = mean_pad_type_0, strides = mean_strides_0, x = up_cast_fp16)[name = tensor<string, []>("mean_cast_fp16")];
            tensor<string, []> peak_to_fp32_dtype_0 = const()[name = tensor<string, []>("peak_to_fp32_dtype_0"), val = tensor<string, []>("fp32")];
            tensor<fp32, [1, 1, 4]> peak = cast(dtype = peak_to_fp32_dtype_0, x = peak_cast_fp16)[name = tensor<string, []>("cast_2")];
            tensor<fp32, [1, 1, 4]> mean = cast(dtype = peak_to_fp32_dtype_0, x = mean_cast_fp16)[name = tensor<string, []>("cast_1")];
        } -> (peak, mean);
}
)mil";

// By hand: x [1, -2, 3, 0.5] spread by the kernel [1, 0.5] at stride 2 is
// [1, 0.5, -2, -1, 3, 1.5, 0.5, 0.25]; windows of 3 from position -1 every 2 peak at
// [1, 0.5, 3, 1.5], pairs average to [0.75, -1.5, 2.25, 0.375].
TEST(PoolingKernels, RunAProgramAsTheCompilerWritesIt) {
    const Program program = parseProgram(kPoolingCompilerForm);
    // The program's text holds its weight and options as literals and names no file, so the path
    // need not exist.
    const auto compiled = CompiledFunction::compile(program.functions.at(0), "/nonexistent");
    const auto outputs = compiled->run({{"x", floatTensor({1, 1, 4}, {1, -2, 3, 0.5})}}, nullptr);
    // Compared without a tolerance: the inputs and weights are small sums of powers of two, so
    // half precision holds every product, sum and average exactly. The second window reads 0.5, −2
    // and −1, and its peak is 0.5.
    EXPECT_EQ(elements(outputs.at("peak")), (std::vector<double>{1, 0.5, 3, 1.5}));
    EXPECT_EQ(elements(outputs.at("mean")), (std::vector<double>{0.75, -1.5, 2.25, 0.375}));
}

}  // namespace
}  // namespace coreml::mlprogram
