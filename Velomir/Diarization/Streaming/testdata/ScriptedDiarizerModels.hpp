#pragma once
// For tests: the streaming diarizer's model pair as functions. The segmentation model answers
// every window with the scripted speaker slots of each frame (as one-hot powerset scores); the
// embedding model answers each mask with `embed` of the mask's row 0. Both keep what they read.
#include "Velomir/Diarization/testdata/FunctionModels.hpp"
#include "Velomir/Diarization/Streaming/DiarizerModels.hpp"

#include <array>
#include <functional>
#include <vector>

namespace velomir::testmodels {

struct ScriptedDiarizer {
    static constexpr std::int64_t frames = 589, window = 160000, embeddingSize = 256;

    std::vector<std::array<bool, 3>> slots = std::vector<std::array<bool, 3>>(frames);
    // Default: a one-hot vector of norm 5 on the axis of the first weighted frame (mod 256).
    std::function<std::vector<float>(const std::vector<float>& mask)> embed = [](const std::vector<float>& mask) {
        std::vector<float> embedding(embeddingSize, 0.0f);
        const auto first = std::find_if(mask.begin(), mask.end(), [](float w) { return w != 0; });
        embedding[static_cast<std::size_t>(first - mask.begin()) % embeddingSize] = 5;
        return embedding;
    };
    std::vector<std::vector<float>> audioSeen;     // "audio" of each segmentation call
    std::vector<std::vector<float>> waveformsSeen;  // "waveform" of each embedding call, 3 rows
    std::vector<std::vector<float>> masksSeen;      // "mask" row 0 of each embedding call

    // Slot `slot` speaks in frames [from, to).
    void speak(std::size_t slot, std::size_t from, std::size_t to) {
        for (std::size_t f = from; f < to; ++f) slots[f][slot] = true;
    }

    std::shared_ptr<const coreml::MLModel> segmentationModel() {
        coreml::MLModelDescription description;
        description.inputDescriptionsByName["audio"] =
            coreml::multiArrayFeature("audio", {1, 1, window}, coreml::MLMultiArrayDataType::float32);
        description.outputDescriptionsByName["segments"] =
            coreml::multiArrayFeature("segments", {1, frames, 7}, coreml::MLMultiArrayDataType::float32);
        return model(description, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
            audioSeen.push_back(values(*input(in, "audio")));
            auto scores = floats({1, frames, 7});
            for (std::int64_t f = 0; f < frames; ++f)
                scores->setValue(static_cast<std::size_t>(f * 7 + powersetClass(slots[f])), 1.0);
            return std::map<std::string, coreml::MLFeatureValue>{{"segments", coreml::MLFeatureValue(scores)}};
        });
    }

    std::shared_ptr<const coreml::MLModel> embeddingModel() {
        coreml::MLModelDescription description;
        description.inputDescriptionsByName["waveform"] =
            coreml::multiArrayFeature("waveform", {3, window}, coreml::MLMultiArrayDataType::float32);
        description.inputDescriptionsByName["mask"] =
            coreml::multiArrayFeature("mask", {3, frames}, coreml::MLMultiArrayDataType::float32);
        description.outputDescriptionsByName["embedding"] =
            coreml::multiArrayFeature("embedding", {3, embeddingSize}, coreml::MLMultiArrayDataType::float32);
        return model(description, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
            waveformsSeen.push_back(values(*input(in, "waveform")));
            auto mask = values(*input(in, "mask"));
            mask.resize(static_cast<std::size_t>(frames));
            masksSeen.push_back(mask);
            auto output = floats({3, embeddingSize});
            const auto embedding = embed(mask);
            for (std::size_t i = 0; i < embedding.size(); ++i) output->setValue(i, embedding[i]);
            return std::map<std::string, coreml::MLFeatureValue>{{"embedding", coreml::MLFeatureValue(output)}};
        });
    }

    DiarizerModels models() { return {segmentationModel(), embeddingModel(), 0.25}; }

    static std::vector<float> values(const coreml::MLMultiArray& array) {
        std::vector<float> out(array.count());
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(array.value(i));
        return out;
    }
    static int powersetClass(const std::array<bool, 3>& on) {
        const int count = on[0] + on[1] + on[2];
        if (count == 0) return 0;
        if (count == 1) return on[0] ? 1 : on[1] ? 2 : 3;
        return on[2] ? (on[0] ? 5 : 6) : 4;
    }
};

}  // namespace velomir::testmodels
