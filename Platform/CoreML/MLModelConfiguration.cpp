/*
 * Turns raw numbers into compute units and compute units into names.
 */
#include "Platform/CoreML/MLModelConfiguration.hpp"

namespace coreml {

std::optional<MLComputeUnits> computeUnitsFromRawValue(int raw) {
    // Testing the two ends is enough because the raw values run from 0 to 3 without a gap: 3 is
    // accepted, -1 and 4 give nothing.
    if (raw < rawValue(MLComputeUnits::cpuOnly) ||
        raw > rawValue(MLComputeUnits::cpuAndNeuralEngine))
        return std::nullopt;
    return static_cast<MLComputeUnits>(raw);
}

std::string computeUnitsName(MLComputeUnits units) {
    switch (units) {
    case MLComputeUnits::cpuOnly: return "cpuOnly";
    case MLComputeUnits::cpuAndGPU: return "cpuAndGPU";
    case MLComputeUnits::all: return "all";
    case MLComputeUnits::cpuAndNeuralEngine: return "cpuAndNeuralEngine";
    }
    return "unknown";
}

}  // namespace coreml
