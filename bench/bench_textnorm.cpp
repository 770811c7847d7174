// The text-normalization library: what a language's first nemo_tn_fst call costs (decompressing
// and parsing its two or three built-in grammars, done fresh in each iteration), and a sentence
// normalized once the grammars are loaded.
#include "TextNorm/fst/EmbeddedGrammars.hpp"
#include "TextNorm/fst/mod.hpp"
#include "TextNorm/lib/textnorm.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const char* const languages[] = {"de", "en", "es", "fr", "hi", "ja", "zh"};

void BM_FirstCallLoadsTheLanguagesGrammars(benchmark::State& state) {
    const std::string prefix = std::string(languages[state.range(0)]) + "_";
    std::vector<textnorm::fst::EmbeddedMember> members;
    for (const auto& member : textnorm::fst::embeddedMembers())
        if (member.name.starts_with(prefix)) members.push_back(member);
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const auto& member : members) {
            auto grammar = textnorm::fst::load_grammar(member.bytes, member.name);
            benchmark::DoNotOptimize(grammar.get());
            bytes += member.bytes.size();
        }
    state.SetLabel(languages[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_FirstCallLoadsTheLanguagesGrammars)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_SteadyStateSentence(benchmark::State& state) {
    const char* lang = languages[state.range(0)];
    const char* sentence = "On Jan 5, 2024 at 3:30 pm I paid $5.50 for 3 cats and 12.5 kg of food.";
    nemo_free_string(nemo_tn_fst(sentence, lang));
    for (auto _ : state) {
        char* result = nemo_tn_fst(sentence, lang);
        benchmark::DoNotOptimize(result);
        nemo_free_string(result);
    }
    state.SetLabel(lang);
}
BENCHMARK(BM_SteadyStateSentence)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

}  // namespace
