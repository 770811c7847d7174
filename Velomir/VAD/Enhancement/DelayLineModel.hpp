/*
 * Builds an in-memory model with mic, ref and in_delay inputs and out_delay and enhanced outputs,
 * so that streaming code can be checked against arithmetic that is easy to predict. Options set
 * the chunk size and can bend the contract: a ref shape that differs, an output left out, an
 * enhanced array of another length, or a hook that runs before a prediction. The description and
 * the prediction function share these options, but a left-out output or an odd length shows only
 * in the results, while the description still declares the normal outputs.
 */
#pragma once
// Test models with the enhancer's contract. The delay-line model returns mic - ref delayed by
// 256 samples, carrying the last 256 samples in its state tensor "delay": a stream that keeps
// its state and compensates the delay gives back exactly mic - ref.
#include "Platform/CoreML/Loading/MLModel.hpp"

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>

namespace velomir::testing {

struct DelayLineOptions {
    std::int64_t samplesPerCall = 256;
    coreml::MLShape refShape;  // the mic's shape when empty
    bool stateOutput = true;
    bool enhancedOutput = true;
    // Must not exceed samplesPerCall + 256, the number of samples on the line that enhanced is
    // copied from.
    std::int64_t enhancedLength = -1;  // samplesPerCall when negative
    std::function<void()> beforeEachCall;
};

// Options changed from their defaults by `change`.
template <std::invocable<DelayLineOptions&> Change> DelayLineOptions delayLine(Change change) {
    DelayLineOptions options;
    change(options);
    return options;
}
inline DelayLineOptions delayLine(std::int64_t samplesPerCall) {
    return delayLine([=](DelayLineOptions& o) { o.samplesPerCall = samplesPerCall; });
}

inline std::shared_ptr<coreml::MLModel> makeDelayLineModel(DelayLineOptions options = {},
                                                           std::shared_ptr<std::atomic<int>> calls = nullptr) {
    using coreml::MLMultiArray;
    const auto f32 = coreml::MLMultiArrayDataType::float32;
    const std::int64_t p = options.samplesPerCall;
    coreml::MLModelDescription description;
    auto add = [](auto& map, coreml::MLFeatureDescription feature) { map[feature.name] = feature; };
    add(description.inputDescriptionsByName, coreml::multiArrayFeature("mic", {1, p}, f32));
    add(description.inputDescriptionsByName,
        coreml::multiArrayFeature("ref", options.refShape.empty() ? coreml::MLShape{1, p} : options.refShape, f32));
    add(description.inputDescriptionsByName, coreml::multiArrayFeature("in_delay", {1, 256}, f32));
    add(description.outputDescriptionsByName, coreml::multiArrayFeature("out_delay", {1, 256}, f32));
    add(description.outputDescriptionsByName, coreml::multiArrayFeature("enhanced", {1, p}, f32));
    auto function = [options, p, calls](const coreml::MLFeatureProvider& input, coreml::MLState*) {
        // A hook that throws ends the call before it is counted.
        if (options.beforeEachCall) options.beforeEachCall();
        if (calls) ++*calls;
        const float* mic = input.featureValue("mic")->multiArrayValue()->data<float>();
        const float* ref = input.featureValue("ref")->multiArrayValue()->data<float>();
        const float* delay = input.featureValue("in_delay")->multiArrayValue()->data<float>();
        // The carried samples go in front of the new differences, so the line holds 256 + p
        // samples. With p = 4096, enhanced[256] is mic[0] - ref[0], and the state keeps
        // differences 3840 to 4095 for the next call.
        std::vector<float> line(delay, delay + 256);
        for (std::int64_t i = 0; i < p; ++i) line.push_back(mic[i] - ref[i]);
        const std::int64_t length = options.enhancedLength < 0 ? p : options.enhancedLength;
        auto enhanced = MLMultiArray::make({1, length}, coreml::MLMultiArrayDataType::float32);
        for (std::int64_t i = 0; i < length; ++i) enhanced->data<float>()[i] = line[i];
        auto state = MLMultiArray::make({1, 256}, coreml::MLMultiArrayDataType::float32);
        std::copy(line.end() - 256, line.end(), state->data<float>());
        std::map<std::string, coreml::MLFeatureValue> out;
        // Leaving the entry out makes the caller meet a missing output at prediction time, after
        // its checks of the description have passed.
        if (options.stateOutput) out["out_delay"] = coreml::MLFeatureValue(state);
        if (options.enhancedOutput) out["enhanced"] = coreml::MLFeatureValue(enhanced);
        return out;
    };
    return coreml::MLModel::make(coreml::makeFunctionBackend(description, function), {}, "delay line");
}

}  // namespace velomir::testing
