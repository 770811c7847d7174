// The end-of-utterance streaming recognizer's latency per chunk at each chunk size: one window
// through processChunk (mel features, the streaming encoder with its caches, the greedy RNN-T
// decoder) on the generated set (tools/mlbundle's EouBundles) read by the project's interpreter.
// The window holds one of the scripted words, so every chunk runs a decoder step that emits.
// Names end in _ToyModels: the encoder hears tones, it is not a real Conformer; what the figure
// shows is the recognizer's own cost around the models (features, cache hand-over, decoding).
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"
#include "Velomir/Engines/StreamingRecognizers.hpp"

#include "tools/mlbundle/EouBundles.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace eou_chunk_bench {

using namespace velomir;

void BM_EouChunk_ToyModels(benchmark::State& state) {
    const auto size = StreamingChunkSize(state.range(0));
    const auto shape = geometry(size);
    const auto folder = std::filesystem::temp_directory_path() /
                        ("bench-eou-" + std::string(rawValue(size)) + "-" + std::to_string(::getpid()));
    mlbundle::writeEouBundles(folder, {.windowSamples = shape.windowSamples, .shiftSamples = shape.shiftSamples,
                                       .melFrames = shape.melFrames, .encoderFrames = shape.encoderFrames,
                                       .preCacheFrames = shape.preCacheFrames, .fused = false});
    StreamingRecognizerConfig config;
    config.catalogueModels = folder;
    const auto engine = makeStreamingEngine<StreamingEouAsrManager>("parakeet-eou-" + std::string(rawValue(size)), config);
    auto& manager = *engine;
    std::filesystem::remove_all(folder);
    const auto window = mlbundle::eouScriptedAudio({{0, 0}}, std::size_t(shape.windowSamples));
    for (auto _ : state) {
        manager.processChunk(window);
        // A fresh decoder each time, so the word is emitted again rather than held back.
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(rawValue(size)));
    state.counters["audio_ms_per_chunk"] = double(shape.shiftSamples) / 16.0;
}
BENCHMARK(BM_EouChunk_ToyModels)
    ->Arg(int(StreamingChunkSize::ms160))
    ->Arg(int(StreamingChunkSize::ms320))
    ->Arg(int(StreamingChunkSize::ms1280))
    ->Unit(benchmark::kMillisecond);

}  // namespace eou_chunk_bench
