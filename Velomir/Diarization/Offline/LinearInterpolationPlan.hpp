#pragma once
// Resampling of per-frame rows from n to m values by linear interpolation with half-frame
// alignment. The plan depends only on the two lengths; applying it reads one row.
#include <cstdint>
#include <span>
#include <vector>

namespace velomir {

struct LinearInterpolationPlan {
    std::vector<std::int64_t> lowerIndices;
    std::vector<std::int64_t> upperIndices;
    std::vector<float> lowerWeights;
    std::vector<float> upperWeights;
    std::int64_t maxSourceIndex = 0;
    std::int64_t outputCount = 0;
    bool operator==(const LinearInterpolationPlan&) const = default;
};

// An empty plan (no outputs) when either length is below 1.
LinearInterpolationPlan makeLinearInterpolationPlan(std::int64_t inputCount,
                                                    std::int64_t outputCount);

// An empty row for an empty input, an empty plan, or a row too short for the plan.
std::vector<float> applyLinearInterpolationPlan(std::span<const float> row,
                                                const LinearInterpolationPlan& plan);

}  // namespace velomir
