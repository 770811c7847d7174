/*
 * Wraps the Core ML calls of the synthesizer so that their failures surface as LuxTtsError with a
 * stage name. Inputs are allocated and zeroed, passed by name to a prediction, and the resulting
 * output is copied row by row into a caller's buffer. The functions share no state, so the arrays
 * and the model passed in carry everything from one step to the next.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsModelArrays.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLFeatureValue.hpp"
#include "Velomir/Foundation/MLMultiArrayFill.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"

#include <cstring>
#include <map>

namespace velomir::LuxTtsModelArrays {

std::shared_ptr<coreml::MLMultiArray> makeArray(const coreml::MLShape& shape, coreml::MLMultiArrayDataType dataType) {
    try {
        auto array = coreml::MLMultiArray::make(shape, dataType);
        // The zeroing belongs to the allocation step: an exception from it is reported at the same
        // stage.
        fill(*array, 0);
        return array;
    } catch (const std::exception& error) {
        throw LuxTtsError::inferenceFailed("allocation", error.what());
    }
}

std::shared_ptr<coreml::MLFeatureProvider> predict(const std::string& stage, const coreml::MLModel& model,
                                                   const NamedInputs& inputs) {
    try {
        // The provider takes a map, so the pairs lose their order and a name given twice ends up
        // as one entry.
        const coreml::MLDictionaryFeatureProvider provider(
            std::map<std::string, coreml::MLFeatureValue>(inputs.begin(), inputs.end()));
        return model.prediction(provider);
    } catch (const std::exception& error) {
        throw LuxTtsError::inferenceFailed(stage, error.what());
    }
}

void readRows(const coreml::MLMultiArray& array, std::span<float> buffer, std::size_t rows, std::size_t columns,
              const std::string& stage) {
    const auto& shape = array.shape();
    const auto& strides = array.strides();
    const std::size_t axes = shape.size();
    // The axis count is tested before the strides and shape are indexed, so an array with no axes
    // stops there. The type check matters because the copy below reads the memory as floats.
    const bool readable = array.dataType() == coreml::MLMultiArrayDataType::float32 && axes >= 2 &&
                          strides[axes - 1] == 1 && shape[axes - 1] >= static_cast<std::int64_t>(columns) &&
                          shape[axes - 2] >= static_cast<std::int64_t>(rows);
    if (!readable)
        throw LuxTtsError::inferenceFailed(
            stage, "unexpected output layout: shape " + coreml::shapeText(shape) + " strides " +
                       coreml::shapeText(strides) + " dtype " + std::to_string(coreml::rawValue(array.dataType())) +
                       " for " + std::to_string(rows) + "×" + std::to_string(columns) + " read");
    const auto* values = static_cast<const float*>(array.dataPointer());
    const auto rowStride = static_cast<std::size_t>(strides[axes - 2]);
    // Rows are found by stride but written without gaps. With strides [25600, 100, 1] and 99
    // columns, row 1 is read from element 100 and written at 99.
    for (std::size_t row = 0; row < rows; ++row)
        std::memcpy(buffer.data() + row * columns, values + row * rowStride, columns * sizeof(float));
}

}  // namespace velomir::LuxTtsModelArrays
