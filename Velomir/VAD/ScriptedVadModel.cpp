/*
 * Builds an in-memory model whose predictions are computed by a C++ function instead of a network.
 * It first describes the input and output arrays, then wraps a closure that scores the audio and
 * derives both new states from its inputs, and hands the two to a function backend. The closure
 * keeps no counters of its own, so a stream advances only when the caller feeds the returned
 * states back in.
 */
#include "Velomir/VAD/ScriptedVadModel.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/VAD/VadConstants.hpp"

namespace velomir {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

std::shared_ptr<coreml::MLModel> makeScriptedVadModel(ChunkScore score) {
    // Calling an empty std::function would throw, so it is replaced before the closure copies it.
    // Reading front() is valid because the closure passes a span of 4096 samples.
    if (!score) score = [](std::span<const float> chunk) { return chunk.front(); };
    const auto f32 = MLMultiArrayDataType::float32;
    const std::int64_t width = VadConstants::stateWidth;
    coreml::MLModelDescription description;
    for (auto feature : {coreml::multiArrayFeature("audio_input", {1, VadConstants::modelInputLength}, f32),
                         coreml::multiArrayFeature("hidden_state", {1, width}, f32),
                         coreml::multiArrayFeature("cell_state", {1, width}, f32)})
        description.inputDescriptionsByName[feature.name] = feature;
    for (auto feature : {coreml::multiArrayFeature("vad_output", {1, 1}, f32),
                         coreml::multiArrayFeature("new_hidden_state", {1, width}, f32),
                         coreml::multiArrayFeature("new_cell_state", {1, width}, f32)})
        description.outputDescriptionsByName[feature.name] = feature;

    // Captures score by value, so the model stays usable after this function returns.
    auto function = [score](const coreml::MLFeatureProvider& input, coreml::MLState*) {
        const auto audio = input.featureValue("audio_input")->multiArrayValue();
        const auto hidden = input.featureValue("hidden_state")->multiArrayValue();
        const float* samples = audio->data<float>();
        auto probability = MLMultiArray::make({1, 1}, MLMultiArrayDataType::float32);
        // Skips the 64 context samples, so the score sees elements 64 to 4159 of the 4160 in
        // audio_input.
        probability->data<float>()[0] = score(std::span<const float>(
            samples + VadConstants::contextSize, static_cast<std::size_t>(VadConstants::chunkSize)));
        auto newHidden = MLMultiArray::make({1, VadConstants::stateWidth}, MLMultiArrayDataType::float32);
        auto newCell = MLMultiArray::make({1, VadConstants::stateWidth}, MLMultiArrayDataType::float32);
        // Adds one to each element: starting from zeros, the third chained call returns 3
        // throughout.
        for (std::int64_t i = 0; i < VadConstants::stateWidth; ++i)
            newHidden->data<float>()[i] = hidden->data<float>()[i] + 1.0f;
        // Fills the first 64 of the 128 elements with the context; the incoming cell_state is not
        // read.
        for (std::int64_t i = 0; i < VadConstants::contextSize; ++i)
            newCell->data<float>()[i] = samples[i];
        return std::map<std::string, coreml::MLFeatureValue>{
            {"vad_output", coreml::MLFeatureValue(probability)},
            {"new_hidden_state", coreml::MLFeatureValue(newHidden)},
            {"new_cell_state", coreml::MLFeatureValue(newCell)}};
    };
    return coreml::MLModel::make(coreml::makeFunctionBackend(description, function), {},
                                 "scripted voice-activity model");
}

}  // namespace velomir
