// The streaming Sortformer diarizer's memory work and a stream against real time:
// - the speaker-cache compression of T = 188 + 31 frames (a full cache and one update period)
//   back to 188, with speakers taking turns and some silence;
// - the generated model's diarizer over 60 s of the two synthetic voices in 100 ms pieces;
//   real_time_factor below 1 keeps up with live audio (the network is the generated one, so
//   this measures the engine's own work: mel frames, windows, state updates, the timeline).
#include "Velomir/Diarization/EndToEnd/SortformerDiarizer.hpp"
#include "Velomir/Diarization/EndToEnd/SpeakerCacheCompression.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/SortformerBundle.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

void BM_SortformerCacheCompression(benchmark::State& state) {
    const velomir::SpeakerCacheCompressionSettings settings;
    const int frames = settings.capacity + 31;
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> noise(0.0f, 0.2f);
    std::vector<float> embeddings(std::size_t(frames * settings.embeddingDims)), predictions(std::size_t(frames * 4));
    for (auto& value : embeddings) value = noise(engine);
    for (int t = 0; t < frames; ++t) {
        const int speaker = (t / 20) % 5;  // 4 speakers in turn, then silence
        for (int s = 0; s < 4; ++s) predictions[std::size_t(t * 4 + s)] = s == speaker ? 0.7f + noise(engine) : noise(engine) / 4;
    }
    const std::vector<float> silence(std::size_t(settings.embeddingDims), 0.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(velomir::compressSpeakerCache(settings, embeddings, predictions, frames, silence));
}

void BM_SortformerStreamRealTime(benchmark::State& state) {
    char pattern[] = "/tmp/bench-sortformer-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const auto model = folder / "Sortformer_v2.1.mlmodelc";
    mlbundle::writeSortformerBundle(model);
    std::vector<mlbundle::VoiceTurn> turns;
    for (int k = 0; k < 10; ++k) turns.push_back({k % 2, 6});
    const auto audio = mlbundle::twoVoiceRecording({}, turns);
    const std::size_t piece = 1600;
    double processed = 0, busy = 0;
    for (auto _ : state) {
        velomir::SortformerDiarizer diarizer;
        diarizer.initialize(model);
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t at = 0; at < audio.size(); at += piece)
            benchmark::DoNotOptimize(
                diarizer.process(std::span<const float>(audio).subspan(at, std::min(piece, audio.size() - at)), std::nullopt));
        diarizer.finalizeSession();
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        processed += double(audio.size()) / 16000.0;
    }
    state.counters["real_time_factor"] = busy / processed;
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_SortformerCacheCompression)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortformerStreamRealTime)->Unit(benchmark::kMillisecond)->Iterations(3);
