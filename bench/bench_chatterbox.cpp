// The multilingual Chatterbox engine's random work per request: the vocoder's 9 × 480,000 noise
// values (two generator steps and one Box-Muller each), and one token draw over the 8,194 guided
// logits with the default settings (repetition penalty, temperature, softmax, min-p).
#include "Velomir/TTS/Chatterbox/ChatterboxFlowStage.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxSampler.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_ChatterboxVocoderNoise(benchmark::State& state) {
    std::vector<float> noise(9 * 480000);
    velomir::SplitMix64 random(7);
    for (auto _ : state) {
        velomir::ChatterboxFlowStage::fillNormalNoise(noise.data(), noise.size(), random);
        benchmark::DoNotOptimize(noise.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(noise.size()));
}
BENCHMARK(BM_ChatterboxVocoderNoise)->Unit(benchmark::kMillisecond);

void BM_ChatterboxTokenDraw(benchmark::State& state) {
    std::vector<float> logits(8194);
    for (std::size_t v = 0; v < logits.size(); ++v) logits[v] = static_cast<float>(v % 97) / 10.0f - 4.0f;
    std::vector<int> history{6561};
    for (int t = 0; t < 100; ++t) history.push_back(t * 37 % 6561);
    velomir::SplitMix64 random(7);
    for (auto _ : state) {
        auto working = logits;
        benchmark::DoNotOptimize(velomir::sampleToken(working, history, random, {}));
    }
}
BENCHMARK(BM_ChatterboxTokenDraw);

}  // namespace
