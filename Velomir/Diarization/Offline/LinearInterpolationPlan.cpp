/*
 * Splits resampling into a plan, computed from the two lengths, and its application to a row. Each
 * output stores two source indices and their weights, and the plan also records the highest index
 * it reads so that applying it needs one bounds check.
 */
#include "Velomir/Diarization/Offline/LinearInterpolationPlan.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {

// Single precision throughout, so every platform computes the same weights.
LinearInterpolationPlan makeLinearInterpolationPlan(std::int64_t inputCount,
                                                    std::int64_t outputCount) {
    LinearInterpolationPlan plan;
    if (inputCount < 1 || outputCount < 1) return plan;
    const float scale = static_cast<float>(outputCount) / static_cast<float>(inputCount);
    const float last = static_cast<float>(inputCount - 1);
    for (std::int64_t i = 0; i < outputCount; ++i) {
        // Maps the centre of output i to source coordinates. For 4 to 8 values, i = 3 gives 3.5 /
        // 2 - 0.5 = 1.25: indices 1 and 2, weights 0.75 and 0.25.
        float position = (static_cast<float>(i) + 0.5f) / scale - 0.5f;
        // Outer centres can fall outside the source: in that example -0.25 becomes 0 and 3.25
        // becomes 3.
        position = position > last ? last : (position <= 0 ? 0.0f : position);
        const auto lower = static_cast<std::int64_t>(std::floor(position));
        // At the last source value both indices coincide and the upper weight is 0.
        const std::int64_t upper = std::min(lower + 1, inputCount - 1);
        const float fraction = position - static_cast<float>(lower);
        plan.lowerIndices.push_back(lower);
        plan.upperIndices.push_back(upper);
        plan.lowerWeights.push_back(1.0f - fraction);
        plan.upperWeights.push_back(fraction);
        plan.maxSourceIndex = std::max(plan.maxSourceIndex, upper);
    }
    plan.outputCount = outputCount;
    return plan;
}

std::vector<float> applyLinearInterpolationPlan(std::span<const float> row,
                                                const LinearInterpolationPlan& plan) {
    if (row.empty() || plan.outputCount <= 0) return {};
    // A row longer than the plan's source length is accepted; its extra values are ignored.
    if (static_cast<std::int64_t>(row.size()) <= plan.maxSourceIndex) return {};
    std::vector<float> output(static_cast<std::size_t>(plan.outputCount));
    for (std::size_t i = 0; i < output.size(); ++i) {
        // Two products, then the sum: the build forbids contraction into a fused multiply-add.
        const float low = row[plan.lowerIndices[i]] * plan.lowerWeights[i];
        const float high = row[plan.upperIndices[i]] * plan.upperWeights[i];
        output[i] = low + high;
    }
    return output;
}

}  // namespace velomir
