// The greedy token-and-duration loop over one 15 s window (188 frames, encoder width 1024) with
// trivial models, so the figure is the loop's own cost: frame copies, projection copies, joint
// and decoder calls through the model layer, output backings. Reports joint calls (decode
// steps) per second, for an all-blank window and for one that emits a token every other frame.
// Names end in _ToyModels for those trivial models. With QUENDRA_REAL_PARAKEET_SET naming a v3
// set made from the maker's checkpoint, _RealWeights times one joint call and one decoder step
// of that set's own programs, as the decode makes them (microseconds per call), with the compute
// pool at 1, 2 and 8 threads (the argument).
#include "Velomir/ASR/ASRConfig.hpp"
#include "Velomir/ASR/Parakeet/EncoderFrameView.hpp"
#include "Velomir/ASR/Parakeet/TdtDecoderV3.hpp"
#include "Velomir/ASR/Parakeet/TdtModelInference.hpp"
#include "Velomir/ASR/TdtDecoderState.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/ComputePool.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>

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

// The real set's joint and decoder, loaded once.
struct RealPrograms {
    RealPrograms() {
        const std::filesystem::path set = std::getenv("QUENDRA_REAL_PARAKEET_SET");
        joint = MLModel::load(set / "JointDecisionv3.mlmodelc");
        decoder = MLModel::load(set / "Decoder.mlmodelc");
    }
    std::shared_ptr<MLModel> joint, decoder;
};
const RealPrograms& realPrograms() {
    static const RealPrograms programs;
    return programs;
}

// Encoder frames of speech-like magnitude (the joint's product does not depend on their values).
std::shared_ptr<MLMultiArray> drawnFrames() {
    auto frames = MLMultiArray::make({1, 1024, kFrames}, MLMultiArrayDataType::float32);
    std::mt19937 random(7);
    std::normal_distribution<float> value(0, 1);
    for (std::size_t i = 0; i < frames->count(); ++i) frames->data<float>()[i] = value(random);
    return frames;
}

void BM_JointCall_RealWeights(benchmark::State& state) {
    foundation::ComputePool::shared().setConcurrency(std::size_t(state.range(0)));
    const auto& programs = realPrograms();
    velomir::EncoderFrameView frames(drawnFrames(), kFrames, 1024);
    velomir::TdtStepBuffers buffers(1024);
    velomir::TdtModelInference inference;
    std::int64_t frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(inference.runJointDecision(frames, frame, *programs.joint, buffers, false));
        frame = (frame + 1) % kFrames;
    }
}

void BM_DecoderStep_RealWeights(benchmark::State& state) {
    foundation::ComputePool::shared().setConcurrency(std::size_t(state.range(0)));
    const auto& programs = realPrograms();
    velomir::TdtStepBuffers buffers(1024);
    velomir::TdtModelInference inference;
    auto decoderState = velomir::TdtDecoderState::make(2);
    int token = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(inference.runDecoderStep(token, decoderState, *programs.decoder, buffers));
        token = (token + 97) % kBlank;
    }
}

[[maybe_unused]] const bool realRegistered = [] {
    if (!std::getenv("QUENDRA_REAL_PARAKEET_SET")) return false;
    using Body = void (*)(benchmark::State&);
    for (const auto& [name, body] : {std::pair<const char*, Body>{"BM_JointCall_RealWeights", BM_JointCall_RealWeights},
                                     std::pair<const char*, Body>{"BM_DecoderStep_RealWeights", BM_DecoderStep_RealWeights}})
        benchmark::RegisterBenchmark(name, body)->ArgName("threads")->Arg(1)->Arg(2)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace tdt_decode_bench
