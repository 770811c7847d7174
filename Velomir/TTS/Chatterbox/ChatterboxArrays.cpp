#include "Velomir/TTS/Chatterbox/ChatterboxArrays.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Foundation/HalfFloatArrays.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"

namespace velomir {

std::vector<float> readChatterboxFloats(const coreml::MLMultiArray& array) {
    try {
        return readFloats(array);
    } catch (const FloatArrayError& error) {
        throw ChatterboxError::processingFailed(error.what());
    }
}

void requireChatterboxValues(std::span<const float> values, std::size_t count, const std::string& what) {
    try {
        requireValues(values, count, what);
    } catch (const FloatArrayError& error) {
        throw ChatterboxError::processingFailed(error.what());
    }
}

std::shared_ptr<coreml::MLMultiArray> int32Scalar(std::int32_t value) {
    auto array = coreml::MLMultiArray::make({1}, coreml::MLMultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

std::shared_ptr<coreml::MLMultiArray> multiArrayOutput(const coreml::MLFeatureProvider& output,
                                                       const std::string& name) {
    const auto value = output.featureValue(name);
    if (!value) return nullptr;
    return value->multiArrayValue();
}

}  // namespace velomir
