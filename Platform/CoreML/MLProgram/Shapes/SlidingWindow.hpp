#pragma once
// The window arithmetic of conv, conv_transpose and the pooling operations: one spatial axis's
// sizes, stride, dilation and padding, and the paddings pad_type and pad ask for.
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"

namespace coreml::mlprogram {

struct WindowAxis {
    std::int64_t input = 1, kernel = 1, stride = 1, dilation = 1;
    std::int64_t padBegin = 0, padEnd = 0, output = 1;
    // The input extent the dilated kernel covers, (kernel - 1) * dilation + 1; windowAxes checks
    // that it fits an int32.
    std::int64_t span() const noexcept { return (kernel - 1) * dilation + 1; }
};

// The integer list argument `name`, which must hold `count` values, or `fallback` repeated when
// it is not given.
std::vector<std::int64_t> integersOr(const OpInputs& op, const char* name, std::size_t count, std::int64_t fallback);

// One axis per spatial dimension of x (the dimensions after [N, C]) with the kernel sizes
// given, reading strides and, for a dilated window, dilations. Every kernel size, stride and
// dilation must be positive. Padding and output sizes are left for the caller.
std::vector<WindowAxis> windowAxes(const OpInputs& op, const Shape& xShape, const std::vector<std::int64_t>& kernels,
                                   bool dilated);

// The padding (pad_type valid, same, same_lower or custom with pad) and output size of each
// axis of a window sliding over its input, as conv and the pools define them. `ceilMode`
// rounds the number of windows up instead of down (pooling's ceil_mode).
void slideWindows(const OpInputs& op, std::vector<WindowAxis>& axes, bool ceilMode = false);

// The axes preceded by unit axes up to `count` (a 1-D window seen as a 2-D one of height 1).
std::vector<WindowAxis> withUnitAxes(std::vector<WindowAxis> axes, std::size_t count);

}  // namespace coreml::mlprogram
