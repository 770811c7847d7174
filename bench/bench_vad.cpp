// Voice-activity chunks per second: 4096-sample chunks through the detector's per-chunk step
// and through the streaming events, with a small scripted model made in code (its score is the
// chunk's mean energy), so the figure is the manager's own overhead plus a light model (names
// ending in _ToyModel). Then the interpreter at a real detector's size (_RealSize): its Fourier
// front alone (one input channel: 258 kernels of 256 taps at a hop of 128 over the 4160 samples of
// a chunk with its context, the convolution a real 256 ms call spends most of its time in), and
// a whole generated detector network of that front (129 bins, conv encoder of 128 channels, lstm
// of 128) through the manager, each on one thread and on all cores.
#include "Velomir/VAD/ScriptedVadModel.hpp"
#include "Velomir/VAD/VadManager.hpp"

#include "bench/RecognizerLayer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "tools/mlbundle/NetworkBundles.hpp"
#include "tools/mlbundle/NetworkWriter.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t kChunkWithContext = 4160;

// Writes a bundle with `write` and loads it; the files go with the folder (the loaded model
// keeps what it needs).
template <typename Write>
std::shared_ptr<coreml::MLModel> generatedModel(Write write) {
    const bench::ScratchFolder folder("bench-vad");
    mlbundle::BundleBuilder builder("main", "ios17");
    write(builder);
    builder.write(folder.path() / "Model.mlmodelc");
    return coreml::MLModel::load(folder.path() / "Model.mlmodelc");
}

mlbundle::VoiceDetectorNetwork realSizeDetector() {
    return {.samples = kChunkWithContext, .window = 256, .hop = 128, .bins = 129, .channels = 128, .hidden = 128};
}

std::shared_ptr<coreml::MLModel> energyModel() {
    return velomir::makeScriptedVadModel([](std::span<const float> chunk) {
        double energy = 0;
        for (float sample : chunk) energy += double(sample) * sample;
        return float(std::min(1.0, 20 * energy / double(chunk.size())));
    });
}

std::vector<float> speechLikeChunk(int k) {
    std::vector<float> chunk(4096);
    const float level = (k / 8) % 2 ? 0.3f : 0.01f;  // two seconds of speech, two of quiet
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = level * float(std::sin(0.05 * double(i)));
    return chunk;
}

// One speech-like chunk after another through the per-chunk step, the state carried along.
void processChunks(benchmark::State& state, const std::shared_ptr<coreml::MLModel>& model) {
    velomir::VadManager manager({0.5f}, model);
    const auto chunk = speechLikeChunk(8);
    std::optional<velomir::VadState> carried;
    for (auto _ : state) {
        auto result = manager.processChunk(chunk, carried);
        carried = result.outputState;
        benchmark::DoNotOptimize(result.probability);
    }
    state.counters["chunks_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_VadProcessChunk_ToyModel(benchmark::State& state) { processChunks(state, energyModel()); }

void BM_VadStreamingChunk_ToyModel(benchmark::State& state) {
    velomir::VadManager manager({0.5f}, energyModel());
    std::vector<std::vector<float>> chunks;
    for (int k = 0; k < 32; ++k) chunks.push_back(speechLikeChunk(k));
    auto stream = velomir::VadManager::makeStreamState();
    std::size_t k = 0;
    for (auto _ : state) {
        auto result = manager.processStreamingChunk(chunks[k++ % chunks.size()], stream);
        stream = result.state;
        benchmark::DoNotOptimize(result.event);
    }
    state.counters["chunks_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The Fourier front of a real-size detector: [1, 1, 4160] against [258, 1, 256] at stride 128.
void fourierFront(benchmark::State& state, int threads) {
    bench::useComputeThreads(threads);
    const auto layout = realSizeDetector();
    auto model = generatedModel([&](mlbundle::BundleBuilder& b) {
        mlbundle::NetworkDescription description{.kind = "fourier_front", .computeType = mlbundle::DataType::float32,
                                                 .settings = {}};
        mlbundle::NetworkWriter net(b, description);
        const auto audio = net.input("audio_input", {1, 1, layout.samples});
        const auto kernels = net.weight("fourier_kernels", {2 * layout.bins, 1, layout.window}, 0.1);
        net.output(net.conv(audio, kernels, {.strides = {layout.hop}}, "spectrum"));
    });
    auto audio = coreml::MLMultiArray::make({1, 1, layout.samples}, coreml::MLMultiArrayDataType::float32);
    for (std::int64_t i = 0; i < layout.samples; ++i) audio->data<float>()[i] = 0.3f * float(std::sin(0.05 * double(i)));
    const coreml::MLDictionaryFeatureProvider input({{"audio_input", coreml::MLFeatureValue(audio)}});
    for (auto _ : state) benchmark::DoNotOptimize(model->prediction(input));
    const double multiplyAdds = double(2 * layout.bins * layout.window * ((layout.samples - layout.window) / layout.hop + 1));
    state.counters["GFLOP/s"] = benchmark::Counter(2 * multiplyAdds * double(state.iterations()) / 1e9,
                                                   benchmark::Counter::kIsRate);
    bench::useComputeThreads(bench::allCoreThreads());
}

// A whole 256 ms call of a detector network of the real size through the manager.
void detectorNetwork(benchmark::State& state, int threads) {
    bench::useComputeThreads(threads);
    processChunks(state, generatedModel([](mlbundle::BundleBuilder& b) {
                      mlbundle::writeVoiceDetectorNetwork(b, realSizeDetector());
                  }));
    bench::useComputeThreads(bench::allCoreThreads());
}

[[maybe_unused]] const bool vadRegistered = [] {
    const std::pair<std::string, int> variants[] = {{"1", 1}, {"all", bench::allCoreThreads()}};
    for (const auto& [label, threads] : variants) {
        benchmark::RegisterBenchmark(("VadFourierFront_RealSize/threads:" + label).c_str(), fourierFront, threads)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("VadProcessChunk_RealSize/threads:" + label).c_str(), detectorNetwork, threads)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_VadProcessChunk_ToyModel);
BENCHMARK(BM_VadStreamingChunk_ToyModel);

