// The wait after the end of speech for a long paragraphDictation at the smart level: the whole text
// formatted at the end against paragraph chunks formatted in the background while the user
// speaks, so that only the last chunk is left at the end. The model answers after a fixed
// latency (argument 0), or after that latency plus a time per character it rewrites (argument 1),
// as a generating model does.
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/testdata/TwelveSentences.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr auto modelLatency = std::chrono::milliseconds(40);
constexpr auto perCharacter = std::chrono::microseconds(100);

std::string paragraphDictation() { return quendra::testdata::twelveSentences(); }

void useModel(bool lengthMatters) {
    quendra::Cleaner::setTestFormatter([lengthMatters](const std::string& text) {
        std::this_thread::sleep_for(modelLatency + (lengthMatters ? perCharacter * long(text.size()) : perCharacter * 0));
        return text;
    });
    quendra::setTimeLimitOverride(0.0);
}

void BM_EndWaitWholeText(benchmark::State& state) {
    useModel(state.range(0) != 0);
    quendra::Cleaner::setWholeTextOnly(true);
    quendra::Cleaner cleaner;
    const std::string text = paragraphDictation();
    for (auto _ : state) benchmark::DoNotOptimize(cleaner.clean(text, quendra::CleanupLevel::smart, "Notes", false));
    quendra::Cleaner::setWholeTextOnly(false);
}
BENCHMARK(BM_EndWaitWholeText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EndWaitChunks(benchmark::State& state) {
    useModel(state.range(0) != 0);
    quendra::Cleaner cleaner;
    const std::string text = paragraphDictation();
    for (auto _ : state) {
        state.PauseTiming();
        cleaner.paragraphCache().reset();
        cleaner.prefetch(text, quendra::CleanupLevel::smart, "Notes");  // while the user speaks
        cleaner.paragraphCache().waitForBackground();
        state.ResumeTiming();
        benchmark::DoNotOptimize(cleaner.clean(text, quendra::CleanupLevel::smart, "Notes", false));
    }
}
BENCHMARK(BM_EndWaitChunks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
