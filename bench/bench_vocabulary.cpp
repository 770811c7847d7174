// The dictionary replacement as it runs on every vocabularyDictation: a text of 2,000 words through a
// dictionary of 500 entries (heard forms of one and two words, a few symbol terms), first with
// the compiled dictionary cached, then compiling it every time; and the word trie of 20,000
// phrases alone.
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
        if (i % 50 == 0)
            entries.push_back({foundation::UUID(), "Q&A" + n, "q and a " + n, std::nullopt});
        else
            entries.push_back({foundation::UUID(), "Term" + n, heard, std::nullopt});
    }
    return entries;
}

// 2,000 words, a few of which are heard forms of the dictionary.
std::string vocabularyDictation() {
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
    const std::string text = vocabularyDictation();
    for (auto _ : state) benchmark::DoNotOptimize(quendra::applyDictionary(text, entries));
}
BENCHMARK(BM_ApplyDictionaryCached)->Unit(benchmark::kMillisecond);

void BM_ApplyDictionaryChanging(benchmark::State& state) {
    auto entries = dictionary();
    const std::string text = vocabularyDictation();
    bool flag = false;
    for (auto _ : state) {
        entries.back().autoAdded = (flag = !flag);  // a changed list is compiled again
        benchmark::DoNotOptimize(quendra::applyDictionary(text, entries));
    }
}
BENCHMARK(BM_ApplyDictionaryChanging)->Unit(benchmark::kMillisecond);

// The word trie alone: 20,000 two-word phrases over a 72-character sentence said 15 times.
void BM_PhraseMatcher20000(benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < 20000; ++i)
        pairs.emplace_back("word" + std::to_string(i) + " blat", "Term" + std::to_string(i));
    const quendra::PhraseMatcher matcher(pairs);
    std::string text;
    for (int i = 0; i < 15; ++i)
        text += "We shipped word17 blat to the team and then word999 blat went to review. ";
    for (auto _ : state) benchmark::DoNotOptimize(matcher.replace(text));
}
BENCHMARK(BM_PhraseMatcher20000)->Unit(benchmark::kMillisecond);

}  // namespace
