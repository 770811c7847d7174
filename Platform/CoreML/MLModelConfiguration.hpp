#pragma once
// How a model is to be loaded and run. The compute units are the caller's wish: they are kept and
// logged, and the CPU runs every model on this platform.
#include <optional>
#include <string>

namespace coreml {

enum class MLComputeUnits : int {
    cpuOnly = 0,
    cpuAndGPU = 1,
    all = 2,
    cpuAndNeuralEngine = 3,
};

inline int rawValue(MLComputeUnits units) { return static_cast<int>(units); }
std::optional<MLComputeUnits> computeUnitsFromRawValue(int rawValue);
std::string computeUnitsName(MLComputeUnits units);

struct MLModelConfiguration {
    MLComputeUnits computeUnits = MLComputeUnits::all;
    bool allowLowPrecisionAccumulationOnGPU = false;
    // The function of a multi-function model to load; absent for the model's main function.
    std::optional<std::string> functionName;
    bool operator==(const MLModelConfiguration&) const = default;
};

}  // namespace coreml
