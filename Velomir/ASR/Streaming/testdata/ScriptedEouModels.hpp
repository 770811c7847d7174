#pragma once
// The end-of-utterance recognizer's models made in code, for tests. The encoder marks every
// frame of its output with the chunk (the how-manieth call it answers, from 0) in channel 0 and
// the frame in channel 1, and records what it was given; the joint answers script(chunk, frame,
// step) (step: the how-manieth joint call on that frame) and records what it saw; the prediction
// network puts the fed token in channel 0 of its last position.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/ASR/Streaming/RnntDecoder.hpp"
#include "Velomir/ASR/Streaming/StreamingEouModels.hpp"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velomir::testing {

inline constexpr int kBlank = RnntDecoder::blankId, kEou = RnntDecoder::eouId;

struct ScriptedEouModels {
    std::function<int(int chunk, int frame, int step)> script = [](int, int, int) { return RnntDecoder::blankId; };
    int encoderFrames = 2;     // T of "encoded_output"
    int decoderPositions = 1;  // U of the prediction output
    int failingEncoderCalls = 0;  // the next calls that throw
    bool omitEncodedOutput = false;
    int omitTokenIdFromFrame = 1 << 30;  // the joint answers without "token_id" from this frame on

    int encoderCalls = 0;  // answered calls
    std::vector<std::vector<float>> audioSignals;  // "audio_signal" of each answered call
    std::vector<int> audioLengths;
    std::vector<int> cacheLengths;  // "cache_last_channel_len" given to each call
    std::vector<int> fedTokens;
    std::vector<float> decoderSteps;  // channel 0 of each "decoder_step" the joint saw
    std::vector<coreml::MLShape> decoderStepShapes;
    int fusedCalls = 0;
    std::map<std::pair<int, int>, int> stepsOnFrame;

    std::shared_ptr<coreml::MLModel> encoder, decoder, joint, fused;

    int decide(const coreml::MLMultiArray& frame) {
        const int chunk = int(frame.value(0)), index = int(frame.value(1));
        return script(chunk, index, stepsOnFrame[{chunk, index}]++);
    }
};

// A stand-in for the encoder's output [1, 4, T] of chunk `chunk`, as the scripted encoder writes it.
inline std::shared_ptr<coreml::MLMultiArray> markedEncoderOutput(int frames, int chunk = 0) {
    auto array = coreml::MLMultiArray::make({1, 4, frames}, coreml::MLMultiArrayDataType::float32);
    for (int t = 0; t < frames; ++t) {
        array->data<float>()[t] = float(chunk);
        array->data<float>()[frames + t] = float(t);
    }
    return array;
}

// The prediction network's new states: h counts the steps, c holds the token fed last.
inline std::map<std::string, coreml::MLFeatureValue> advancedStates(const coreml::MLFeatureProvider& input, int fed) {
    using namespace coreml;
    const auto& h = *input.featureValue("h_in")->multiArrayValue();
    auto hOut = MLMultiArray::make(h.shape(), MLMultiArrayDataType::float32);
    auto cOut = MLMultiArray::make(h.shape(), MLMultiArrayDataType::float32);
    for (std::size_t i = 0; i < h.count(); ++i) {
        hOut->setValue(i, h.value(i) + 1);
        cOut->setValue(i, fed);
    }
    return {{"h_out", MLFeatureValue(hOut)}, {"c_out", MLFeatureValue(cOut)}};
}

inline std::shared_ptr<ScriptedEouModels> makeScriptedEouModels() {
    using namespace coreml;
    auto models = std::make_shared<ScriptedEouModels>();
    std::weak_ptr<ScriptedEouModels> weak = models;
    const auto f32 = MLMultiArrayDataType::float32, i32 = MLMultiArrayDataType::int32;
    auto scalar = [](MLMultiArrayDataType type, double value) {
        auto array = MLMultiArray::make({1, 1, 1}, type);
        array->setValue(0, value);
        return MLFeatureValue(array);
    };

    MLModelDescription encoder;
    for (const auto& feature : {multiArrayFeature("audio_signal", {1, 128, 17}, f32),
                                multiArrayFeature("audio_length", {1}, i32),
                                multiArrayFeature("pre_cache", {1, 128, 16}, f32),
                                multiArrayFeature("cache_last_channel", {17, 1, 70, 512}, f32),
                                multiArrayFeature("cache_last_time", {17, 1, 512, 8}, f32),
                                multiArrayFeature("cache_last_channel_len", {1}, i32)})
        encoder.inputDescriptionsByName[feature.name] = feature;
    for (auto& [name, feature] : encoder.inputDescriptionsByName)
        if (name == "audio_signal" || name == "pre_cache")
            feature.multiArrayConstraint->shapeConstraint =
                MLMultiArrayShapeConstraint::ranges({{1, 1}, {128, 128}, {1, 200}});
    // No outputs declared, so a test can leave any of them out.
    auto encode = [weak](const MLFeatureProvider& input, MLState*) {
        auto shared = weak.lock();
        if (!shared) throw std::runtime_error("scripted models gone");
        if (shared->failingEncoderCalls > 0) {
            --shared->failingEncoderCalls;
            throw std::runtime_error("scripted encoder failure");
        }
        const auto& signal = *input.featureValue("audio_signal")->multiArrayValue();
        shared->audioSignals.emplace_back(signal.data<float>(), signal.data<float>() + signal.count());
        shared->audioLengths.push_back(int(input.featureValue("audio_length")->multiArrayValue()->value(0)));
        const int length = int(input.featureValue("cache_last_channel_len")->multiArrayValue()->value(0));
        shared->cacheLengths.push_back(length);
        std::map<std::string, MLFeatureValue> out;
        auto newLength = MLMultiArray::make({1}, MLMultiArrayDataType::int32);
        newLength->setValue(0, length + 1);
        out["new_cache_last_channel_len"] = MLFeatureValue(newLength);
        if (!shared->omitEncodedOutput) {
            // A whole number of frames past the interface's T, so validFrames is what limits the decode.
            auto encoded = markedEncoderOutput(shared->encoderFrames + 1, shared->encoderCalls);
            out["encoded_output"] = MLFeatureValue(encoded);
        }
        ++shared->encoderCalls;
        return out;
    };
    models->encoder = MLModel::make(makeFunctionBackend(encoder, encode), {}, "scripted streaming encoder");

    MLModelDescription decoder;
    decoder.inputDescriptionsByName = {{"targets", multiArrayFeature("targets", {1, 1}, i32)},
                                       {"target_length", multiArrayFeature("target_length", {1}, i32)},
                                       {"h_in", multiArrayFeature("h_in", {1, 1, 640}, f32)},
                                       {"c_in", multiArrayFeature("c_in", {1, 1, 640}, f32)}};
    auto predict = [weak](const MLFeatureProvider& input, MLState*) {
        auto shared = weak.lock();
        const int token = int(input.featureValue("targets")->multiArrayValue()->value(0));
        shared->fedTokens.push_back(token);
        const std::int64_t positions = shared->decoderPositions;
        auto projection = MLMultiArray::make({1, 640, positions}, MLMultiArrayDataType::float32);
        for (std::int64_t i = 0; i < 640 * positions; ++i) projection->data<float>()[i] = -1;
        projection->data<float>()[positions - 1] = float(token);
        auto out = advancedStates(input, token);
        out["decoder"] = MLFeatureValue(projection);
        return out;
    };
    models->decoder = MLModel::make(makeFunctionBackend(decoder, predict), {}, "scripted decoder");

    MLModelDescription joint;
    joint.inputDescriptionsByName = {{"encoder_step", multiArrayFeature("encoder_step", {1, 4, 1}, f32)},
                                     {"decoder_step", multiArrayFeature("decoder_step", {1, 640, 1}, f32)}};
    auto decide = [weak, scalar](const MLFeatureProvider& input, MLState*) {
        auto shared = weak.lock();
        const auto& step = *input.featureValue("decoder_step")->multiArrayValue();
        shared->decoderSteps.push_back(float(step.value(0)));
        shared->decoderStepShapes.push_back(step.shape());
        const auto& frame = *input.featureValue("encoder_step")->multiArrayValue();
        const int token = shared->decide(frame);
        std::map<std::string, MLFeatureValue> out;
        if (int(frame.value(1)) < shared->omitTokenIdFromFrame) out["token_id"] = scalar(MLMultiArrayDataType::int32, token);
        return out;
    };
    models->joint = MLModel::make(makeFunctionBackend(joint, decide), {}, "scripted joint");

    MLModelDescription fused;
    fused.inputDescriptionsByName = {{"targets", multiArrayFeature("targets", {1, 1}, i32)},
                                     {"h_in", multiArrayFeature("h_in", {1, 1, 640}, f32)},
                                     {"c_in", multiArrayFeature("c_in", {1, 1, 640}, f32)},
                                     {"encoder_step", multiArrayFeature("encoder_step", {1, 4, 1}, f32)}};
    auto fusedStep = [weak, scalar](const MLFeatureProvider& input, MLState*) {
        auto shared = weak.lock();
        ++shared->fusedCalls;
        const int fed = int(input.featureValue("targets")->multiArrayValue()->value(0));
        shared->fedTokens.push_back(fed);
        const int token = shared->decide(*input.featureValue("encoder_step")->multiArrayValue());
        auto out = advancedStates(input, fed);
        out["token_id"] = scalar(MLMultiArrayDataType::int32, token);
        return out;
    };
    models->fused = MLModel::make(makeFunctionBackend(fused, fusedStep), {}, "scripted fused decoder");
    return models;
}

}  // namespace velomir::testing
