// The CTC keyword spotter's two costs: the keyword alignment of one term (2 to 12 tokens) over
// 3,750 frames (five minutes of audio at 0.08 s a frame, 1,025 columns as the real model has),
// and the whole spotter on 15, 60 and 300 s of audio through the generated CTC set (the
// interpreter's run of the tiny models, the log-softmax, the window joins and one term).
#include "Velomir/ASR/Vocabulary/CtcDPAlgorithm.hpp"
#include "Velomir/ASR/Vocabulary/CtcKeywordSpotter.hpp"
#include "tools/mlbundle/CtcBundles.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

using velomir::CtcDPAlgorithm::Matrix;

Matrix randomLogProbs(std::size_t frames, std::size_t columns) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> score(-12.0f, 0.0f);
    Matrix rows(frames, std::vector<float>(columns));
    for (auto& row : rows)
        for (float& value : row) value = score(random);
    return rows;
}

void BM_FindDetections(benchmark::State& state) {
    static const Matrix rows = randomLogProbs(3750, 1025);
    std::vector<int> tokens;
    for (int i = 0; i < state.range(0); ++i) tokens.push_back(17 * i % 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(velomir::CtcDPAlgorithm::findDetections(rows, tokens, true, 1024, -15.0f));
}
BENCHMARK(BM_FindDetections)->DenseRange(2, 12, 2)->Unit(benchmark::kMillisecond);

void BM_SpotKeywords_ToyModels(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "bench-ctc-spotting";
    mlbundle::writeCtcBundles(folder);
    auto models = velomir::CtcModels::loadDirect(folder, velomir::CtcModelVariant::ctc110m);
    const int blank = int(models.vocabulary.size());
    const velomir::CtcKeywordSpotter spotter(std::move(models), blank);
    velomir::CustomVocabularyContext vocabulary;
    vocabulary.terms = {velomir::CustomVocabularyTerm("Kubernetes", 10.0f, std::nullopt, std::nullopt,
                                                      std::vector<int>{30, 31, 32, 34})};
    const auto samples = mlbundle::scriptedCtcSamples({}, std::size_t(state.range(0)) * 16000,
                                                      {{20, 30}, {21, 31}, {22, 32}, {23, 34}});
    for (auto _ : state) benchmark::DoNotOptimize(spotter.spotKeywords(samples, vocabulary));
    state.counters["RTFx"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SpotKeywords_ToyModels)->Arg(15)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
