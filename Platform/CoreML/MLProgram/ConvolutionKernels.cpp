// conv over one or two spatial axes: im2col, then one matrix product per group.
#include "Platform/CoreML/MLProgram/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/MatrixProduct.hpp"
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

namespace coreml::mlprogram {
namespace {

// Computes a grouped convolution by unfolding each group's input windows into the columns of a
// matrix and multiplying the group's slice of the weight by it. The kernel checks shapes and
// groups, fills one axis record per spatial dimension, and has padding and output sizes resolved
// before anything is allocated. One-dimensional input runs through the same two-axis loops with a
// height of 1. The scratch matrix is shared by all batches and groups, and the bias is added after
// the products. Bad arguments are reported through op.fail.
struct Axis {
    // The defaults describe an axis that changes nothing: one input, one tap, one output. The
    // unused height of a 1-D convolution keeps them, so they must stay consistent with each other.
    std::int64_t input = 1, kernel = 1, stride = 1, dilation = 1, padBegin = 0, padEnd = 0, output = 1;
};

// The fallback applies only when the argument is absent; one that is present must have exactly
// count values, so callers can index the result without checking.
std::vector<std::int64_t> listOr(const OpInputs& op, const char* name, std::size_t count, std::int64_t fallback) {
    if (!op.has(name)) return std::vector<std::int64_t>(count, fallback);
    auto values = op.integers(name);
    if (values.size() != count) op.fail(std::string(name) + " needs " + std::to_string(count) + " values.");
    return values;
}

// Expects input, kernel, stride and dilation to be set, and derives both paddings and the output
// size from them.
void pad(const OpInputs& op, std::vector<Axis>& axes) {
    const auto padType = op.text("pad_type", "valid");
    // Values come in begin, end pairs, one pair per axis. The count is checked for every pad_type,
    // though only custom uses the values.
    const auto explicitPad = listOr(op, "pad", 2 * axes.size(), 0);
    for (std::size_t k = 0; k < axes.size(); ++k) {
        Axis& axis = axes[k];
        // Must come before the divisions by stride below.
        if (axis.stride < 1 || axis.dilation < 1) op.fail("strides and dilations must be positive.");
        std::int64_t span = 0;
        // The span is the distance a dilated kernel covers: 3 taps with dilation 4 reach over (3 -
        // 1) × 4 + 1 = 9 inputs.
        if (__builtin_mul_overflow(axis.kernel - 1, axis.dilation, &span) || __builtin_add_overflow(span, 1, &span))
            op.fail("a kernel of " + std::to_string(axis.kernel) + " with dilation " + std::to_string(axis.dilation) +
                    " spans more than any input.");
        if (padType == "valid") {
        } else if (padType == "custom") {
            axis.padBegin = explicitPad[2 * k];
            axis.padEnd = explicitPad[2 * k + 1];
        } else if (padType == "same" || padType == "same_lower") {
            // Rounds up, so input 5 with stride 2 gives 3 outputs.
            const std::int64_t output = (axis.input + axis.stride - 1) / axis.stride;
            const std::int64_t total = std::max<std::int64_t>((output - 1) * axis.stride + span - axis.input, 0);
            // An odd total puts the extra element at the end for same and at the beginning for
            // same_lower. Input 6, kernel 4, stride 1 needs 5 + 4 - 6 = 3: same pads 1 and 2,
            // same_lower 2 and 1.
            axis.padBegin = padType == "same" ? total / 2 : total - total / 2;
            axis.padEnd = total - axis.padBegin;
        } else {
            op.fail("unknown pad_type \"" + padType + "\".");
        }
        if (axis.padBegin < 0 || axis.padEnd < 0) op.fail("padding must not be negative.");
        const std::int64_t padded = axis.input + axis.padBegin + axis.padEnd;
        if (padded < span) op.fail("the kernel is larger than the padded input.");
        // Rounds down, so trailing inputs that cannot fill a whole step are dropped: 8 padded
        // inputs, span 3 and stride 2 give 5 / 2 + 1 = 3.
        axis.output = (padded - span) / axis.stride + 1;
    }
}

std::vector<Tensor> conv(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x")), weight = asFloats(op.tensor("weight"));
    if (x.rank() != 3 && x.rank() != 4) op.fail("x must be [N, C, W] or [N, C, H, W], not " + shapeText(x.shape()) + ".");
    if (weight.rank() != x.rank()) op.fail("the weight's rank must match x's.");
    const std::size_t spatial = x.rank() - 2;
    const std::int64_t groups = op.integer("groups", 1);
    const std::int64_t batch = x.shape()[0], channels = x.shape()[1], outChannels = weight.shape()[0];
    // The test for groups below 1 comes first so that the remainders never divide by zero.
    if (groups < 1 || channels % groups || outChannels % groups || weight.shape()[1] != channels / groups)
        op.fail("x " + shapeText(x.shape()) + ", weight " + shapeText(weight.shape()) + " and groups " +
                std::to_string(groups) + " disagree.");
    const auto strides = listOr(op, "strides", spatial, 1), dilations = listOr(op, "dilations", spatial, 1);
    std::vector<Axis> axes(2);  // height, width; 1-D convolutions have a height of 1
    for (std::size_t k = 0; k < spatial; ++k) {
        // With one spatial axis this picks axes[1], the width; with two, height and then width.
        Axis& axis = axes[2 - spatial + k];
        axis.input = x.shape()[2 + k];
        axis.kernel = weight.shape()[2 + k];
        axis.stride = strides[k];
        axis.dilation = dilations[k];
    }
    // Only the real spatial axes are passed on, so a 1-D convolution needs two pad values, not
    // four.
    std::vector<Axis> padded(axes.begin() + static_cast<std::ptrdiff_t>(2 - spatial), axes.end());
    pad(op, padded);
    std::copy(padded.begin(), padded.end(), axes.begin() + static_cast<std::ptrdiff_t>(2 - spatial));
    const Axis &h = axes[0], &w = axes[1];

    Shape shape{batch, outChannels};
    if (spatial == 2) shape.push_back(h.output);
    shape.push_back(w.output);
    Tensor result = Tensor::zeros(op.outputType(0), shape);
    const auto groupChannels = static_cast<std::size_t>(channels / groups);
    const auto groupOut = static_cast<std::size_t>(outChannels / groups);
    const auto taps = static_cast<std::size_t>(h.kernel * w.kernel);
    const auto positions = static_cast<std::size_t>(h.output * w.output);
    const auto inputPlane = static_cast<std::size_t>(h.input * w.input);
    const Shape columnsShape{static_cast<std::int64_t>(groupChannels), static_cast<std::int64_t>(taps),
                             static_cast<std::int64_t>(positions)};
    // Reused without clearing, because the loops below rewrite every element for each group, zeros
    // included.
    std::vector<float> columns(limitedElementCount(columnsShape, sizeof(float)));
    const float* in = x.floats();
    const float* kernel = weight.floats();
    float* out = result.mutableFloats();
    for (std::int64_t n = 0; n < batch; ++n)
        for (std::int64_t g = 0; g < groups; ++g) {
            const float* image = in + (static_cast<std::size_t>(n * channels) + static_cast<std::size_t>(g) * groupChannels) * inputPlane;
            for (std::size_t c = 0; c < groupChannels; ++c)
                for (std::int64_t kh = 0; kh < h.kernel; ++kh)
                    for (std::int64_t kw = 0; kw < w.kernel; ++kw) {
                        // Rows run by channel, kernel row, then kernel column, the weight's own
                        // layout, so its values serve as the left matrix without rearranging. With
                        // a 2 × 3 kernel, c = 1, kh = 1, kw = 2 is row (1 × 2 + 1) × 3 + 2 = 11.
                        float* row = columns.data() + ((c * static_cast<std::size_t>(h.kernel) + static_cast<std::size_t>(kh)) * static_cast<std::size_t>(w.kernel) + static_cast<std::size_t>(kw)) * positions;
                        for (std::int64_t oh = 0; oh < h.output; ++oh) {
                            const std::int64_t ih = oh * h.stride + kh * h.dilation - h.padBegin;
                            for (std::int64_t ow = 0; ow < w.output; ++ow) {
                                const std::int64_t iw = ow * w.stride + kw * w.dilation - w.padBegin;
                                // Both axes need testing: an iw of -1 would otherwise index the
                                // end of the preceding row instead of reading as padding.
                                const bool inside = ih >= 0 && ih < h.input && iw >= 0 && iw < w.input;
                                row[static_cast<std::size_t>(oh * w.output + ow)] =
                                    inside ? image[c * inputPlane + static_cast<std::size_t>(ih * w.input + iw)] : 0.0f;
                            }
                        }
                    }
            // Multiplies groupOut × (groupChannels × taps) weights by (groupChannels × taps) ×
            // positions columns, which yields the group's output planes already in their final
            // order.
            multiplyMatrices(kernel + static_cast<std::size_t>(g) * groupOut * groupChannels * taps, false, columns.data(),
                             false, out + (static_cast<std::size_t>(n * outChannels) + static_cast<std::size_t>(g) * groupOut) * positions,
                             groupOut, groupChannels * taps, positions);
        }
    if (const Tensor* biasArgument = op.optionalTensor("bias")) {
        const Tensor bias = asFloats(*biasArgument);
        // Only the number of values is checked, not the bias's shape.
        if (bias.count() != static_cast<std::size_t>(outChannels)) op.fail("the bias must have one value per output channel.");
        for (std::int64_t n = 0; n < batch; ++n)
            for (std::int64_t c = 0; c < outChannels; ++c) {
                float* plane = out + static_cast<std::size_t>(n * outChannels + c) * positions;
                for (std::size_t p = 0; p < positions; ++p) plane[p] += bias.floats()[c];
            }
    }
    return {result};
}

}  // namespace

void addConvolutionKernels(KernelTable& table) { table["conv"] = conv; }

}  // namespace coreml::mlprogram
