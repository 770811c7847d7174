// The text-normalization library: what a language's first nemo_tn_fst call costs (decompressing
// and parsing its two or three built-in grammars, done fresh in each iteration), and a sentence
// normalized once the grammars are loaded; the English rule pipelines over long paragraphs, whole
// and span by span.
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

// A paragraph of `sentences` sentences mixing plain words with what the rule passes read.
std::string paragraph(std::int64_t sentences) {
    const std::string_view mixed[] = {
        "I paid $5.50 for 3 cats on May 5th, 2020 at 10:30 am. ",
        "Mail john.smith@qzv.com or call (555) 123-4567 before the 1990s-2000s exhibit. ",
        "She lives at 123 Main St, Springfield, IL 62704 and drives 5-10 km a day. ",
        "The plain words of an ordinary sentence go past every pass without any answer at all. ",
    };
    std::string text;
    for (std::int64_t i = 0; i < sentences; ++i) text += mixed[i % 4];
    return text;
}

void BM_RulePipelineOverAParagraph(benchmark::State& state) {
    const bool spans = state.range(0) != 0;
    const std::string text = paragraph(state.range(1));
    for (auto _ : state) {
        char* result = spans ? nemo_tn_normalize_sentence(text.c_str()) : nemo_tn_normalize(text.c_str());
        benchmark::DoNotOptimize(result);
        nemo_free_string(result);
    }
    state.SetLabel(spans ? "span by span" : "whole text");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_RulePipelineOverAParagraph)->ArgsProduct({{0, 1}, {4, 32}})->Unit(benchmark::kMillisecond);

}  // namespace
