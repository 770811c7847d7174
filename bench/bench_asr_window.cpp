// One whole 15 s window through a small generated recognizer set (ML-program bundles on the
// project's interpreter: a 1280-sample framing preprocessor, a 1280 -> 1024 projection encoder,
// a 640-wide prediction network and a joint over a few slots), split into the three stages the
// recognition manager runs, plus the whole window through transcribeSamples. The window speaks
// a token every fourth frame. Names end in _ToyModels: the encoder is the identity, not a real
// recognizer's (bench_chunked and bench_transcribe_file run one of real size).
#include "Velomir/ASR/Parakeet/AsrManager.hpp"
#include "Velomir/ASR/Parakeet/TdtDecoderV3.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace asr_window_bench {

using namespace velomir;

struct WindowFixture {
    WindowFixture()
        : folder(std::filesystem::temp_directory_path() / ("bench-asr-window-" + std::to_string(::getpid()))),
          models(testing::makeScriptedModelSet(folder, AsrModelVersion::v3)) {
        std::vector<testing::ScriptedToken> tokens;
        for (int frame = 2; frame < 180; frame += 4) tokens.push_back({frame, testing::Slot(frame / 4 % 5)});
        samples = testing::scriptedSamples(ASRConstants::maxModelSamples, tokens);
    }
    ~WindowFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    AsrModels models;
    std::vector<float> samples;
};

WindowFixture& windowFixture() {
    static WindowFixture shared;
    return shared;
}

void BM_Preprocessor_ToyModels(benchmark::State& state) {
    auto& f = windowFixture();
    AsrManager manager(ASRConfig::defaultConfig(), f.models);
    for (auto _ : state) {
        auto input = manager.preparePreprocessorInput(f.samples, std::nullopt);
        benchmark::DoNotOptimize(f.models.preprocessor->prediction(*input));
    }
}
BENCHMARK(BM_Preprocessor_ToyModels)->Unit(benchmark::kMillisecond);

void BM_Encoder_ToyModels(benchmark::State& state) {
    auto& f = windowFixture();
    AsrManager manager(ASRConfig::defaultConfig(), f.models);
    auto input = manager.preparePreprocessorInput(f.samples, std::nullopt);
    auto features = f.models.preprocessor->prediction(*input);
    for (auto _ : state) benchmark::DoNotOptimize(f.models.encoder->prediction(*features));
}
BENCHMARK(BM_Encoder_ToyModels)->Unit(benchmark::kMillisecond);

void BM_Decode_ToyModels(benchmark::State& state) {
    auto& f = windowFixture();
    AsrManager manager(ASRConfig::defaultConfig(), f.models);
    auto input = manager.preparePreprocessorInput(f.samples, std::nullopt);
    auto encoded = f.models.encoder->prediction(*f.models.preprocessor->prediction(*input));
    auto frames = encoded->featureValue("encoder")->multiArrayValue();
    const int length = int(encoded->featureValue("encoder_length")->multiArrayValue()->value(0));
    TdtDecoderV3 decoder(ASRConfig::defaultConfig());
    for (auto _ : state) {
        TdtDecoderState decoderState(2);
        benchmark::DoNotOptimize(decoder.decode(frames, length, length, *f.models.decoder, *f.models.joint,
                                                decoderState, {.finalWindow = true}));
    }
}
BENCHMARK(BM_Decode_ToyModels)->Unit(benchmark::kMillisecond);

void BM_WholeWindow_ToyModels(benchmark::State& state) {
    auto& f = windowFixture();
    AsrManager manager(ASRConfig::defaultConfig(), f.models);
    for (auto _ : state) {
        TdtDecoderState decoderState(manager.decoderLayerCount());
        benchmark::DoNotOptimize(manager.transcribeSamples(f.samples, decoderState));
    }
}
BENCHMARK(BM_WholeWindow_ToyModels)->Unit(benchmark::kMillisecond);

}  // namespace asr_window_bench
