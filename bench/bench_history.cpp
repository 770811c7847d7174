// The dictation history at its largest: appending 100,000 dictations one line at a time (as the
// store does, each on its queue), and loading a file of 100,000 lines back.
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/History/History.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// Both benchmarks build this many items and report iterations times this count as items processed,
// so their items-per-second rates are per dictation and stay comparable if it changes.
constexpr int kDictations = 100000;

// The result depends on n alone, so every run measures the same data. Dates step by 37.25 s, which
// puts n = 99,999 about 43 days after n = 0, and the number ending both texts keeps any two items
// from being equal.
quendra::HistoryItem dictation(int n) {
    quendra::HistoryItem item;
    item.date = foundation::dateFromTimeIntervalSinceReferenceDate(815835720.0 + n * 37.25);
    item.app = "Slack";
    item.raw = "see you at three o'clock by the main entrance power send " + std::to_string(n);
    item.text = "See you at three o'clock by the main entrance. " + std::to_string(n);
    item.scores = quendra::HeardScores{0.9300000071525574, {}, -31.5, false};
    for (const char* word : {"See", "you", "at", "three", "o'clock", "by", "the", "main", "entrance."})
        item.scores->words.push_back({word, 0.87});
    item.timing = quendra::HistoryItem::Timing{2.75, 310, 12, "rules"};
    return item;
}

// Owns a directory for one scope: the UUID keeps runs from sharing files, and the destructor
// deletes the whole tree.
struct Folder {
    std::filesystem::path path =
        foundation::Folders::temporary() / ("quendra-bench-history-" + foundation::UUID().uuidString());
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
};

void BM_HistoryAppend100k(benchmark::State& state) {
    std::vector<quendra::HistoryItem> items;
    for (int n = 0; n < kDictations; ++n) items.push_back(dictation(n));
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the history, so it is destroyed after it and the directory outlives its
        // user.
        Folder folder;
        foundation::ManualDispatcher dispatcher;
        quendra::History history(folder.path, std::nullopt, nullptr, dispatcher.mainLoop());
        state.ResumeTiming();
        for (const auto& item : items) history.append(item);
        // The wait keeps the writing inside the measured time and comes before the size on disk is
        // read.
        history.waitForWrites();
        dispatcher.manualLoop().runPending();
        benchmark::DoNotOptimize(history.bytesOnDisk());
    }
    state.SetItemsProcessed(state.iterations() * kDictations);
}

void BM_HistoryLoad100k(benchmark::State& state) {
    Folder folder;
    quendra::HistoryItems items;
    // Pushing to the front leaves the latest date first: n = 99,999 leads and n = 0 ends the list.
    for (int n = 0; n < kDictations; ++n) items.push_front(dictation(n));
    quendra::HistoryFile file(folder.path);
    file.write(items);
    state.counters["file_megabytes"] = double(file.size()) / 1e6;
    for (auto _ : state) {
        auto loaded = file.load();
        // A load that loses items would look fast, so a differing count turns the result into an
        // error.
        if (loaded.items.size() != items.size()) state.SkipWithError("the file did not load whole");
        benchmark::DoNotOptimize(loaded.items.front());
    }
    state.SetItemsProcessed(state.iterations() * kDictations);
}

}  // namespace

// Three fixed iterations bound the run, as each appends 100,000 items to a fresh folder; the load
// below leaves its count to the library.
BENCHMARK(BM_HistoryAppend100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HistoryLoad100k)->Unit(benchmark::kMillisecond);
