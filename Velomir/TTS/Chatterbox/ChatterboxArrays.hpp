#pragma once
// The Chatterbox engines' side of the package's float array conversions: the same readers in
// the engines' error (ChatterboxError::processingFailed), and the small arrays and output
// look-ups every stage needs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace coreml {
class MLFeatureProvider;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

// readFloats, its layout failures as processingFailed.
std::vector<float> readChatterboxFloats(const coreml::MLMultiArray& array);
// requireValues, as processingFailed.
void requireChatterboxValues(std::span<const float> values, std::size_t count, const std::string& what);
// An int32 array of shape [1] holding `value`.
std::shared_ptr<coreml::MLMultiArray> int32Scalar(std::int32_t value);
// The output of that name when it is a multi-array; null otherwise.
std::shared_ptr<coreml::MLMultiArray> multiArrayOutput(const coreml::MLFeatureProvider& output,
                                                       const std::string& name);

}  // namespace velomir
