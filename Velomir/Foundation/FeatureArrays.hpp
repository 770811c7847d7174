#pragma once
// The small arrays around every model call: one-value inputs (a length, a position, a step) and
// the look-up of an output that should be a multi-array.
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace coreml {
class MLFeatureProvider;
}

namespace velomir {

// An int32 array of `shape` (one element: [1] or [1, 1]) holding `value`.
std::shared_ptr<coreml::MLMultiArray> int32Scalar(std::int32_t value, coreml::MLShape shape = {1});
// A float32 array of `shape` (one element) holding `value`.
std::shared_ptr<coreml::MLMultiArray> float32Scalar(float value, coreml::MLShape shape = {1});

// The output of that name when the model gave it as a multi-array; null otherwise.
std::shared_ptr<coreml::MLMultiArray> multiArrayOutput(const coreml::MLFeatureProvider& outputs,
                                                       const std::string& name);
// The same output, required: ASRError::processingFailed(missing) when it is absent or holds
// something else.
std::shared_ptr<coreml::MLMultiArray> requiredArray(const coreml::MLFeatureProvider& outputs, const std::string& name,
                                                    const std::string& missing);

}  // namespace velomir
