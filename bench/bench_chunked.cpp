// Chunked recognition of ten minutes of audio with 1, 2 and 4 workers, twice: the recognition
// manager on a small generated model set (the whole road: preprocessor, encoder, decoder, merge),
// and the tests' scripted recognizer with a fixed compute cost per window (busy work, 20 ms), which
// isolates what the worker pool, the scheduling and the seam merging give. Reports real time per
// ten-minute run and chunks decoded per second; the speed-up is the ratio between the rows.
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"
#include "Velomir/ASR/Chunked/testdata/ScriptedRecognizer.hpp"
#include "Velomir/ASR/Parakeet/AsrManager.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

using velomir::testing::RecognizerScript;

constexpr int64_t kTenMinutes = 600 * 16000;

std::shared_ptr<const velomir::ArrayAudioSampleSource> tenMinutesOfNoise() {
    std::vector<float> samples(kTenMinutes);
    uint32_t state = 1;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = 0.05f * (float(state >> 8) / float(1 << 24) * 2.0f - 1.0f);
    }
    return std::make_shared<const velomir::ArrayAudioSampleSource>(std::move(samples));
}

void BM_ChunkedTenMinutes(benchmark::State& state) {
    static const auto source = tenMinutesOfNoise();
    std::vector<std::string> words;
    for (int k = 0; 2 + 5 * k < kTenMinutes / 1280; ++k) words.push_back("w" + std::to_string(k % 500));

    velomir::ChunkProcessor processor;
    processor.sampleSource = source;
    processor.totalSamples = kTenMinutes;
    size_t chunks = 0;
    for (auto _ : state) {
        auto script = std::make_shared<RecognizerScript>();
        velomir::testing::scriptWords(*script, words, 2, 5);
        script->parallelChunkConcurrency = int(state.range(0));
        script->computeCost = std::chrono::milliseconds(20);
        velomir::testing::ScriptedRecognizer recognizer(script);
        const auto result =
            processor.process(recognizer, std::chrono::system_clock::now(), {}, std::nullopt);
        benchmark::DoNotOptimize(result.text.data());
        chunks += script->calls.size();
    }
    state.counters["chunks/s"] = benchmark::Counter(double(chunks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChunkedTenMinutes)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// Ten minutes of scripted speech: a token every half second, the script's five pieces in turn.
struct GeneratedSetFixture {
    GeneratedSetFixture()
        : folder(std::filesystem::temp_directory_path() / ("bench-chunked-" + std::to_string(::getpid()))),
          models(velomir::testing::makeScriptedModelSet(folder, velomir::AsrModelVersion::v3)) {
        std::vector<velomir::testing::ScriptedToken> tokens;
        for (int frame = 3; frame < kTenMinutes / 1280 - 20; frame += 6)
            tokens.push_back({frame, velomir::testing::Slot(frame / 6 % 5)});
        samples = velomir::testing::scriptedSamples(size_t(kTenMinutes), tokens);
    }
    ~GeneratedSetFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    velomir::AsrModels models;
    std::vector<float> samples;
};

void BM_ChunkedTenMinutesOnGeneratedModels(benchmark::State& state) {
    static GeneratedSetFixture fixture;
    velomir::ASRConfig config = velomir::ASRConfig::defaultConfig();
    config.parallelChunkConcurrency = int(state.range(0));
    velomir::AsrManager manager(config, fixture.models);
    for (auto _ : state) {
        velomir::TdtDecoderState decoderState(manager.decoderLayerCount());
        const auto result = manager.transcribeSamples(fixture.samples, decoderState);
        benchmark::DoNotOptimize(result.text.data());
    }
}
BENCHMARK(BM_ChunkedTenMinutesOnGeneratedModels)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
