// The text-normalization library: what compiling a language's grammars from their sources costs
// (the build's tngrammar step), what its first nemo_tn_fst call costs (decompressing and parsing
// its two or three built-in grammars, done fresh in each iteration) and the memory they hold
// once loaded, a sentence normalized once the grammars are loaded, and the English rule
// pipelines over long paragraphs, whole and span by span, in both directions; and nemo_tn_fst
// over long English and Chinese texts of numbers, dates and times, cut into sentences, with what
// each byte costs in time and the memory the call's peak adds. With TEXTNORM_BENCH_GRAMMARS set to a folder
// of members (tngrammar's output), the sentence is read with those in place of the built-in ones,
// so that two grammars compare in interleaved runs.
#include "TextNorm/fst/EmbeddedGrammars.hpp"
#include "TextNorm/fst/mod.hpp"
#include "TextNorm/lib/textnorm.h"
#include "tools/tngrammar/GrammarCompiler.hpp"
#include "bench/PeakResident.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <cstdlib>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char* const languages[] = {"de", "en", "es", "fr", "hi", "ja", "zh"};

std::vector<textnorm::fst::EmbeddedMember> membersOf(const std::string& language) {
    std::vector<textnorm::fst::EmbeddedMember> members;
    for (const auto& member : textnorm::fst::embeddedMembers())
        if (member.name.starts_with(language + "_")) members.push_back(member);
    return members;
}

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_CompileTheLanguagesGrammars(benchmark::State& state) {
    const std::string language = languages[state.range(0)];
    std::vector<std::string> names;
    for (const auto& member : membersOf(language)) names.emplace_back(member.name);
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const auto& name : names) {
            const auto payload = tngrammar::memberPayload(TEXTNORM_GRAMMAR_SOURCES, name);
            bytes += payload.size();
            benchmark::DoNotOptimize(payload.data());
        }
    state.SetLabel(language);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CompileTheLanguagesGrammars)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// "resident_MiB": what the loaded grammars add to the process's resident memory.
void BM_FirstCallLoadsTheLanguagesGrammars(benchmark::State& state) {
    const auto members = membersOf(languages[state.range(0)]);
    std::size_t bytes = 0;
    double resident = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = residentMiB();
        std::vector<textnorm::fst::GrammarHandle> loaded;
        for (const auto& member : members) {
            loaded.push_back(textnorm::fst::load_grammar(member.bytes, member.name));
            bytes += member.bytes.size();
        }
        resident = residentMiB() - before;
        benchmark::DoNotOptimize(loaded.data());
    }
    state.SetLabel(languages[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["resident_MiB"] = resident;
}
BENCHMARK(BM_FirstCallLoadsTheLanguagesGrammars)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// A sentence of numbers, a date, a time and amounts in each language's own writing.
const char* sentenceOf(const std::string& language) {
    if (language == "es") return "El 5 de enero de 2024 a las 15:30 pagué 5,50 € por 3 gatos y 12,5 kg de comida.";
    if (language == "fr") return "Le 5 janvier 2024, j'ai acheté 3 chats et 12,5 kilos de nourriture pour la 2e fois.";
    if (language == "hi") return "5 जनवरी 2024 को 3:30 बजे मैंने 3 बिल्लियों और 12.5 kg खाने के लिए ₹550.50 दिए।";
    if (language == "ja") return "2024年1月5日午後3時30分に、3匹の猫と12.5キロの餌に5,500円を払いました。";
    if (language == "zh") return "2024年1月5日15:30，我为3只猫和12.5kg猫粮付了¥55.5。";
    return "On Jan 5, 2024 at 3:30 pm I paid $5.50 for 3 cats and 12.5 kg of food.";
}

void BM_SteadyStateSentence(benchmark::State& state) {
    if (const char* folder = std::getenv("TEXTNORM_BENCH_GRAMMARS")) textnorm::fst::useGrammarFiles(folder);
    const char* lang = languages[state.range(0)];
    const char* sentence = sentenceOf(lang);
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

// One nemo_tn_fst call over `text` in `language`, its grammars loaded first: "us_per_byte" is the
// call's time by the text's length, "peak_MiB" what the call's peak resident set adds to the
// process's.
void readLongTextOnce(benchmark::State& state, const std::string& text, const char* language) {
    nemo_free_string(nemo_tn_fst("1", language));
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        const double before = bench::restartPeakResident();
        const auto began = std::chrono::steady_clock::now();
        char* result = nemo_tn_fst(text.c_str(), language);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        peak = bench::peakResidentBytes() - before;
        if (!result) state.SkipWithError("nemo_tn_fst gave no result");
        nemo_free_string(result);
    }
    state.counters["us_per_byte"] = seconds * 1e6 / static_cast<double>(text.size());
    state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// English of `bytes` bytes (the paragraphs above, whole sentences) through the grammars, once.
void BM_LongEnglishTextThroughTheGrammars(benchmark::State& state) {
    std::string text;
    for (std::int64_t sentences = 4; static_cast<std::int64_t>(text.size()) < state.range(0); sentences *= 2)
        text = paragraph(sentences);
    text.resize(text.rfind(". ", static_cast<std::size_t>(state.range(0))) + 1);
    readLongTextOnce(state, text, "en");
}
BENCHMARK(BM_LongEnglishTextThroughTheGrammars)->Arg(10 << 10)->Arg(100 << 10)->Arg(1 << 20)->Iterations(1)->Unit(benchmark::kSecond);

// Chinese of `bytes` bytes through the grammars, once: sentences of dates, times, amounts and
// measures in half-width and full-width digits, every fourth one without a full stop, so that it
// runs into the next.
void BM_LongChineseTextThroughTheGrammars(benchmark::State& state) {
    const std::string_view sentences[] = {
        "2024年1月5日15:30，我为3只猫和12.5kg猫粮付了¥55.5。",
        "会议定于３月１２日上午９点开始，预计有１２０人参加。",
        "这个项目用了1000000000000元的预算和25%的时间。",
        "今天的天气很好我们去公园散步了2个小时然后在3号门口等了15分钟又买了4杯茶",
    };
    std::string text;
    for (std::size_t i = 0; static_cast<std::int64_t>(text.size()) < state.range(0); ++i) text += sentences[i % 4];
    readLongTextOnce(state, text, "zh");
}
BENCHMARK(BM_LongChineseTextThroughTheGrammars)->Arg(10 << 10)->Arg(100 << 10)->Iterations(1)->Unit(benchmark::kSecond);

// Texts that are mostly one run of white space through the grammars, once: 20 MB of spaces, and
// 5 MB of line feeds before one sentence. The white space is never composed, so "peak_MiB" (what
// the call's peak resident set adds) stays near the text's own copies, under 100 MiB.
void BM_WhiteSpaceThroughTheGrammars(benchmark::State& state) {
    const bool sentence = state.range(0) != 0;
    const std::string text = sentence ? std::string(5'000'000, '\n') + "I paid $5.50 on May 5th." : std::string(20'000'000, ' ');
    nemo_free_string(nemo_tn_fst("1", "en"));
    double peak = 0;
    for (auto _ : state) {
        const double before = bench::restartPeakResident();
        char* result = nemo_tn_fst(text.c_str(), "en");
        peak = bench::peakResidentBytes() - before;
        if (!result) state.SkipWithError("nemo_tn_fst gave no result");
        nemo_free_string(result);
    }
    state.SetLabel(sentence ? "5 MB of line feeds, one sentence" : "20 MB of spaces");
    state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
}
BENCHMARK(BM_WhiteSpaceThroughTheGrammars)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

// A paragraph of recognized speech: `sentences` sentences mixing plain words with what the
// spoken-to-written passes read.
std::string spokenParagraph(std::int64_t sentences) {
    const std::string_view mixed[] = {
        "i paid five dollars fifty for three cats on may fifth twenty twenty at ten thirty a m ",
        "mail jo underscore lee at ab dot c or drive sixty miles per hour for two point five kilometers ",
        "the second period of time went past question mark and nineteen eighty four ",
        "the plain words of an ordinary sentence go past every pass without any answer at all ",
    };
    std::string text;
    for (std::int64_t i = 0; i < sentences; ++i) text += mixed[i % 4];
    return text;
}

void BM_SpokenToWrittenSpansOverAParagraph(benchmark::State& state) {
    const std::string text = spokenParagraph(state.range(0));
    for (auto _ : state) {
        char* result = nemo_normalize_sentence(text.c_str());
        benchmark::DoNotOptimize(result);
        nemo_free_string(result);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SpokenToWrittenSpansOverAParagraph)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
