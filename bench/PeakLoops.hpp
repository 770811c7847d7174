#pragma once
// The cores' own multiply-add ceilings on the panel road the products take (PanelRoads.hpp), for
// the benchmarks that set a kernel's rate beside them: a loop of nothing but fused multiply-adds
// in registers (the float panels multiply in float32 FMA: ymm on the 256-bit roads, zmm on the
// 512-bit ones), and the 8-bit panels' own inner step on operands in the first-level cache (on
// the avx2 road its s8 × s16 loop as written, per pair of depths of 16 weight rows widened to 16
// bits against 6 vectors' pairs: 2 vpmovsxbw, 6 broadcasts, 12 vpmaddwd, 12 vpaddd; on another
// road its own group sums, PanelRoads.hpp's QuantizedGroupSums, 6 vectors by 4 panels; by 8-bit
// activations the byte group sums, ByteGroupSums, the same 6 by 4).
//
// A ceiling is taken by one process per core, each kept to a processor of its own among those
// this process may run on, all at once: each times its loop by its own CPU time, so that a
// process the scheduler preempts on a shared machine does not lower it, and the ceiling is the
// sum of their rates (peakMultiplyAddsPerSecond). Threads of one process timed together by the
// wall, until the last ends, ran to the slowest of them: one preempted thread lowered the whole
// ceiling, and shares of it read high (threadsMultiplyAddsPerSecond, kept to compare). Rates are
// multiply-adds a second (GFLOP are twice that). Only on x86-64 with AVX2 and FMA; elsewhere NaN.
#include "Platform/CoreML/MLProgram/Panels/PanelKernel.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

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

// The same on zmm: 24 chains of 16 lanes (the 512-bit kernel's 6 × 4 accumulators).
[[gnu::target("avx512f")]] inline float wideFmaChains(std::size_t rounds) {
    __m512 c[24];
    for (int i = 0; i < 24; ++i) c[i] = _mm512_set1_ps(0.001f * float(i));
    const __m512 a = _mm512_set1_ps(0.999999f), b = _mm512_set1_ps(1e-7f);
    for (std::size_t r = 0; r < rounds; ++r) {
#pragma GCC unroll 24
        for (int i = 0; i < 24; ++i) c[i] = _mm512_fmadd_ps(c[i], a, b);
    }
    __m512 total = c[0];
    for (int i = 1; i < 24; ++i) total = _mm512_add_ps(total, c[i]);
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, total);
    return lanes[0];
}
inline constexpr double kWideFmaMultiplyAddsPerRound = 24 * 16;

// The avx2 road's int8 inner loop (PanelKernel.hpp's sumPairsOfSix: 6 vectors by a panel of 16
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

// Another road's int8 step: its group sums of 6 vectors by 4 panels over 256 pairs of depths
// (16 KB of panels, 6 KB of vectors, in the first-level cache), made before the processes start;
// by 8-bit activations (chosenActivationBits()), the byte sums over 512 depths, 128 quads.
class RoadGroupSums {
public:
    static constexpr std::size_t kDepth = 2 * coreml::mlprogram::panelkernel::kPairsPerFlush, kRows = 64;

    RoadGroupSums() : levels_(kRows * kDepth), vectors_(6 * kDepth), bytes_(6 * kDepth), sums_(6 * kRows) {
        for (std::size_t i = 0; i < levels_.size(); ++i) levels_[i] = std::int8_t(int(i * 7 % 255) - 127);
        for (std::size_t i = 0; i < vectors_.size(); ++i) vectors_[i] = std::int16_t(int(i * 5 % 511) - 255);
        for (std::size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = std::uint8_t(i * 5 % 256);
        rows_.values = levels_.data(), rows_.rows = kRows, rows_.columns = kDepth;
        rows_.scales.assign(kRows, 1.0f), rows_.zeros.assign(kRows, 0.0f);
        panels_ = std::make_unique<coreml::mlprogram::QuantizedPanels>(rows_, coreml::mlprogram::chosenActivationBits());
    }
    double run(std::size_t rounds) {
        const coreml::mlprogram::PanelRoadKernels& kernels = coreml::mlprogram::chosenPanelRoadKernels();
        if (panels_->activationBits() == coreml::mlprogram::ActivationBits::eight) {
            const std::uint8_t* group[6];
            for (std::size_t r = 0; r < 6; ++r) group[r] = bytes_.data() + r * kDepth;
            for (std::size_t round = 0; round < rounds; ++round) kernels.sumByteGroup(*panels_, 0, kRows / 16, group, 6, sums_.data(), false);
        } else {
            const std::int16_t* group[6];
            for (std::size_t r = 0; r < 6; ++r) group[r] = vectors_.data() + r * kDepth;
            for (std::size_t round = 0; round < rounds; ++round)
                kernels.sumQuantizedGroup(*panels_, 0, kRows / 16, group, 6, sums_.data(), false);
        }
        return sums_[rounds % sums_.size()];
    }
    static constexpr double kMultiplyAddsPerRound = double(kDepth) * 6 * kRows;

private:
    std::vector<std::int8_t> levels_;
    std::vector<std::int16_t> vectors_;
    std::vector<std::uint8_t> bytes_;
    std::vector<double> sums_;
    coreml::mlprogram::QuantizedRows rows_;
    std::unique_ptr<coreml::mlprogram::QuantizedPanels> panels_;
};

// Whether the int8 ceiling is the chosen road's group sums rather than the avx2 road's loop
// written out: on any other road, or by 8-bit activations.
inline bool int8CeilingOnRoadSums() {
    using namespace coreml::mlprogram;
    return chosenActivationBits() == ActivationBits::eight || chosenPanelRoads().of(PanelWork::quantizedSums) != PanelRoad::avx2;
}

inline bool wideRoad() {
    using coreml::mlprogram::PanelWork;
    const coreml::mlprogram::PanelRoad road = coreml::mlprogram::chosenPanelRoads().of(PanelWork::halfPanels);
    return road == coreml::mlprogram::PanelRoad::avx512 || road == coreml::mlprogram::PanelRoad::avx512Vnni;
}

// Where the loops' values go, so that none is dropped.
inline volatile double kept = 0;

// `loop` on the chosen road for about `multiplyAddsEach` (whole rounds): the multiply-adds done.
inline double runLoop(PeakLoop loop, double multiplyAddsEach, RoadGroupSums* groupSums) {
    if (loop == PeakLoop::floatFma) {
        const double perRound = wideRoad() ? kWideFmaMultiplyAddsPerRound : kFmaMultiplyAddsPerRound;
        const auto rounds = static_cast<std::size_t>(multiplyAddsEach / perRound);
        kept = wideRoad() ? wideFmaChains(rounds) : fmaChains(rounds);
        return double(rounds) * perRound;
    }
    if (groupSums) {
        const auto rounds = static_cast<std::size_t>(multiplyAddsEach / RoadGroupSums::kMultiplyAddsPerRound);
        kept = groupSums->run(rounds);
        return double(rounds) * RoadGroupSums::kMultiplyAddsPerRound;
    }
    const auto rounds = static_cast<std::size_t>(multiplyAddsEach / kS8s16MultiplyAddsPerRound);
    kept = s8s16Steps(rounds);
    return double(rounds) * kS8s16MultiplyAddsPerRound;
}

inline double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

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

// One ceiling taken by processes apart: their rates, each its work over its own CPU time.
struct CoresApart {
    std::vector<double> rates;

    double sum() const {
        double total = 0;
        for (const double rate : rates) total += rate;
        return total;
    }
    // The slowest process's rate over the fastest's.
    double spread() const {
        if (rates.empty()) return NAN;
        const auto [slowest, fastest] = std::minmax_element(rates.begin(), rates.end());
        return *slowest / *fastest;
    }
};

// `loop` on `cores` processes at once, process t on this process's processor t (modulo their
// count), each doing about `multiplyAddsEach` after a tenth of that to warm up, timed by its own
// CPU time. A process forked from this one runs only the loop and writes its rate to a pipe.
inline CoresApart peakOfCoresApart(PeakLoop loop, int cores, double multiplyAddsEach) {
    const std::vector<int> processors = allowedProcessors();
    // Everything a process reads is made before the first fork (the road chosen, its panels).
    std::unique_ptr<peakloops::RoadGroupSums> groupSums;
    if (loop == PeakLoop::s8s16 && peakloops::int8CeilingOnRoadSums()) groupSums = std::make_unique<peakloops::RoadGroupSums>();
    peakloops::wideRoad();
    CoresApart result;
    std::vector<std::pair<pid_t, int>> children;  // pid, the pipe's reading end
    for (int t = 0; t < cores; ++t) {
        int ends[2];
        if (::pipe(ends) != 0) break;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            if (!processors.empty()) keepToProcessor(processors[std::size_t(t) % processors.size()]);
            peakloops::runLoop(loop, multiplyAddsEach / 10, groupSums.get());
            const double begin = peakloops::threadCpuSeconds();
            const double work = peakloops::runLoop(loop, multiplyAddsEach, groupSums.get());
            const double rate = work / (peakloops::threadCpuSeconds() - begin);
            [[maybe_unused]] const ssize_t written = ::write(ends[1], &rate, sizeof rate);
            ::_exit(0);
        }
        ::close(ends[1]);
        if (pid < 0) {
            ::close(ends[0]);
            break;
        }
        children.emplace_back(pid, ends[0]);
    }
    for (const auto& [pid, reading] : children) {
        double rate = NAN;
        if (::read(reading, &rate, sizeof rate) == ssize_t(sizeof rate)) result.rates.push_back(rate);
        ::close(reading);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    return result;
}

// The ceiling of `cores` cores: the sum of their processes' rates (peakOfCoresApart).
inline double peakMultiplyAddsPerSecond(PeakLoop loop, int cores, double multiplyAddsEach) {
    return peakOfCoresApart(loop, cores, multiplyAddsEach).sum();
}

// The former ceiling, kept to compare: `threads` threads of this process at once, each on a
// processor of its own, their work over the wall time until the last of them ends.
inline double threadsMultiplyAddsPerSecond(PeakLoop loop, int threads, double multiplyAddsEach) {
    std::vector<std::unique_ptr<peakloops::RoadGroupSums>> groupSums(static_cast<std::size_t>(threads));  // each thread's own
    if (loop == PeakLoop::s8s16 && peakloops::int8CeilingOnRoadSums())
        for (auto& sums : groupSums) sums = std::make_unique<peakloops::RoadGroupSums>();
    std::vector<double> work(std::size_t(threads), 0);
    const std::vector<int> processors = allowedProcessors();
    std::vector<std::thread> team;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t)
        team.emplace_back([&, t] {
            if (!processors.empty()) keepToProcessor(processors[std::size_t(t) % processors.size()]);
            work[std::size_t(t)] = peakloops::runLoop(loop, multiplyAddsEach, groupSums[std::size_t(t)].get());
        });
    for (std::thread& thread : team) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double total = 0;
    for (const double done : work) total += done;
    return total / seconds;
}
#else
inline double peakMultiplyAddsPerSecond(PeakLoop, int, double) { return NAN; }
inline double threadsMultiplyAddsPerSecond(PeakLoop, int, double) { return NAN; }
#endif

}  // namespace bench
