// The log checker at the largest log it reads: 50 MiB written over 7 days (launches, dictations
// with their level lines, pastes, lines no shape allows), checked against the built-in rules.
#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/LogCheck/LogCheck.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Appends whole entries until the text reaches the target, so the result can end a little past it,
// by less than one entry. The 256 bytes reserved beyond the target hold that last entry, so the
// string doesn't reallocate while it grows.
std::string generatedLog() {
    const size_t target = static_cast<size_t>(quendra::LogCheck::kLogTailBytes);
    const auto start = *foundation::parseISO8601("2026-10-24T00:00:00Z");
    std::string text;
    text.reserve(target + 256);
    // About 650,000 entries in 604,800 seconds: one stamp per second, a few repeated.
    for (long n = 0; text.size() < target; ++n) {
        std::string stamp = "[";
        // Integer division spreads the entries over the week without a stamp going backwards:
        // entries 0 and 1 fall in second 0, entry 2 in second 1, entries 18 and 19 both in second
        // 17, and entry 640,000 in second 604,799. The product reaches about 3.9e11, so it needs a
        // 64-bit long.
        stamp.append(foundation::iso8601UTC(start + std::chrono::seconds(n * 604'799 / 640'000))).append("] ");
        switch (n % 8) {
        case 0:
            // 4000 is a multiple of 8, so this test can succeed inside case 0: one launch line per
            // 4000 entries, about 63 minutes of log time.
            if (n % 4000 == 0) text += stamp + "launch route: nothing (version 1.0.5, last seen 1.0.5)\n";
            else text += stamp + "mic start: AirPods Pro (kept open after the last dictation): queue 3 ms\n";
            break;
        case 1:
            text += stamp + "mic=0.12s live=2.40s audio=2.5s words=12 site=mail.example.org\n"
                            "  mic-levels: overall=-31dB zeros=0% last 2s=-31 -33\n";
            break;
        case 2: text += stamp + "paste: ax=true into Mail for someone@example.com\n"; break;
        case 3: text += stamp + "hands-free finished by the phrase \"send it now please\"\n"; break;
        case 4: text += stamp + "running from /home/alice/Applications/Quendra\n"; break;
        case 5: text += stamp + "a line of a kind no rule allows, with some words in it\n"; break;
        case 6: text += stamp + "hotkey pressed but ignored: app is transcribing\n"; break;
        // The stamp goes unused here: the line is indented and follows the hotkey entry of case 6.
        default: text += "  raw: words that were dictated and must never be kept\n"; break;
        }
    }
    return text;
}

void BM_LogCheck50MiBWeek(benchmark::State& state) {
    const std::string log = generatedLog();
    auto rules = quendra::LogCheck::Rules::builtIn();
    if (!rules) {
        state.SkipWithError("the built-in rules don't load");
        return;
    }
    // Holds the last run's figure; the log and the rules are the same in each run.
    int64_t kept = 0;
    for (auto _ : state) {
        quendra::LogCheck::Result result = quendra::LogCheck::check(log, rules);
        kept = result.kept;
        benchmark::DoNotOptimize(result);
    }
    state.counters["kept"] = static_cast<double>(kept);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(log.size()));
}
BENCHMARK(BM_LogCheck50MiBWeek)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
