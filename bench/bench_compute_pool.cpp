// What one parallel region of the process's compute pool costs, at 4, 8 and all threads: a call
// of run() with one task per thread, each computing for 50 µs (a small operation's share), so
// that a region whose workers all woke at once and joined at once would take 50 µs. The counter
// overhead_us is the median region's time beyond that: waking the workers from their sleep,
// their start on a core (on a busy machine, the wait for one) and the caller's join;
// last_start_us the median time from the call to the start of its last task to start, join_us
// from the end of its last task to end to the call's return. The
// interpreter opens one such region for each operation large enough to share
// (bench_conformer_onnxruntime's regions_per_layer counts them for one layer).
#include "Platform/Foundation/ComputePool.hpp"
#include "bench/RecognizerLayer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr std::chrono::microseconds kTaskWork{50};

void wakeAndJoin(benchmark::State& state, int threads) {
    bench::useComputeThreads(threads);
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const auto tasks = static_cast<std::size_t>(threads);
    using Clock = std::chrono::steady_clock;
    const auto micros = [](Clock::duration span) { return std::chrono::duration<double, std::micro>(span).count(); };
    std::vector<double> overheads, lastStarts, joins;
    std::vector<Clock::time_point> ends(tasks);
    for (auto _ : state) {
        const auto start = Clock::now();
        std::atomic<Clock::rep> lastStart{0};
        pool.run(tasks, [&](std::size_t task) {
            const auto begun = Clock::now();
            Clock::rep seen = lastStart.load();
            while (begun.time_since_epoch().count() > seen && !lastStart.compare_exchange_weak(seen, begun.time_since_epoch().count())) {}
            while (Clock::now() < begun + kTaskWork) {}
            ends[task] = Clock::now();
        });
        const auto returned = Clock::now();
        overheads.push_back(micros(returned - start - kTaskWork));
        lastStarts.push_back(micros(Clock::duration(lastStart.load()) - start.time_since_epoch()));
        joins.push_back(micros(returned - *std::max_element(ends.begin(), ends.end())));
    }
    const auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["overhead_us"] = median(overheads);
    state.counters["last_start_us"] = median(lastStarts);
    state.counters["join_us"] = median(joins);
    state.SetLabel(std::to_string(threads) + " threads");
}

[[maybe_unused]] const bool registered = [] {
    const std::pair<std::string, int> variants[] = {{"4", 4}, {"8", 8}, {"all", bench::allCoreThreads()}};
    for (const auto& [label, threads] : variants)
        benchmark::RegisterBenchmark(("ComputePool_WakeAndJoin/threads:" + label).c_str(), wakeAndJoin, threads)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
