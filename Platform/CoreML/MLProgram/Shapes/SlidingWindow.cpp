/*
 * Turns an operation's stride, dilation and padding arguments into the geometry of a sliding
 * window, axis by axis. windowAxes runs first and makes checked axes; slideWindows then fills in
 * their padding and output size, or a caller works those out itself. slideWindows divides by the
 * stride and calls span() without checking again, so it needs axes that have passed windowAxes.
 * Both read list arguments through integersOr and report bad ones with op.fail.
 */
#include "Platform/CoreML/MLProgram/Shapes/SlidingWindow.hpp"

#include <limits>

namespace coreml::mlprogram {

std::vector<std::int64_t> integersOr(const OpInputs& op, const char* name, std::size_t count, std::int64_t fallback) {
    if (!op.has(name)) return std::vector<std::int64_t>(count, fallback);
    auto values = op.integers(name);
    if (values.size() != count)
        op.fail(std::string(name) + " needs " + std::to_string(count) + " values, not " + std::to_string(values.size()) + ".");
    return values;
}

std::vector<WindowAxis> windowAxes(const OpInputs& op, const Shape& xShape, const std::vector<std::int64_t>& kernels,
                                   bool dilated) {
    const std::size_t spatial = kernels.size();
    if (xShape.size() != spatial + 2) op.fail("x " + shapeText(xShape) + " does not match a window of rank " + std::to_string(spatial) + ".");
    const auto strides = integersOr(op, "strides", spatial, 1);
    const auto dilations = dilated ? integersOr(op, "dilations", spatial, 1) : std::vector<std::int64_t>(spatial, 1);
    std::vector<WindowAxis> axes(spatial);
    for (std::size_t k = 0; k < spatial; ++k) {
        WindowAxis& axis = axes[k];
        axis.input = xShape[2 + k];
        axis.kernel = kernels[k];
        axis.stride = strides[k];
        axis.dilation = dilations[k];
        if (axis.kernel < 1) op.fail("kernel sizes must be positive, not " + std::to_string(axis.kernel) + ".");
        if (axis.stride < 1 || axis.dilation < 1) op.fail("strides and dilations must be positive.");
        std::int64_t span = 0;
        // The builtin is true when the product does not fit 64 bits. The limit itself is refused
        // too, because span() adds 1 and must still fit an int32. A kernel of 3 with dilation 2
        // gives 4 here and a span() of 5.
        if (__builtin_mul_overflow(axis.kernel - 1, axis.dilation, &span) || span >= std::numeric_limits<std::int32_t>::max())
            op.fail("a kernel of " + std::to_string(axis.kernel) + " with dilation " + std::to_string(axis.dilation) +
                    " spans more than any input.");
    }
    return axes;
}

void slideWindows(const OpInputs& op, std::vector<WindowAxis>& axes, bool ceilMode) {
    const auto padType = op.text("pad_type", "valid");
    // Laid out as begin, end for axis 0, then for axis 1. It is read whatever pad_type is, so a
    // wrong count fails even where the values go unused.
    const auto explicitPad = integersOr(op, "pad", 2 * axes.size(), 0);
    if (ceilMode && padType != "valid" && padType != "custom")
        op.fail("ceil_mode needs pad_type valid or custom, not \"" + padType + "\".");
    for (std::size_t k = 0; k < axes.size(); ++k) {
        WindowAxis& axis = axes[k];
        const std::int64_t span = axis.span();
        if (padType == "valid") {
        } else if (padType == "custom") {
            axis.padBegin = explicitPad[2 * k];
            axis.padEnd = explicitPad[2 * k + 1];
        } else if (padType == "same" || padType == "same_lower") {
            // As many windows as strides fit the input; an odd total padding puts the extra
            // element after the input ("same") or before it ("same_lower").
            const std::int64_t windows = (axis.input + axis.stride - 1) / axis.stride;
            // Input 5, span 2, stride 2: 3 windows reach over 2 * 2 + 2 = 6, so total is 1, and
            // "same" puts it after, "same_lower" before. A stride larger than the span can make
            // this negative, hence the floor of 0.
            const std::int64_t total = std::max<std::int64_t>((windows - 1) * axis.stride + span - axis.input, 0);
            axis.padBegin = padType == "same" ? total / 2 : total - total / 2;
            axis.padEnd = total - axis.padBegin;
        } else {
            op.fail("unknown pad_type \"" + padType + "\".");
        }
        if (axis.padBegin < 0 || axis.padEnd < 0) op.fail("padding must not be negative.");
        if (ceilMode && axis.padBegin != axis.padEnd) op.fail("ceil_mode needs equal padding before and after each axis.");
        const std::int64_t padded = axis.input + axis.padBegin + axis.padEnd;
        // Must precede the division, which truncates towards zero: padded 3, span 4 and stride 2
        // would otherwise count -1 / 2 + 1 = 1 window.
        if (padded < span) op.fail("the kernel is larger than the padded input.");
        if (!ceilMode) {
            axis.output = (padded - span) / axis.stride + 1;
            continue;
        }
        // Rounding up adds a last window that may run past the padded input, dropped again when
        // it would start after the end of the input.
        axis.output = (padded - span + axis.stride - 1) / axis.stride + 1;
        // Input 3, span 2, stride 2, padding 1 on both sides: rounding up gives 3 windows, the
        // last starting at 4, which is past the leading padding and the input (3 + 1), so 2
        // remain.
        if (axis.padBegin + axis.padEnd > 0 && (axis.output - 1) * axis.stride >= axis.input + axis.padBegin) --axis.output;
    }
}

std::vector<WindowAxis> withUnitAxes(std::vector<WindowAxis> axes, std::size_t count) {
    if (axes.size() < count) axes.insert(axes.begin(), count - axes.size(), WindowAxis{});
    return axes;
}

}  // namespace coreml::mlprogram
