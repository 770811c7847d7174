// The wait a release adds on a real sound server: a capture of the test microphone of
// scripts/desktop-test (`bash scripts/desktop-test --run build-release/bench/bench_release_wait`)
// has run for 0.3 s, then ends. `finish` keeps what the server recorded before it (it asks the
// server where the source is recording and reads up to there); `stop` ends at once and drops
// it. Counters: `tail_ms`, the sound that reached the callback during the call; `longest_ms`, the
// longest call; `load`.
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/PulseAudio/PulseAudioHardware.hpp"
#include "bench/LoadAverage.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

namespace {

void BM_ReleaseWait(benchmark::State& state) {
    const bool finishing = state.range(0) == 1;
    state.SetLabel(finishing ? "finish" : "stop");
    const char* microphone = std::getenv("QUENDRA_TEST_MICROPHONE");
    if (!microphone || !*microphone) {
        state.SkipWithError("needs the sound server of scripts/desktop-test");
        return;
    }
    foundation::RunLoop loop;
    auto ticking = loop.scheduleRepeating(0.01, [] {});
    auto hardware = pulsedesktop::PulseAudioHardware::connect(loop, [] { return false; });
    if (!hardware) {
        state.SkipWithError("no sound server answered");
        return;
    }
    foundation::SerialQueue buffers("bench.buffers");
    double tailSamples = 0, longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<size_t> received = 0;
        auto opened = hardware->openInput(std::string(microphone), {}, buffers,
                                          [&](std::span<const float> buffer) { received += buffer.size(); });
        if (opened.status != 0 || opened.queue->start() != 0) {
            state.SkipWithError("the test microphone did not open");
            break;
        }
        loop.runUntil([&] { return received >= 4800; }, 10);
        state.ResumeTiming();
        const size_t before = received;
        const auto began = std::chrono::steady_clock::now();
        if (finishing) opened.queue->finish();
        else opened.queue->stop();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        tailSamples += double(received - before);
        state.PauseTiming();
        opened.queue.reset();
        state.ResumeTiming();
    }
    ticking.invalidate();
    state.counters["tail_ms"] = benchmark::Counter(tailSamples / 16.0, benchmark::Counter::kAvgIterations);
    state.counters["longest_ms"] = longest;
    state.counters["load"] = bench::loadAverage();
}
BENCHMARK(BM_ReleaseWait)->Arg(1)->Arg(0)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
