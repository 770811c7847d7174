#pragma once
// Softmax and its logarithm along one axis, computed stably from the maximum of each row, in
// float, on all cores: softmax, log_softmax and the attention's weights share it.
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <cstddef>
#include <functional>

namespace coreml::mlprogram {

// Along the middle axis of values laid out as [outer, extent, inner]; out may be in. With
// `roundToHalf`, the results are rounded to half precision as they are made (in the same
// parallel region).
void softmaxAlongAxis(const float* in, float* out, const AxisSplit& split, bool logarithm, bool roundToHalf = false);

// Writes row `row`'s values (`extent` of them) into `out`, from whatever they are made of.
using SoftmaxRowInput = std::function<void(std::size_t row, float* out)>;
// Softmax (or its logarithm) of `rows` contiguous rows of `extent` values each, row r's values
// written first into its place in out by `input`; rounded as softmaxAlongAxis's.
void softmaxOfRows(const SoftmaxRowInput& input, float* out, std::size_t rows, std::size_t extent, bool logarithm,
                   bool roundToHalf);

// Asks for the cache lines of `count` floats from `values` on, to be read soon (or, with
// `forWriting`, written).
inline void prefetchFloats(const float* values, std::size_t count, bool forWriting = false) {
    constexpr std::size_t kLineFloats = 64 / sizeof(float);
    // The prefetch's kind must be a constant: each line (and the last value's) asked for by one
    // of two calls.
    const auto ask = [forWriting](const float* at) {
        if (forWriting) __builtin_prefetch(at, 1, 3);
        else __builtin_prefetch(at, 0, 3);
    };
    for (std::size_t at = 0; at < count; at += kLineFloats) ask(values + at);
    if (count > 0) ask(values + count - 1);
}

// Softmax of each contiguous row of `width` values, in place.
inline void softmaxRows(float* values, std::size_t rows, std::size_t width) {
    softmaxAlongAxis(values, values, {.outer = rows, .extent = width, .inner = 1}, false);
}

}  // namespace coreml::mlprogram
