// The import of Kokoro's public ONNX export into the seven-stage set the speech package loads
// (KokoroOnnxImport::writeModelSet): onnx/model.onnx read, its graph cut into the stages, each
// written as a compiled bundle with its weights streamed to the weight file, then vocab.json and
// the fixed style, into a scratch folder.
//   RealWeights: onnx-community/Kokoro-82M-v1.0-ONNX, the folder holding onnx/model.onnx and
//     tokenizer.json given in QUENDRA_REAL_KOKORO_EXPORT (scripts/real-models kokoro bench gives
//     its download); registered only when that is set. Three runs, each into a folder of its own.
// Counters: peak_rss_MiB, the peak resident set from the heap's trim before a run to its end (the
// highest of the runs); set_MiB, what the set holds on disk; load, the machine's one-minute load
// average at the end. The goal is at most 30 s and 2 GiB.
#include "Velomir/TTS/Kokoro/KokoroOnnxImport.hpp"
#include "bench/LoadAverage.hpp"
#include "bench/PeakResident.hpp"
#include "bench/ScratchFolder.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

double megabytesOnDisk(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) bytes += entry.file_size();
    return double(bytes) / double(1 << 20);
}

void BM_KokoroImport_RealWeights(benchmark::State& state) {
    const fs::path exported = std::getenv("QUENDRA_REAL_KOKORO_EXPORT");
    bench::ScratchFolder scratch("bench-kokoro-import");
    double peak = 0, setMegabytes = 0;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = scratch.path() / ("set-" + std::to_string(++run));
        const double before = bench::restartPeakResident();
        state.ResumeTiming();
        velomir::KokoroOnnxImport::writeModelSet(exported / "onnx" / "model.onnx", exported / "tokenizer.json", folder);
        state.PauseTiming();
        peak = std::max(peak, std::max(before, bench::peakResidentBytes()));
        setMegabytes = megabytesOnDisk(folder);
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.counters["peak_rss_MiB"] = peak / double(1 << 20);
    state.counters["set_MiB"] = setMegabytes;
    state.counters["load"] = bench::loadAverage();
}
[[maybe_unused]] const bool realWeightsRegistered = [] {
    if (!std::getenv("QUENDRA_REAL_KOKORO_EXPORT")) return false;
    benchmark::RegisterBenchmark("BM_KokoroImport_RealWeights", BM_KokoroImport_RealWeights)
        ->Unit(benchmark::kSecond)
        ->Iterations(3)
        ->UseRealTime();
    return true;
}();

}  // namespace
