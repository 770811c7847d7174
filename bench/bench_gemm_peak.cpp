// The machine's single-precision GEMM peak beside the interpreter's own products: oneDNN's sgemm
// on its own OpenMP threads (not the compute pool) on square products of 2048 and on the
// recognizer layer's largest product (188 × 1024 by 1024 × 4096), and the interpreter's tiled
// product of that shape on the compute pool (weight in fp32 or fp16), on one thread and on all
// cores. Counter: GFLOP/s (two per multiply-add).
#include "Platform/CoreML/MLProgram/MatrixProduct.hpp"
#include "Platform/Foundation/ComputePool.hpp"

#include <benchmark/benchmark.h>
#include <oneapi/dnnl/dnnl.h>
#include <omp.h>

#include <random>
#include <string>
#include <vector>

namespace {

void multiply(benchmark::State& state, int threads, dnnl_dim_t m, dnnl_dim_t k, dnnl_dim_t n) {
    omp_set_num_threads(threads);
    std::vector<float> a(std::size_t(m * k)), b(std::size_t(k * n)), c(std::size_t(m * n));
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(-1, 1);
    for (auto& value : a) value = uniform(generator);
    for (auto& value : b) value = uniform(generator);
    for (auto _ : state) {
        if (dnnl_sgemm('N', 'N', m, n, k, 1.0f, a.data(), k, b.data(), n, 0.0f, c.data(), n) != dnnl_success) {
            state.SkipWithError("dnnl_sgemm failed");
            return;
        }
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["GFLOP/s"] = benchmark::Counter(2e-9 * double(m) * double(k) * double(n),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

// The interpreter's own tiled products on the compute pool, the weight (n × k, read transposed as
// linear does) in fp32 or fp16.
void multiplyTiled(benchmark::State& state, int threads, bool halfWeight, std::size_t m, std::size_t k, std::size_t n) {
    foundation::ComputePool::shared().setConcurrency(std::size_t(threads));
    std::vector<float> a(m * k), b(k * n), c(m * n);
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(-1, 1);
    for (auto& value : a) value = uniform(generator);
    for (auto& value : b) value = uniform(generator);
    std::vector<accelerate::Float16> halves(b.size());
    accelerate::convertFloatToHalf(b, halves);
    const coreml::mlprogram::MatrixElements weight =
        halfWeight ? coreml::mlprogram::MatrixElements(halves.data()) : coreml::mlprogram::MatrixElements(b.data());
    for (auto _ : state) {
        coreml::mlprogram::multiplyMatrices(a.data(), false, weight, true, c.data(), m, k, n);
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["GFLOP/s"] = benchmark::Counter(2e-9 * double(m) * double(k) * double(n),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

[[maybe_unused]] const bool gemmPeakRegistered = [] {
    const int all = omp_get_num_procs();
    const auto suffix = [](int threads) { return "/threads:" + std::string(threads == 1 ? "1" : "all"); };
    // The interpreter's products first: oneDNN's own OpenMP threads, once started, would still be
    // waiting for work while the pool's threads run.
    for (const int threads : {1, all})
        for (const bool half : {false, true})
            benchmark::RegisterBenchmark(("InterpreterProduct/encoder_feed_forward/" + std::string(half ? "fp16" : "fp32") +
                                          "_weight" + suffix(threads))
                                             .c_str(),
                                         multiplyTiled, threads, half, 188, 1024, 4096)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    for (const int threads : {1, all}) {
        benchmark::RegisterBenchmark(("GemmPeak/square2048" + suffix(threads)).c_str(), multiply, threads, 2048, 2048, 2048)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("GemmPeak/encoder_feed_forward" + suffix(threads)).c_str(), multiply, threads, 188,
                                     1024, 4096)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
