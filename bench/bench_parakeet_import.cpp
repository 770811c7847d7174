// The v3 recognizer's set made from NVIDIA's Parakeet TDT 0.6B v3 checkpoint
// (Velomir/ASR/ParakeetImport/ParakeetSetMaking.hpp), the download not counted: the checkpoint's
// folder (config.json, model.safetensors, tokenizer.json; `velomir-dev parakeet fetch FOLDER`
// makes one) in QUENDRA_REAL_PARAKEET_CHECKPOINT. Registered only when that is set; one run each
// of the int8 and the fp16 set, into a scratch folder removed after. cpu_s is the process's user
// and system time of the run, peak_rss_MiB its peak resident set from the run's start (the heap
// trimmed first). The threads are the machine's: pin them (taskset -c 0-7) for "8 threads".
#include "Velomir/ASR/ParakeetImport/ParakeetSetMaking.hpp"
#include "bench/PeakResident.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

double processCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void makeSet(benchmark::State& state, velomir::ParakeetEncoderPrecision precision) {
    const std::filesystem::path checkpoint = std::getenv("QUENDRA_REAL_PARAKEET_CHECKPOINT");
    const auto scratch = std::filesystem::temp_directory_path() / ("bench-parakeet-import-" + std::to_string(::getpid()));
    for (auto _ : state) {
        std::filesystem::remove_all(scratch);
        const double peakAtStart = bench::restartPeakResident();
        const double cpuAtStart = processCpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        velomir::makeParakeetSet(checkpoint, scratch / "parakeet-tdt-0.6b-v3", precision);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        state.counters["cpu_s"] = processCpuSeconds() - cpuAtStart;
        state.counters["peak_rss_MiB"] = bench::peakResidentBytes() / (1 << 20);
        state.counters["rss_at_start_MiB"] = peakAtStart / (1 << 20);
    }
    std::filesystem::remove_all(scratch);
}

[[maybe_unused]] const bool registered = [] {
    if (!std::getenv("QUENDRA_REAL_PARAKEET_CHECKPOINT")) return false;
    for (const auto& [name, precision] : {std::pair{"int8", velomir::ParakeetEncoderPrecision::int8},
                                          std::pair{"fp16", velomir::ParakeetEncoderPrecision::fp16}})
        benchmark::RegisterBenchmark((std::string("BM_MakeParakeetSet/") + name).c_str(),
                                     [precision](benchmark::State& state) { makeSet(state, precision); })
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseManualTime();
    return true;
}();

}  // namespace
