// The English Nemotron streaming recognizer's latency per chunk at each chunk size: one chunk
// through processBuffer (mel features behind the carried frames, the cache-aware encoder, the
// greedy RNN-T search through the fused decoder_joint or the separate decoder and joint) on the
// generated set (tools/mlbundle's NemotronBundles) read by the project's interpreter. The chunk
// holds the five scripted words, so five frames emit a token and the others are blank.
// Names end in _ToyModels: the encoder hears tones, it is not a real Conformer; what the figure
// shows is the recognizer's own cost around the models (features, cache hand-over, decoding).
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"
#include "Velomir/Engines/StreamingRecognizers.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "tools/mlbundle/NemotronBundles.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace nemotron_chunk_bench {

using namespace velomir;

void BM_NemotronChunk_ToyModels(benchmark::State& state) {
    const auto chunkMs = state.range(0);
    const bool fused = state.range(1) != 0;
    auto layout = mlbundle::NemotronBundles::forChunkMs(chunkMs);
    layout.fused = fused;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("bench-nemotron-" + std::to_string(chunkMs) + "-" + std::to_string(::getpid()));
    mlbundle::writeNemotronBundles(folder, layout);
    StreamingRecognizerConfig config;
    config.catalogueModels = folder;
    config.configuration = MLModelConfigurationUtils::defaultConfiguration(coreml::MLComputeUnits::cpuAndNeuralEngine);
    const auto engine = makeStreamingEngine<StreamingNemotronAsrManager>("nemotron-" + std::to_string(chunkMs) + "ms", config);
    auto& manager = *engine;
    std::filesystem::remove_all(folder);

    const auto samples = std::uint32_t(chunkMs * 16);
    const auto audio = mlbundle::nemotronRecording(samples);
    auto buffer = avfoundation::AVAudioPCMBuffer::make(*avfoundation::AVAudioFormat::standard(16000, 1), samples);
    buffer->setFrameLength(samples);
    buffer->storeChannelFromFloat(0, 0, samples, audio.data());
    for (auto _ : state) {
        manager.processBuffer(*buffer);
        // A fresh stream each time, so every chunk decodes the same words from the same state.
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(chunkMs) + "ms" + (fused ? " fused" : ""));
    state.counters["audio_ms_per_chunk"] = double(chunkMs);
}
BENCHMARK(BM_NemotronChunk_ToyModels)
    ->Args({2240, 1})
    ->Args({1120, 1})
    ->Args({560, 1})
    ->Args({560, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace nemotron_chunk_bench
