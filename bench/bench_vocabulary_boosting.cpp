// Vocabulary boosting of one finished transcript: the whole session's apply on 15, 60 and 300 s
// of audio with 10, 100 and 1,000 terms through the generated CTC set, and its two sides apart:
// the CTC models' log-probabilities of the audio, and the text side (the term-centric rescoring
// over those log-probabilities of a transcript of a word every 0.4 s).
#include "Velomir/ASR/Vocabulary/VocabularyBoostingSession.hpp"
#include "tools/mlbundle/CtcBundles.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// The CTC set in a models folder of the benchmark's own (the session reads its tokenizer there).
const velomir::CtcModels& models() {
    static const velomir::CtcModels loaded = [] {
        const auto home = fs::temp_directory_path() / "bench-vocabulary-boosting";
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        const auto folder = velomir::CtcModels::defaultCacheDirectory(velomir::CtcModelVariant::ctc110m);
        mlbundle::writeCtcBundles(folder);
        return velomir::CtcModels::loadDirect(folder, velomir::CtcModelVariant::ctc110m);
    }();
    return loaded;
}

// "Kubernetes" and terms that resemble nothing, each with its CTC ids.
velomir::CustomVocabularyContext vocabulary(std::size_t terms) {
    velomir::CustomVocabularyContext context;
    context.terms.emplace_back("Kubernetes", 10.0f, std::nullopt, std::nullopt, std::vector<int>{30, 31, 32, 34});
    for (std::size_t i = 1; i < terms; ++i) {
        std::string text = "Zeta";
        for (std::size_t n = i; n > 0; n /= 10) text += char('a' + n % 10);
        context.terms.emplace_back(text, 10.0f, std::nullopt, std::nullopt, std::vector<int>{43, 42});
    }
    return context;
}

// The term heard every 4 s; the transcript a word every 0.4 s, "cooper netes" where the term was.
struct Utterance {
    std::vector<float> samples;
    std::string transcript;
    std::vector<velomir::TokenTiming> tokens;
};
Utterance utterance(std::int64_t seconds) {
    Utterance made;
    std::vector<mlbundle::ScriptedCtcToken> heard;
    const char* words[] = {"cooper", "netes", "rocks", "and", "rolls", "on", "the", "stage", "all", "night"};
    for (std::int64_t w = 0; w < seconds * 10 / 4; ++w) {
        const double start = 0.4 * double(w);
        const std::string word = words[w % 10];
        made.transcript += (w ? " " : "") + word;
        made.tokens.push_back({"\u2581" + word, int(w), start, start + 0.4, 1.0f});
        if (w % 10 == 0) {
            const auto frame = std::int64_t(start / 0.08) + 1;
            constexpr std::int64_t pieces[] = {30, 31, 32, 34};  // ▁kub er ne tes
            for (std::int64_t k = 0; k < 4; ++k) heard.push_back({frame + k, pieces[k]});
        }
    }
    made.samples = mlbundle::scriptedCtcSamples({}, std::size_t(seconds) * 16000, heard);
    return made;
}

void BM_Apply(benchmark::State& state) {
    const auto session = velomir::VocabularyBoostingSession::create(vocabulary(std::size_t(state.range(1))), models());
    const auto input = utterance(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(session.apply(input.transcript, input.tokens, input.samples));
}

void BM_ModelSide(benchmark::State& state) {
    const auto session = velomir::VocabularyBoostingSession::create(vocabulary(1), models());
    const auto input = utterance(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(session.spotter.computeLogProbs(input.samples));
}

void BM_TextSide(benchmark::State& state) {
    const auto session = velomir::VocabularyBoostingSession::create(vocabulary(std::size_t(state.range(1))), models());
    const auto input = utterance(state.range(0));
    const auto heard = session.spotter.computeLogProbs(input.samples);
    const auto words = velomir::VocabularyRescorer::makeWordTimings(input.tokens);
    for (auto _ : state)
        benchmark::DoNotOptimize(session.rescorer.rescoreTermCentric(input.transcript, words, heard.logProbs, nullptr,
                                                                     heard.frameDuration, session.vocabSizeConfig.cbw,
                                                                     0.5, session.similarityFloor()));
}

BENCHMARK(BM_Apply)->ArgsProduct({{15, 60, 300}, {10, 100, 1000}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelSide)->Arg(15)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextSide)->ArgsProduct({{15, 60, 300}, {10, 100, 1000}})->Unit(benchmark::kMillisecond);

}  // namespace
