// The dictionary replacement as it runs on every dictation: a text of 2,000 words through a
// dictionary of 500 entries (heard forms of one and two words, a few symbol terms), first with
// the compiled dictionary cached, then compiling it every time.
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using quendra::DictionaryEntry;

std::vector<DictionaryEntry> dictionary() {
    std::vector<DictionaryEntry> entries;
    for (int i = 0; i < 500; ++i) {
        std::string n = std::to_string(i);
        std::string heard = "zor" + n + " blat, sore" + n + " blat, kwil" + n;
        if (i % 50 == 0) entries.push_back({foundation::UUID(), "Q&A" + n, "q and a " + n, std::nullopt});
        else entries.push_back({foundation::UUID(), "Term" + n, heard, std::nullopt});
    }
    return entries;
}

// 2,000 words, a few of which are heard forms of the dictionary.
std::string dictation() {
    std::string text;
    for (int words = 0, i = 0; words < 2000; words += 20, ++i) {
        std::string n = std::to_string(i * 5);
        text += "So we deployed it on sore" + n + " blat yesterday, and the menu of kwil" + n +
                " looked fine to everyone in the team today. ";
    }
    return text;
}

void BM_ApplyDictionaryCached(benchmark::State& state) {
    const auto entries = dictionary();
    const std::string text = dictation();
    for (auto _ : state) benchmark::DoNotOptimize(quendra::applyDictionary(text, entries));
}
BENCHMARK(BM_ApplyDictionaryCached)->Unit(benchmark::kMillisecond);

void BM_ApplyDictionaryChanging(benchmark::State& state) {
    auto entries = dictionary();
    const std::string text = dictation();
    bool flag = false;
    for (auto _ : state) {
        entries.back().autoAdded = (flag = !flag);  // a changed list is compiled again
        benchmark::DoNotOptimize(quendra::applyDictionary(text, entries));
    }
}
BENCHMARK(BM_ApplyDictionaryChanging)->Unit(benchmark::kMillisecond);

}  // namespace
