#pragma once
// The cores' own multiply-add ceilings, for the benchmarks that set a kernel's rate beside them:
// a loop of nothing but fused multiply-adds in registers (the fp16 panels' kernel multiplies in
// float32 FMA), and the s8 × s16 panels' own inner loop on operands in the first-level cache
// (per pair of depths of 16 weight rows widened from bytes to 16 bits, against 6 vectors' 16-bit
// pairs: 2 vpmovsxbw, 6 broadcasts, 12 vpmaddwd, 12 vpaddd, 192 multiply-adds), each run by
// `threads` threads at once, each kept to a processor of its own among those the process may
// run on (a fresh thread otherwise may share a core with another for some milliseconds before the
// scheduler moves it, and the ceiling read as little as half of what the cores do). Rates are
// multiply-adds a second, over the wall time of them all (GFLOP are twice that). Only on x86-64
// with AVX2 and FMA; elsewhere NaN.
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "Platform/CoreML/MLProgram/PanelKernel.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace bench {

enum class PeakLoop { floatFma, s8s16 };

#if defined(__x86_64__)
namespace peakloops {

// 12 chains of FMA, 8 lanes each: two FMA pipes of 4 cycles' latency kept full. Returns a value
// of the chains so that none is dropped.
[[gnu::target("avx2,fma")]] inline float fmaChains(std::size_t rounds) {
    __m256 c[12];
    for (int i = 0; i < 12; ++i) c[i] = _mm256_set1_ps(0.001f * float(i));
    const __m256 a = _mm256_set1_ps(0.999999f), b = _mm256_set1_ps(1e-7f);
    for (std::size_t r = 0; r < rounds; ++r) {
#pragma GCC unroll 12
        for (int i = 0; i < 12; ++i) c[i] = _mm256_fmadd_ps(c[i], a, b);
    }
    __m256 total = c[0];
    for (int i = 1; i < 12; ++i) total = _mm256_add_ps(total, c[i]);
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, total);
    return lanes[0];
}
inline constexpr double kFmaMultiplyAddsPerRound = 12 * 8;

// The int8 panels' own inner loop (PanelKernel.hpp's sumPairsOfSix: 6 vectors by a panel of 16
// rows, 12 accumulators) over 256 pairs of depths, its 8 KB panel and 6 KB of vectors in the
// first-level cache, again and again.
PANEL_KERNEL inline std::int32_t s8s16Steps(std::size_t rounds) {
    constexpr std::size_t kPairs = coreml::mlprogram::panelkernel::kPairsPerFlush;
    alignas(32) static thread_local std::int8_t panel[kPairs * 32];
    alignas(32) static thread_local std::int16_t vectors[6][kPairs * 2];
    alignas(32) std::int32_t sums[6 * 16] = {};
    for (std::size_t i = 0; i < sizeof panel; ++i) panel[i] = std::int8_t(int(i * 7 % 255) - 127);
    for (std::size_t r = 0; r < 6; ++r)
        for (std::size_t i = 0; i < kPairs * 2; ++i) vectors[r][i] = std::int16_t(int((r + 1) * i % 511) - 255);
    const std::int16_t* rows[6] = {vectors[0], vectors[1], vectors[2], vectors[3], vectors[4], vectors[5]};
    std::int32_t kept = 0;
    for (std::size_t round = 0; round < rounds; ++round) {
        coreml::mlprogram::panelkernel::sumPairsOfSix<false>(kPairs, rows, panel, sums);
        kept += sums[round % 96];
    }
    return kept;
}
inline constexpr double kS8s16MultiplyAddsPerRound = double(coreml::mlprogram::panelkernel::kPairsPerFlush) * 12 * 16;

}  // namespace peakloops

// The processors this process may run on.
inline std::vector<int> allowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> processors;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set)) processors.push_back(cpu);
    return processors;
}

// Keeps the calling thread to `processor`.
inline void keepToProcessor(int processor) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
}

// Multiply-adds a second of `loop` on `threads` threads at once, each doing `multiplyAddsEach`
// (about; whole rounds), thread t on the process's processor t (modulo their count).
inline double peakMultiplyAddsPerSecond(PeakLoop loop, int threads, double multiplyAddsEach) {
    const bool fma = loop == PeakLoop::floatFma;
    const double perRound = fma ? peakloops::kFmaMultiplyAddsPerRound : peakloops::kS8s16MultiplyAddsPerRound;
    const auto rounds = static_cast<std::size_t>(multiplyAddsEach / perRound);
    std::vector<double> kept(std::size_t(threads), 0);
    const std::vector<int> processors = allowedProcessors();
    std::vector<std::thread> team;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t)
        team.emplace_back([&, t] {
            if (!processors.empty()) keepToProcessor(processors[std::size_t(t) % processors.size()]);
            kept[std::size_t(t)] = fma ? double(peakloops::fmaChains(rounds)) : double(peakloops::s8s16Steps(rounds));
        });
    for (std::thread& thread : team) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    volatile double sink = kept.front();
    (void)sink;
    return double(threads) * double(rounds) * perRound / seconds;
}
#else
inline double peakMultiplyAddsPerSecond(PeakLoop, int, double) { return NAN; }
#endif

}  // namespace bench
