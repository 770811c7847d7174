/*
 * Wraps two lambdas as CoreML models that share one ScriptedModels record. A test queues answers
 * in script, runs the code under test with the decoder and joint, then reads the recorded lists. A
 * token fed to the prediction network comes back in element 0 of its projection, which is how the
 * joint can tell what was fed last. The test must hold the returned pointer while it uses the
 * joint, because the lambdas do not keep the record alive.
 */
#pragma once
// Prediction and joint networks made in code for decoder tests. The joint answers from a
// script, one entry per call, and records which encoder frame and which fed token it saw; the
// prediction network records every token fed to it. Encoder outputs hold, in element 0 of each
// frame, a marker the test chooses (so the frame a joint call read is known).
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velomir::testing {

// The defaults describe token 0 with probability 1 in duration bin 0, so a test sets only what
// matters to it. The bin is passed on as it is, without conversion to a number of frames.
struct JointAnswer {
    int token = 0;
    float probability = 1;
    int durationBin = 0;
    // An unset optional leaves its output out of the answer altogether, which differs from setting
    // an empty list.
    std::optional<std::vector<int>> topKIds = std::nullopt;
    std::optional<std::vector<float>> topKLogits = std::nullopt;
};

struct ScriptedModels {
    // Answers are taken from the front, one per joint call, so the queue must cover every call the
    // decoding makes.
    std::deque<JointAnswer> script;
    std::vector<int> fedTokens;     // tokens the prediction network was fed, in order
    std::vector<float> jointFrames;  // the frame marker each joint call read
    std::vector<float> jointLabels;  // the projection's first element (the token fed last)
    std::shared_ptr<coreml::MLModel> decoder;
    std::shared_ptr<coreml::MLModel> joint;
};

// The hidden size shapes the joint's encoder_step input and should match the one given to
// encoderOutput; both default to 4.
inline std::shared_ptr<ScriptedModels> makeScriptedModels(int layers = 2, int hidden = 4) {
    using namespace coreml;
    auto models = std::make_shared<ScriptedModels>();
    // The record owns the models and the models hold the lambdas, so a strong pointer captured
    // there would form a cycle and nothing would be freed.
    std::weak_ptr<ScriptedModels> weak = models;
    const auto f32 = MLMultiArrayDataType::float32, i32 = MLMultiArrayDataType::int32;

    MLModelDescription decoder;
    decoder.inputDescriptionsByName = {{"targets", multiArrayFeature("targets", {1, 1}, i32)},
                                       {"target_length", multiArrayFeature("target_length", {1}, i32)},
                                       {"h_in", multiArrayFeature("h_in", {layers, 1, 640}, f32)},
                                       {"c_in", multiArrayFeature("c_in", {layers, 1, 640}, f32)}};
    decoder.outputDescriptionsByName = {{"decoder", multiArrayFeature("decoder", {1, 640, 1}, f32)},
                                        {"h_out", multiArrayFeature("h_out", {layers, 1, 640}, f32)},
                                        {"c_out", multiArrayFeature("c_out", {layers, 1, 640}, f32)}};
    // The projection carries the fed token; h counts steps, c keeps the last token.
    auto step = [weak](const MLFeatureProvider& input, MLState*) {
        const int token = static_cast<int>(input.featureValue("targets")->multiArrayValue()->value(0));
        // Without the record the step still computes its outputs; only the recording is skipped.
        if (auto shared = weak.lock()) shared->fedTokens.push_back(token);
        const auto& h = *input.featureValue("h_in")->multiArrayValue();
        auto projection = MLMultiArray::make({1, 640, 1}, MLMultiArrayDataType::float32);
        projection->setValue(0, token);
        auto hOut = MLMultiArray::make(h.shape(), MLMultiArrayDataType::float32);
        auto cOut = MLMultiArray::make(h.shape(), MLMultiArrayDataType::float32);
        // From a state of zeros, feeding 5 and then 7 with the state passed back leaves 2 in each
        // element of h and 7 in each element of c. A test can thus tell from the state how many
        // steps it went through and which token came last.
        for (std::size_t i = 0; i < h.count(); ++i) {
            hOut->setValue(i, h.value(i) + 1);
            cOut->setValue(i, token);
        }
        return std::map<std::string, MLFeatureValue>{{"decoder", MLFeatureValue(projection)},
                                                     {"h_out", MLFeatureValue(hOut)},
                                                     {"c_out", MLFeatureValue(cOut)}};
    };
    models->decoder = MLModel::make(makeFunctionBackend(decoder, step), {}, "scripted decoder");

    MLModelDescription joint;
    joint.inputDescriptionsByName = {
        {"encoder_step", multiArrayFeature("encoder_step", {1, hidden, 1}, f32)},
        {"decoder_step", multiArrayFeature("decoder_step", {1, 640, 1}, f32)}};
    // The top-k outputs are not declared here; they appear only in the answers that set them.
    joint.outputDescriptionsByName = {
        {"token_id", multiArrayFeature("token_id", {1, 1, 1}, i32)},
        {"token_prob", multiArrayFeature("token_prob", {1, 1, 1}, f32)},
        {"duration", multiArrayFeature("duration", {1, 1, 1}, i32)}};
    auto decide = [weak](const MLFeatureProvider& input, MLState*) {
        auto shared = weak.lock();
        // This comes before any recording, so a call that throws leaves both lists as they were.
        // Running out of answers ends the decoding with an error instead of repeating the last
        // one.
        if (!shared || shared->script.empty()) throw std::runtime_error("joint script exhausted");
        // Each answered call adds one entry to both lists, so the same index in jointFrames and
        // jointLabels means the same call.
        shared->jointFrames.push_back(
            static_cast<float>(input.featureValue("encoder_step")->multiArrayValue()->value(0)));
        shared->jointLabels.push_back(
            static_cast<float>(input.featureValue("decoder_step")->multiArrayValue()->value(0)));
        // Copied, because pop_front destroys the element that front refers to.
        JointAnswer answer = shared->script.front();
        shared->script.pop_front();
        auto scalar = [](MLMultiArrayDataType type, double value) {
            auto array = MLMultiArray::make({1, 1, 1}, type);
            array->setValue(0, value);
            return MLFeatureValue(array);
        };
        std::map<std::string, MLFeatureValue> out = {
            {"token_id", scalar(MLMultiArrayDataType::int32, answer.token)},
            {"token_prob", MLFeatureValue(MLMultiArray::make({1, 1, 1}, MLMultiArrayDataType::float32))},
            {"duration", scalar(MLMultiArrayDataType::int32, answer.durationBin)}};
        out["token_prob"].multiArrayValue()->data<float>()[0] = answer.probability;  // NaN kept
        if (answer.topKIds) {
            auto ids = MLMultiArray::make({static_cast<std::int64_t>(answer.topKIds->size())},
                                          MLMultiArrayDataType::int32);
            for (std::size_t i = 0; i < answer.topKIds->size(); ++i) ids->setValue(i, (*answer.topKIds)[i]);
            out["top_k_ids"] = MLFeatureValue(ids);
        }
        if (answer.topKLogits) {
            auto logits = MLMultiArray::make({static_cast<std::int64_t>(answer.topKLogits->size())},
                                             MLMultiArrayDataType::float32);
            // Written straight into the float storage, as the probability is, without passing
            // through setValue.
            for (std::size_t i = 0; i < answer.topKLogits->size(); ++i)
                logits->data<float>()[i] = (*answer.topKLogits)[i];
            out["top_k_logits"] = MLFeatureValue(logits);
        }
        return out;
    };
    models->joint = MLModel::make(makeFunctionBackend(joint, decide), {}, "scripted joint");
    return models;
}

// An encoder output [1, hidden, frames] whose frame t holds markers[t] in element 0.
inline std::shared_ptr<coreml::MLMultiArray> encoderOutput(const std::vector<float>& markers,
                                                           int hidden = 4) {
    auto array = coreml::MLMultiArray::make(
        {1, hidden, static_cast<std::int64_t>(markers.size())}, coreml::MLMultiArrayDataType::float32);
    // Frames are the last dimension, so in a contiguous array the first markers.size() floats are
    // element 0 of the successive frames. With 3 frames and hidden 4, indexes 0 to 2 hold the
    // markers and element 1 starts at index 3.
    for (std::size_t t = 0; t < markers.size(); ++t) array->data<float>()[t] = markers[t];
    return array;
}

// Frames marked 0, 1, 2, ... plus `base`.
inline std::shared_ptr<coreml::MLMultiArray> countingEncoderOutput(int frames, float base = 0,
                                                                   int hidden = 4) {
    std::vector<float> markers(static_cast<std::size_t>(frames));
    // With 3 frames and a base of 10 the markers are 10, 11 and 12; different bases keep the
    // frames of several outputs apart in jointFrames.
    for (int t = 0; t < frames; ++t) markers[static_cast<std::size_t>(t)] = base + static_cast<float>(t);
    return encoderOutput(markers, hidden);
}

}  // namespace velomir::testing
