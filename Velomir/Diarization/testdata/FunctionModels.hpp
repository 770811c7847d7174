/*
 * Turns a description and a plain function into a Core ML model, so tests can script a model's
 * answers; inside such a function, the array helpers fetch inputs by name and make float outputs.
 */
#pragma once
// Small helpers for tests that script diarizer models as functions.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <memory>
#include <string>

namespace velomir::testmodels {

inline std::shared_ptr<coreml::MLMultiArray> floats(coreml::MLShape shape) {
    return coreml::MLMultiArray::make(std::move(shape), coreml::MLMultiArrayDataType::float32);
}

inline std::shared_ptr<const coreml::MLModel> model(coreml::MLModelDescription description,
                                                    coreml::MLModelFunction function) {
    // The model keeps the function, so whatever it captures by reference must outlive the model.
    return coreml::MLModel::make(coreml::makeFunctionBackend(std::move(description), std::move(function)));
}

// A multi-array feature of any shape.
inline coreml::MLFeatureDescription anyArray(const std::string& name) {
    // Only the name is set; everything else keeps its default.
    coreml::MLFeatureDescription feature;
    feature.name = name;
    return feature;
}

inline std::shared_ptr<coreml::MLMultiArray> input(const coreml::MLFeatureProvider& provider,
                                                   const std::string& name) {
    // The named feature must be present, as the lookup is dereferenced unchecked.
    return provider.featureValue(name)->multiArrayValue();
}

}  // namespace velomir::testmodels
