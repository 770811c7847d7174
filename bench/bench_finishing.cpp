// The rule pass and the fact guard over a finishingDictation of 1,000 words, as they run on every
// finishingDictation and on every model answer.
#include "Sources/Quendra/Finishing/FactGuard.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// At least 1,000 words with fillers, repeats, numbers, days, names and an address.
std::string finishingDictation() {
    const std::string sentence =
        "um so on Tuesday we we met Anna at the garden center and she said the the soil costs "
        "five dollars a bag, uh, which is twenty five percent more than last year. write to "
        "anna at example dot com about the twenty first of March please. ";
    std::string text;
    for (size_t words = 0; words < 1000; words += 47) text += sentence;  // 47 words each
    return text;
}

void BM_RulePass(benchmark::State& state) {
    const std::string text = finishingDictation();
    for (auto _ : state) benchmark::DoNotOptimize(quendra::applyRules(text));
}
BENCHMARK(BM_RulePass)->Unit(benchmark::kMillisecond);

void BM_FactGuard(benchmark::State& state) {
    const std::string input = quendra::applyRules(finishingDictation());
    std::string output = input;
    output.replace(output.find("five dollars"), 12, "$5");  // a tidy rewrite the guard must read
    for (auto _ : state) benchmark::DoNotOptimize(quendra::FactGuard::check(input, output));
}
BENCHMARK(BM_FactGuard)->Unit(benchmark::kMillisecond);

}  // namespace
