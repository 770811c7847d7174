/*
 * Turns a sampling mode and an output count into pairs of neighbouring input positions with a
 * blend weight. For each output position, axisBlends passes the point from gridPoint to blendAt,
 * using the interval [0, extent - 1]. The functions keep no state, and gridPoint can also be
 * called alone with fractional bounds.
 */
#include "Platform/CoreML/MLProgram/Kernels/SamplingGrid.hpp"

#include <algorithm>
#include <cmath>

namespace coreml::mlprogram {

SamplingMode samplingModeOf(const OpInputs& op, const std::string& name) {
    const std::string mode = op.text(name, "DEFAULT");
    if (mode == "STRICT_ALIGN_CORNERS") return SamplingMode::strictAlignCorners;
    if (mode == "ALIGN_CORNERS") return SamplingMode::alignCorners;
    if (mode == "DEFAULT") return SamplingMode::asymmetric;
    if (mode == "OFFSET_CORNERS") return SamplingMode::offsetCorners;
    if (mode == "UNALIGN_CORNERS") return SamplingMode::halfPixel;
    op.fail(name + " " + mode + " is none of STRICT_ALIGN_CORNERS, ALIGN_CORNERS, DEFAULT, OFFSET_CORNERS and UNALIGN_CORNERS.");
}

double gridPoint(SamplingMode mode, std::int64_t o, std::int64_t count, double start, double end) {
    const double i = static_cast<double>(o), n = static_cast<double>(count), length = end - start;
    double point = start;
    switch (mode) {
    case SamplingMode::strictAlignCorners:
    case SamplingMode::alignCorners:
        // The count check avoids dividing by zero; a single strictly aligned point keeps the
        // initial value, start.
        if (count > 1) point = start + i * length / (n - 1);
        else if (mode == SamplingMode::alignCorners) point = start + length / 2;
        break;
    // On [0, 3] with count 8, point 7 is 7 * 4 / 8 = 3.5, which the final clamp brings back to 3.
    case SamplingMode::asymmetric: point = start + i * (length + 1) / n; break;
    case SamplingMode::offsetCorners: point = start + (i + 0.5) * std::max(1.0, length) / n; break;
    case SamplingMode::halfPixel: point = start + (i + 0.5) * (length + 1) / n - 0.5; break;
    }
    // The bounds are ordered first because std::clamp needs low <= high, and start may lie above
    // end, which makes the points run backwards.
    return std::clamp(point, std::min(start, end), std::max(start, end));
}

Blend blendAt(double point, std::int64_t extent) {
    Blend blend;
    // Point 2.25 of extent 4 gives low 2, high 3, weight 0.25; point 3 gives low = high = 3 and
    // weight 0, so nothing past the end is indexed.
    blend.low = static_cast<std::size_t>(std::clamp(std::floor(point), 0.0, static_cast<double>(extent - 1)));
    blend.high = std::min(blend.low + 1, static_cast<std::size_t>(extent - 1));
    blend.weight = std::clamp(point - static_cast<double>(blend.low), 0.0, 1.0);
    return blend;
}

std::vector<Blend> axisBlends(SamplingMode mode, std::int64_t extent, std::int64_t count) {
    std::vector<Blend> blends;
    blends.reserve(static_cast<std::size_t>(count));
    for (std::int64_t o = 0; o < count; ++o)
        blends.push_back(blendAt(gridPoint(mode, o, count, 0, static_cast<double>(extent - 1)), extent));
    return blends;
}

}  // namespace coreml::mlprogram
