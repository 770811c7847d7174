#pragma once
// For tests: G2P encoders and decoders made as functions. A scripted decoder answers step T (T
// ids in) with logits [1, T, V] whose last row favours script[T - 1] (the end id past the script)
// and records what each step was given.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace velomir::testing {

// One step's inputs, each array's values in row-major order, and the arrays themselves.
struct RecordedStep {
    std::map<std::string, std::vector<double>> values;
    std::map<std::string, std::shared_ptr<coreml::MLMultiArray>> arrays;
};

inline std::vector<double> valuesOf(const coreml::MLMultiArray& array) {
    std::vector<double> values(array.count());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = array.value(i);
    return values;
}

inline coreml::MLModelDescription describing(const std::vector<std::string>& inputs,
                                             const std::vector<std::string>& outputs) {
    coreml::MLModelDescription description;
    const auto anyArray = [](const std::string& name) {
        coreml::MLFeatureDescription feature;
        feature.name = name;
        return feature;
    };
    for (const auto& name : inputs) description.inputDescriptionsByName[name] = anyArray(name);
    for (const auto& name : outputs) description.outputDescriptionsByName[name] = anyArray(name);
    return description;
}

inline RecordedStep record(const coreml::MLFeatureProvider& input) {
    RecordedStep step;
    for (const auto& name : input.featureNames()) {
        const auto array = input.featureValue(name)->multiArrayValue();
        step.arrays[name] = array;
        step.values[name] = valuesOf(*array);
    }
    return step;
}

// An encoder recording its inputs and answering `output` as a [1, 4] array.
inline std::shared_ptr<const coreml::MLModel> recordingEncoder(std::vector<std::string> inputs, std::string output,
                                                               std::shared_ptr<std::vector<RecordedStep>> steps) {
    auto function = [steps, output](const coreml::MLFeatureProvider& input, coreml::MLState*) {
        steps->push_back(record(input));
        return std::map<std::string, coreml::MLFeatureValue>{
            {output, coreml::MLFeatureValue(coreml::MLMultiArray::make({1, 4}, coreml::MLMultiArrayDataType::float32))}};
    };
    return coreml::MLModel::make(coreml::makeFunctionBackend(describing(inputs, {output}), function));
}

// A decoder scripted to choose `script` step by step, then `endId`; `endId` < 0 never ends
// (every step past the script chooses the script's last id).
inline std::shared_ptr<const coreml::MLModel> scriptedDecoder(std::vector<std::string> inputs, std::vector<std::int64_t> script,
                                                              std::int64_t endId, std::int64_t vocabularySize,
                                                              std::shared_ptr<std::vector<RecordedStep>> steps) {
    auto function = [=](const coreml::MLFeatureProvider& input, coreml::MLState*) {
        steps->push_back(record(input));
        const auto T = input.featureValue("decoder_input_ids")->multiArrayValue()->shape().at(1);
        const auto index = std::size_t(T - 1);
        const auto chosen = index < script.size() ? script[index] : endId >= 0 ? endId : script.back();
        auto logits = coreml::MLMultiArray::make({1, T, vocabularySize}, coreml::MLMultiArrayDataType::float32);
        for (std::int64_t row = 0; row < T; ++row)  // earlier rows favour the last id: only the last row may count
            logits->setValue(std::size_t(row * vocabularySize + vocabularySize - 1), 5.0);
        logits->setValue(std::size_t((T - 1) * vocabularySize + chosen), 10.0);
        return std::map<std::string, coreml::MLFeatureValue>{{"logits", coreml::MLFeatureValue(logits)}};
    };
    return coreml::MLModel::make(coreml::makeFunctionBackend(describing(inputs, {"logits"}), function));
}

// A model whose every prediction fails, or answers an output of another name.
inline std::shared_ptr<const coreml::MLModel> failingModel(std::vector<std::string> inputs, bool throws) {
    auto function = [throws](const coreml::MLFeatureProvider&, coreml::MLState*) -> std::map<std::string, coreml::MLFeatureValue> {
        if (throws) throw std::runtime_error("the model broke");
        return {{"something_else", coreml::MLFeatureValue(coreml::MLMultiArray::make({1}, coreml::MLMultiArrayDataType::float32))}};
    };
    return coreml::MLModel::make(coreml::makeFunctionBackend(describing(inputs, {}), function));
}

}  // namespace velomir::testing
