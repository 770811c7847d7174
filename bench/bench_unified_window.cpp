// The Parakeet Unified recognizers' cost per encoder window: one streaming window at each latency
// (a chunk appended to a running stream, its whole window's normalized features, the encoder on
// the fixed input, the new frames decoded) and one 15 s offline window (features of 1501 frames,
// the encoder, all 187 frames decoded from a fresh state), on the generated set (tools/mlbundle's
// UnifiedBundles) read by the project's interpreter.
// Names end in _ToyModels: the encoder hears tones, it is not a real Conformer; what the figure
// shows is the recognizers' own cost around the models (features, normalization, decoding).
#include "Velomir/ASR/Streaming/Unified/StreamingUnifiedAsrManager.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManager.hpp"
#include "Velomir/Engines/OfflineRecognizers.hpp"
#include "Velomir/Engines/StreamingRecognizers.hpp"

#include "tools/mlbundle/UnifiedBundles.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace unified_window_bench {

using namespace velomir;

// The set, written once per run and removed at its end.
struct WrittenSet {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench-unified-" + std::to_string(::getpid()));
    WrittenSet() { mlbundle::writeUnifiedBundles(folder); }
    ~WrittenSet() { std::filesystem::remove_all(folder); }
};

const std::filesystem::path& writtenSet() {
    static const WrittenSet set;
    return set.folder;
}

void BM_UnifiedStreamingWindow_ToyModels(benchmark::State& state) {
    const auto config = UnifiedConfig::standard(state.range(0), state.range(1));
    StreamingRecognizerConfig engine;
    engine.catalogueModels = writtenSet();
    const auto made = makeStreamingEngine<StreamingUnifiedAsrManager>(
        "parakeet-unified-" + std::to_string(config.latencyMs()) + "ms", engine);
    auto& manager = *made;
    const auto recording = mlbundle::unifiedRecording(500000);
    const auto chunk = std::size_t(config.chunkSamples());
    // A stream already past its first full window, so every chunk makes one full window.
    std::size_t at = std::size_t(config.windowSamples());
    manager.appendSamples(std::span(recording).first(at));
    manager.processBufferedAudio();
    for (auto _ : state) {
        if (at + chunk > recording.size()) {
            state.PauseTiming();
            manager.reset();
            at = std::size_t(config.windowSamples());
            manager.appendSamples(std::span(recording).first(at));
            manager.processBufferedAudio();
            state.ResumeTiming();
        }
        manager.appendSamples(std::span(recording).subspan(at, chunk));
        manager.processBufferedAudio();
        at += chunk;
    }
    state.SetLabel(std::to_string(config.latencyMs()) + "ms");
    state.counters["audio_ms_per_window"] = double(config.chunkSamples()) / 16.0;
}
BENCHMARK(BM_UnifiedStreamingWindow_ToyModels)
    ->Args({13, 13})
    ->Args({7, 7})
    ->Args({7, 1})
    ->Args({2, 2})
    ->Unit(benchmark::kMillisecond);

void BM_UnifiedOfflineWindow_ToyModels(benchmark::State& state) {
    OfflineRecognizerConfig engine;
    engine.modelsDirectory = writtenSet();
    const auto made = makeUnifiedOfflineEngine(engine);
    auto& manager = *made;
    const auto recording = mlbundle::unifiedRecording(500000);
    for (auto _ : state) benchmark::DoNotOptimize(manager.decodeWindow(recording, 207360, 207360 + 239360));
    state.counters["audio_ms_per_window"] = 14960;
}
BENCHMARK(BM_UnifiedOfflineWindow_ToyModels)->Unit(benchmark::kMillisecond);

}  // namespace unified_window_bench
