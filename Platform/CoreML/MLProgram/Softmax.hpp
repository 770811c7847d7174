#pragma once
// Softmax and its logarithm along one axis, computed stably from the maximum of each row, in
// float, on all cores: softmax, log_softmax and the attention's weights share it.
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

namespace coreml::mlprogram {

// Along the middle axis of values laid out as [outer, extent, inner]; out may be in. With
// `roundToHalf`, the results are rounded to half precision as they are made (in the same
// parallel region).
void softmaxAlongAxis(const float* in, float* out, const AxisSplit& split, bool logarithm, bool roundToHalf = false);

// Softmax of each contiguous row of `width` values, in place.
inline void softmaxRows(float* values, std::size_t rows, std::size_t width) {
    softmaxAlongAxis(values, values, {.outer = rows, .extent = width, .inner = 1}, false);
}

}  // namespace coreml::mlprogram
