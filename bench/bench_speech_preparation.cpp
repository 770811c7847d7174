// Preparing a long selection for reading aloud, in the optimized style (headers, stamps, code
// tokens gone, clock times said naturally), over text dense with times, dates, numbers, paths and
// addresses: the time a byte costs should stay flat as the text grows.
#include "Sources/Quendra/ReadAloud/SpeechPreparation.hpp"

#include "Platform/Foundation/Calendar/TimeZone.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

std::string selection(std::size_t bytes) {
    const std::string_view mixed[] = {
        "The build at 2026-12-28T09:30:00Z took 3:45 and ran from 9:15 to 10:40 UTC; see https://example.com/a/b. ",
        "Meet at 14:30 CET on 3 May, bring 42 items and the file ~/notes/plan.md before 7:05 pm. ",
        "Commit a1b2c3d4e5 fixed #12345 at 0930Z, 12.5 kg shipped in the 1990s. ",
        "- a list item with **bold** words and `code` in it\n",
    };
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i) text += mixed[i % 4];
    return text;
}

void BM_PrepareALongSelectionForSpeech(benchmark::State& state) {
    const std::string text = selection(static_cast<std::size_t>(state.range(0)));
    const auto zone = foundation::TimeZone::utc();
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(quendra::ReadAloud::prepareForSpeech(text, true, false, zone, now));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PrepareALongSelectionForSpeech)->Arg(30 << 10)->Arg(300 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
