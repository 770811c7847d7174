/*
 * Makes Core ML arrays that carry one number and fetches arrays by name from a set of outputs,
 * where multiArrayOutput reports absence as null and requiredArray turns that null into an error.
 */
#include "Velomir/Foundation/FeatureArrays.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Velomir/Errors/ASRError.hpp"

namespace velomir {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

std::shared_ptr<MLMultiArray> int32Scalar(std::int32_t value, coreml::MLShape shape) {
    auto array = MLMultiArray::make(std::move(shape), MLMultiArrayDataType::int32);
    // Only the first element is written, so the shape must hold at least one.
    array->data<std::int32_t>()[0] = value;
    return array;
}

std::shared_ptr<MLMultiArray> float32Scalar(float value, coreml::MLShape shape) {
    auto array = MLMultiArray::make(std::move(shape), MLMultiArrayDataType::float32);
    array->data<float>()[0] = value;
    return array;
}

std::shared_ptr<MLMultiArray> multiArrayOutput(const coreml::MLFeatureProvider& outputs, const std::string& name) {
    const auto value = outputs.featureValue(name);
    return value ? value->multiArrayValue() : nullptr;
}

std::shared_ptr<MLMultiArray> requiredArray(const coreml::MLFeatureProvider& outputs, const std::string& name,
                                            const std::string& missing) {
    auto array = multiArrayOutput(outputs, name);
    // Null covers both a name without a value and a value without an array.
    if (!array) throw ASRError::processingFailed(missing);
    return array;
}

}  // namespace velomir
