// The greedy token-and-duration loop over one 15 s window (188 frames, encoder width 1024) with
// trivial models, so the figure is the loop's own cost: frame copies, projection copies, joint
// and decoder calls through the model layer, output backings. Reports joint calls (decode
// steps) per second, for an all-blank window and for one that emits a token every other frame.
// Names end in _ToyModels for those trivial models.
#include "Velomir/ASR/ASRConfig.hpp"
#include "Velomir/ASR/Parakeet/TdtDecoderV3.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <benchmark/benchmark.h>

#include <atomic>

namespace tdt_decode_bench {

using namespace coreml;

constexpr int kFrames = 188;
constexpr int kBlank = 8192;

std::shared_ptr<MLModel> trivialDecoder() {
    const auto f32 = MLMultiArrayDataType::float32, i32 = MLMultiArrayDataType::int32;
    MLModelDescription description;
    description.inputDescriptionsByName = {{"targets", multiArrayFeature("targets", {1, 1}, i32)},
                                           {"target_length", multiArrayFeature("target_length", {1}, i32)},
                                           {"h_in", multiArrayFeature("h_in", {2, 1, 640}, f32)},
                                           {"c_in", multiArrayFeature("c_in", {2, 1, 640}, f32)}};
    description.outputDescriptionsByName = {{"decoder", multiArrayFeature("decoder", {1, 640, 1}, f32)},
                                            {"h_out", multiArrayFeature("h_out", {2, 1, 640}, f32)},
                                            {"c_out", multiArrayFeature("c_out", {2, 1, 640}, f32)}};
    auto step = [](const MLFeatureProvider& input, MLState*) {
        return std::map<std::string, MLFeatureValue>{
            {"decoder", MLFeatureValue(MLMultiArray::make({1, 640, 1}, MLMultiArrayDataType::float32))},
            {"h_out", *input.featureValue("h_in")},
            {"c_out", *input.featureValue("c_in")}};
    };
    return MLModel::make(makeFunctionBackend(description, step));
}

// Blank every call, or a token with duration 2 on every other call.
std::shared_ptr<MLModel> trivialJoint(bool emitting, std::shared_ptr<std::atomic<long>> calls) {
    const auto f32 = MLMultiArrayDataType::float32, i32 = MLMultiArrayDataType::int32;
    MLModelDescription description;
    description.inputDescriptionsByName = {
        {"encoder_step", multiArrayFeature("encoder_step", {1, 1024, 1}, f32)},
        {"decoder_step", multiArrayFeature("decoder_step", {1, 640, 1}, f32)}};
    description.outputDescriptionsByName = {{"token_id", multiArrayFeature("token_id", {1, 1, 1}, i32)},
                                            {"token_prob", multiArrayFeature("token_prob", {1, 1, 1}, f32)},
                                            {"duration", multiArrayFeature("duration", {1, 1, 1}, i32)}};
    auto decide = [emitting, calls](const MLFeatureProvider&, MLState*) {
        const long call = (*calls)++;
        auto scalar = [](MLMultiArrayDataType type, double value) {
            auto array = MLMultiArray::make({1, 1, 1}, type);
            array->setValue(0, value);
            return MLFeatureValue(array);
        };
        const bool token = emitting && call % 2 == 0;
        return std::map<std::string, MLFeatureValue>{
            {"token_id", scalar(MLMultiArrayDataType::int32, token ? 5 : kBlank)},
            {"token_prob", scalar(MLMultiArrayDataType::float32, 0.9)},
            {"duration", scalar(MLMultiArrayDataType::int32, token ? 2 : 1)}};
    };
    return MLModel::make(makeFunctionBackend(description, decide));
}

void decodeWindow(benchmark::State& state, bool emitting) {
    auto calls = std::make_shared<std::atomic<long>>(0);
    auto decoder = trivialDecoder();
    auto joint = trivialJoint(emitting, calls);
    auto encoderOutput = MLMultiArray::make({1, 1024, kFrames}, MLMultiArrayDataType::float32);
    velomir::ASRConfig config = velomir::ASRConfig::defaultConfig();
    config.tdtConfig.maxTokensPerChunk = kFrames;
    velomir::TdtDecoderV3 tdt(config);
    long tokens = 0;
    for (auto _ : state) {
        velomir::TdtDecoderState decoderState(2);
        auto hypothesis = tdt.decode(encoderOutput, kFrames, kFrames, *decoder, *joint,
                                     decoderState, {.startFrame = 0});
        tokens += static_cast<long>(hypothesis.ySequence.size());
    }
    state.counters["decode_steps_per_second"] =
        benchmark::Counter(double(calls->load()), benchmark::Counter::kIsRate);
    state.counters["tokens_per_window"] = double(tokens) / double(state.iterations());
}

void BM_TdtDecodeBlankWindow_ToyModels(benchmark::State& state) { decodeWindow(state, false); }
void BM_TdtDecodeEmittingWindow_ToyModels(benchmark::State& state) { decodeWindow(state, true); }

BENCHMARK(BM_TdtDecodeBlankWindow_ToyModels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TdtDecodeEmittingWindow_ToyModels)->Unit(benchmark::kMicrosecond);

}  // namespace tdt_decode_bench
