#pragma once
// Where the output positions of a resized axis fall among its input positions. Each sampling
// mode places `count` points on an interval [start, end] of input positions (a whole axis of X
// elements is [0, X - 1]; a crop is its box), and keeps them within it:
//   STRICT_ALIGN_CORNERS  start + o (end - start) / (count - 1), start alone when count is 1
//   ALIGN_CORNERS         the same, but the middle (start + end) / 2 when count is 1
//   DEFAULT               start + o X / count, with X = end - start + 1
//   OFFSET_CORNERS        start + (o + 1/2) d, with d = max(1, end - start) / count
//   UNALIGN_CORNERS       start + (o + 1/2) X / count - 1/2 (half-pixel centres)
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"

namespace coreml::mlprogram {

enum class SamplingMode { strictAlignCorners, alignCorners, asymmetric, offsetCorners, halfPixel };

// The mode the text argument `name` names (DEFAULT when it is not given); fails for any other text.
SamplingMode samplingModeOf(const OpInputs& op, const std::string& name = "sampling_mode");

// Point o of `count` on [start, end], kept within the interval.
double gridPoint(SamplingMode mode, std::int64_t o, std::int64_t count, double start, double end);

// The two neighbouring input positions a point between them blends, and the second one's weight.
struct Blend {
    std::size_t low = 0, high = 0;
    double weight = 0;
};
// The blend of a point in [0, extent - 1] of an axis of `extent` (> 0).
Blend blendAt(double point, std::int64_t extent);
// The blends of `count` points over a whole axis of `extent` (> 0).
std::vector<Blend> axisBlends(SamplingMode mode, std::int64_t extent, std::int64_t count);

}  // namespace coreml::mlprogram
