// Voice-activity chunks per second: 4096-sample chunks through the detector's per-chunk step
// and through the streaming events, with a small scripted model made in code (its score is the
// chunk's mean energy), so the figure is the manager's own overhead plus a light model (names
// ending in _ToyModel).
#include "Velomir/VAD/ScriptedVadModel.hpp"
#include "Velomir/VAD/VadManager.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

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

void BM_VadProcessChunk_ToyModel(benchmark::State& state) {
    velomir::VadManager manager({0.5f}, energyModel());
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

}  // namespace

BENCHMARK(BM_VadProcessChunk_ToyModel);
BENCHMARK(BM_VadStreamingChunk_ToyModel);
