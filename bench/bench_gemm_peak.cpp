// The machine's single-precision GEMM peak beside the interpreter's own products: oneDNN's sgemm
// on its own OpenMP threads (not the compute pool) on square products of 2048 and on the
// recognizer layer's largest product (188 × 1024 by 1024 × 4096), and the interpreter's tiled
// products of the layer's shapes on the compute pool (weight in fp32, in fp16 widened tile by
// tile, or in fp16 packed once in panels) at 1, 4, 8 threads and on all cores. Counter: GFLOP/s (two per multiply-add).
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

// How the interpreter's product reads its weight.
enum class WeightForm { fp32, fp16Widened, fp16Panels };

// The interpreter's own tiled products on the compute pool, the weight (n × k) read transposed
// as linear does, or (weightOnTheLeft) m × k on the left of the k × n activations as a pointwise
// convolution does: in fp32, in fp16 widened tile by tile, or in fp16 packed once in panels.
void multiplyTiled(benchmark::State& state, int threads, WeightForm form, bool weightOnTheLeft, std::size_t m,
                   std::size_t k, std::size_t n) {
    foundation::ComputePool::shared().setConcurrency(std::size_t(threads));
    const std::size_t weightSize = (weightOnTheLeft ? m : n) * k, activationSize = (weightOnTheLeft ? n : m) * k;
    std::vector<float> activations(activationSize), weight(weightSize), c(m * n);
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(-1, 1);
    for (auto& value : activations) value = uniform(generator);
    for (auto& value : weight) value = uniform(generator);
    std::vector<accelerate::Float16> halves(weight.size());
    accelerate::convertFloatToHalf(weight, halves);
    const coreml::mlprogram::LazyHalfPanels panels(halves.data(), halves.size());
    const coreml::mlprogram::MatrixElements elements =
        form == WeightForm::fp32          ? coreml::mlprogram::MatrixElements(weight.data())
        : form == WeightForm::fp16Widened ? coreml::mlprogram::MatrixElements(halves.data())
                                          : coreml::mlprogram::MatrixElements(halves.data(), &panels);
    if (form == WeightForm::fp16Panels && !panels.panels(k)) {
        state.SkipWithError("this processor does not run the panel kernel");
        return;
    }
    for (auto _ : state) {
        if (weightOnTheLeft) coreml::mlprogram::multiplyMatrices(elements, false, activations.data(), false, c.data(), m, k, n);
        else coreml::mlprogram::multiplyMatrices(activations.data(), false, elements, true, c.data(), m, k, n);
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["GFLOP/s"] = benchmark::Counter(2e-9 * double(m) * double(k) * double(n),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}

struct ProductShape {
    const char* name;
    bool weightOnTheLeft;
    std::size_t m, k, n;
};

[[maybe_unused]] const bool registered = [] {
    const int all = omp_get_num_procs();
    const auto suffix = [all](int threads) { return "/threads:" + (threads == all ? std::string("all") : std::to_string(threads)); };
    // The encoder layer's products for a 15 s window (188 rows) and a 30 s one (375): the
    // feed-forward's up and down projections, attention's projections, the pointwise convolution.
    const ProductShape shapes[] = {{"encoder_feed_forward", false, 188, 1024, 4096}, {"feed_forward_375", false, 375, 1024, 4096},
                                   {"feed_forward_down", false, 188, 4096, 1024},    {"attention_projection", false, 188, 1024, 1024},
                                   {"pointwise_conv", true, 2048, 1024, 188}};
    const std::pair<WeightForm, const char*> forms[] = {
        {WeightForm::fp32, "fp32_weight"}, {WeightForm::fp16Widened, "fp16_weight"}, {WeightForm::fp16Panels, "fp16_panels"}};
    // The interpreter's products first: oneDNN's own OpenMP threads, once started, would still be
    // waiting for work while the pool's threads run.
    for (const int threads : {1, 4, 8, all})
        for (const ProductShape& shape : shapes)
            for (const auto& [form, formName] : forms)
                benchmark::RegisterBenchmark(("InterpreterProduct/" + std::string(shape.name) + "/" + formName + suffix(threads)).c_str(),
                                             multiplyTiled, threads, form, shape.weightOnTheLeft, shape.m, shape.k, shape.n)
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
