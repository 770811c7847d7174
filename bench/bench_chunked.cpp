// Chunked recognition (the recognition manager's long-audio road: preprocessor, encoder, decoder
// and seam merging, chunks on the worker pool) with 1 and 4 workers, on two generated model sets
// run by the ML-program interpreter at its default threads:
//   RealSizeEncoder: the encoder of the real recognizer's size (the 8× subsampling front and 24
//     Conformer blocks of width 1024, drawn weights; see realSizeEncoderLayout), over three
//     minutes of audio, so the speed-up between the rows is the one real recognition gets;
//   ToyModels: the small scripted set (an identity projection as encoder), over ten minutes:
//     everything the road costs but the encoder, with the same scheduling and merging.
// Counters: RTFx (seconds of audio per second of recognition) and audio_s; the speed-up is the
// ratio of the rows' times. The real-size set is written once into a scratch
// folder (about 1.2 GB) and loaded once, before the first measured run.
//
// Measured in a Release build (nproc 8, AMD EPYC, default interpreter threads) on a machine
// loaded by other jobs (load average 10 to 15), where one real-size window took 7.4 s on all
// cores (bench_conformer's 24-layer encoder; 2.75 s on a quiet machine):
//   RealSizeEncoder/workers:1   105 s    RTFx 1.72
//   RealSizeEncoder/workers:4   28.6 s   RTFx 6.29   (3.7×)
//   ToyModels/workers:1         1.46 s   RTFx 411
//   ToyModels/workers:4         0.43 s   RTFx 1394   (3.4×)
// Under that load a window's parallel loops wait on their slowest thread, which four windows at
// once hide; on a quiet machine the single worker gains the most, so the speed-up there is smaller.
#include "Velomir/ASR/Parakeet/AsrManager.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

constexpr int kSampleRate = 16000;

// A token every six frames (half a second), the script's five pieces in turn, over `seconds`.
std::vector<float> scriptedSpeech(int seconds) {
    const int64_t samples = int64_t(seconds) * kSampleRate;
    std::vector<velomir::testing::ScriptedToken> tokens;
    for (int frame = 3; frame < samples / 1280 - 20; frame += 6)
        tokens.push_back({frame, velomir::testing::Slot(frame / 6 % 5)});
    return velomir::testing::scriptedSamples(size_t(samples), tokens);
}

struct ModelSetFixture {
    ModelSetFixture(const std::string& name, const mlbundle::RecognizerBundles& layout, int seconds)
        : folder(std::filesystem::temp_directory_path() / ("bench-chunked-" + name + "-" + std::to_string(::getpid()))),
          models(velomir::testing::makeModelSet(folder, velomir::AsrModelVersion::v3, layout)),
          samples(scriptedSpeech(seconds)) {}
    ~ModelSetFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    velomir::AsrModels models;
    std::vector<float> samples;
};

void runChunked(benchmark::State& state, const ModelSetFixture& fixture) {
    velomir::ASRConfig config = velomir::ASRConfig::defaultConfig();
    config.parallelChunkConcurrency = int(state.range(0));
    velomir::AsrManager manager(config, fixture.models);
    double seconds = 0;
    for (auto _ : state) {
        velomir::TdtDecoderState decoderState(manager.decoderLayerCount());
        const auto start = std::chrono::steady_clock::now();
        const auto result = manager.transcribeSamples(fixture.samples, decoderState);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(result.text.data());
    }
    const double audioSeconds = double(fixture.samples.size()) / kSampleRate;
    state.counters["audio_s"] = audioSeconds;
    state.counters["RTFx"] = audioSeconds * double(state.iterations()) / seconds;
    state.SetLabel(std::to_string(state.range(0)) + (state.range(0) == 1 ? " worker" : " workers"));
}

void BM_ChunkedThreeMinutes_RealSizeEncoder(benchmark::State& state) {
    static const ModelSetFixture fixture("real-size", velomir::testing::realSizeEncoderLayout(), 180);
    runChunked(state, fixture);
}
BENCHMARK(BM_ChunkedThreeMinutes_RealSizeEncoder)
    ->ArgName("workers")->Arg(1)->Arg(4)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_ChunkedTenMinutes_ToyModels(benchmark::State& state) {
    static const ModelSetFixture fixture("toy", velomir::testing::scriptedLayout(), 600);
    runChunked(state, fixture);
}
BENCHMARK(BM_ChunkedTenMinutes_ToyModels)
    ->ArgName("workers")->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
