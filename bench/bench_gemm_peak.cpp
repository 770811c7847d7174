// The machine's single-precision GEMM peak beside the interpreter's own products: oneDNN's sgemm
// on its own OpenMP threads (not the compute pool) on square products of 2048 and on the
// recognizer layer's largest product (188 × 1024 by 1024 × 4096), and the interpreter's tiled
// product of that shape on the compute pool (weight in fp32, in fp16 widened tile by tile, or in
// fp16 packed once in panels), on one thread and on all cores; the fp16 panels against the fp16
// weight widened tile by tile, interleaved, on the layer's product shapes at 1, 4, 8 threads and
// on all cores (panels_per_widened, the median of the pairs' ratios; a pointwise convolution's
// kernel on its panels takes the convolution's road, multiplyWeightByVectors, its image's columns
// written as rows by the product's own region); on one thread the panels
// against oneDNN's sgemm of the whole product on the weight in fp32, interleaved likewise
// (panels_per_sgemm); the panel kernel on operands that stay in the second-level cache, its
// own ceiling (PanelKernelInCache); the int8 products' quantizing of their activations alone
// (ActivationQuantizing); a matmul of attention's on float panels (FloatPanelProduct); and the
// fp16 and int8 panels' rate per CPU-second on 1 and 8 threads (RatePerCore: GFLOP_per_cpu_s, the product's work over the process's CPU time, which
// the machine's other load leaves alone where it moves the wall time; on 8 threads against 1 it
// says how much slower each busy core multiplies); and the same rate when 8 threads each multiply
// a product of their own (weight, activations and results their own) on themselves, without the
// pool (RatePerCoreUnshared: the work over all their CPU time, and the slowest, median and
// fastest thread's rate over its own; against RatePerCore on 1 thread, how much of a busy core's
// slowing is the machine's, and against RatePerCore on 8, how much is the sharing of one product).
// The cores' own ceilings taken both ways (CoresApartPeak: one process a core, summed, against
// threads timed together). Counter: GFLOP/s (two per multiply-add).
#include "Platform/CoreML/MLProgram/Panels/FloatPanels.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"
#include "Platform/CoreML/MLProgram/Panels/QuantizedPanels.hpp"
#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"
#include "Platform/Foundation/ComputePool.hpp"
#include "bench/LoadAverage.hpp"
#include "bench/PeakLoops.hpp"

#include <benchmark/benchmark.h>
#include <oneapi/dnnl/dnnl.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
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
enum class WeightForm { fp32, fp16Widened, fp16Panels, int8Panels };

struct ProductShape {
    const char* name;
    bool weightOnTheLeft;  // m × k on the left of the k × n activations, as a pointwise convolution's kernel
    std::size_t m, k, n;   // else the weight is n × k, read transposed as linear does
};

// One of the interpreter's tiled products on the compute pool, its weight in fp32, in fp16
// widened tile by tile, or in fp16 packed once in panels (before the first timed run).
class TiledProduct {
public:
    TiledProduct(const ProductShape& shape, WeightForm form)
        : shape_(shape), activations_(values((shape.weightOnTheLeft ? shape.n : shape.m) * shape.k, 7)),
          weight_(values((shape.weightOnTheLeft ? shape.m : shape.n) * shape.k, 8)), halves_(weight_.size()),
          panels_(halves_.data(), halves_.size()), c_(shape.m * shape.n), form_(form) {
        accelerate::convertFloatToHalf(weight_, halves_);
        if (form == WeightForm::int8Panels) quantizeWeight();
        if (form != WeightForm::fp16Panels && form != WeightForm::int8Panels) return;
        const bool runs = shape.weightOnTheLeft ? coreml::mlprogram::leftWeightRunsOnVectors(elements(), shape.k)
                          : form == WeightForm::fp16Panels ? panels_.panels(shape.k) != nullptr
                                                           : elements().quantizedPanels->panels(shape.k) != nullptr;
        if (!runs) throw std::runtime_error("no panel kernel here");
        if (shape.weightOnTheLeft) vectors_.resize(shape.n * shape.k);
    }
    void run() {
        const coreml::mlprogram::MatrixElements elements = this->elements();
        if (shape_.weightOnTheLeft && (form_ == WeightForm::fp16Panels || form_ == WeightForm::int8Panels))
            coreml::mlprogram::multiplyWeightByVectors(elements, shape_.m, shape_.k, shape_.n, writeImageColumns(), vectors_.data(),
                                                       c_.data(), shape_.n);
        else if (shape_.weightOnTheLeft)
            coreml::mlprogram::multiplyMatrices(elements, false, activations_.data(), false, c_.data(), shape_.m, shape_.k, shape_.n);
        else coreml::mlprogram::multiplyMatrices(activations_.data(), false, elements, true, c_.data(), shape_.m, shape_.k, shape_.n);
        benchmark::DoNotOptimize(c_.data());
    }
    // oneDNN's sgemm of the whole product on the weight in fp32, on the calling thread's OpenMP
    // threads.
    void runSgemm() {
        const auto dim = [](std::size_t value) { return static_cast<dnnl_dim_t>(value); };
        const dnnl_dim_t m = dim(shape_.m), k = dim(shape_.k), n = dim(shape_.n);
        const dnnl_status_t status =
            shape_.weightOnTheLeft
                ? dnnl_sgemm('N', 'N', m, n, k, 1.0f, weight_.data(), k, activations_.data(), n, 0.0f, c_.data(), n)
                : dnnl_sgemm('N', 'T', m, n, k, 1.0f, activations_.data(), k, weight_.data(), k, 0.0f, c_.data(), n);
        if (status != dnnl_success) throw std::runtime_error("dnnl_sgemm failed");
        benchmark::DoNotOptimize(c_.data());
    }
    double gflop() const { return 2e-9 * double(shape_.m) * double(shape_.k) * double(shape_.n); }

private:
    coreml::mlprogram::MatrixElements elements() const {
        using coreml::mlprogram::MatrixElements;
        switch (form_) {
        case WeightForm::fp32: return weight_.data();
        case WeightForm::fp16Widened: return halves_.data();
        case WeightForm::fp16Panels: return {halves_.data(), &panels_};
        case WeightForm::int8Panels: break;
        }
        return coreml::mlprogram::matrixElements(quantized_);
    }
    // The weight in int8 per stored row (symmetric, max |w| to 127), as a quantized bundle keeps it.
    void quantizeWeight() {
        const std::size_t rows = shape_.weightOnTheLeft ? shape_.m : shape_.n, depth = shape_.k;
        levels_.resize(rows * depth);
        auto stored = std::make_shared<coreml::mlprogram::QuantizedRows>();
        stored->values = levels_.data(), stored->rows = rows, stored->columns = depth;
        for (std::size_t r = 0; r < rows; ++r) {
            const float* row = weight_.data() + r * depth;
            float largest = 0;
            for (std::size_t i = 0; i < depth; ++i) largest = std::max(largest, std::fabs(row[i]));
            const float scale = largest > 0 ? largest / 127 : 1;
            for (std::size_t i = 0; i < depth; ++i) levels_[r * depth + i] = static_cast<std::int8_t>(std::lround(row[i] / scale));
            stored->scales.push_back(scale), stored->zeros.push_back(0);
        }
        stored->sumRows();
        quantized_ = coreml::mlprogram::Tensor::quantized(coreml::mlprogram::DType::float32,
                                                          {std::int64_t(rows), std::int64_t(depth)}, std::move(stored));
    }
    // The activations' columns (k × n, a pointwise convolution's image) written as rows of k, a
    // square of 16 at a time, as the convolution writes them for its kernel on panels.
    coreml::mlprogram::VectorWriter writeImageColumns() const {
        return [this](std::size_t first, std::size_t count, float* rows) {
            constexpr std::size_t kSquare = 16;
            const std::size_t k = shape_.k, n = shape_.n;
            for (std::size_t p0 = 0; p0 < k; p0 += kSquare)
                for (std::size_t v0 = 0; v0 < count; v0 += kSquare)
                    for (std::size_t v = v0; v < std::min(count, v0 + kSquare); ++v)
                        for (std::size_t p = p0; p < std::min(k, p0 + kSquare); ++p)
                            rows[v * k + p] = activations_[p * n + first + v];
        };
    }
    static std::vector<float> values(std::size_t count, unsigned seed) {
        std::mt19937 generator(seed);
        std::uniform_real_distribution<float> uniform(-1, 1);
        std::vector<float> result(count);
        for (auto& value : result) value = uniform(generator);
        return result;
    }
    ProductShape shape_;
    std::vector<float> activations_, weight_;
    std::vector<accelerate::Float16> halves_;
    coreml::mlprogram::LazyHalfPanels panels_;
    std::vector<std::int8_t> levels_;   // the int8 weight's, held by `quantized_`
    coreml::mlprogram::Tensor quantized_;
    std::vector<float> c_, vectors_;  // vectors_: the image's columns as rows, for a kernel on its panels
    WeightForm form_;
};

void multiplyTiled(benchmark::State& state, int threads, WeightForm form, ProductShape shape) try {
    foundation::ComputePool::shared().setConcurrency(std::size_t(threads));
    TiledProduct product(shape, form);
    product.run();
    for (auto _ : state) product.run();
    state.counters["GFLOP/s"] = benchmark::Counter(product.gflop(), benchmark::Counter::kIsIterationInvariantRate);
} catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
}

// The int8 products' first step alone: `vectors` activation vectors of `depth` quantized to the
// process's width (16 or 8 bits) on the calling thread (the road of activation-quantizing).
// Counter: GB/s of floats read.
void quantizeActivations(benchmark::State& state, std::size_t vectors, std::size_t depth) {
    std::vector<float> activations(vectors * depth);
    std::mt19937 generator(9);
    std::uniform_real_distribution<float> uniform(-4, 4);
    for (auto& value : activations) value = uniform(generator);
    coreml::mlprogram::QuantizedActivations quantized;
    quantized.resize(vectors, depth, coreml::mlprogram::chosenActivationBits());
    for (auto _ : state) {
        quantized.quantize({activations.data(), depth}, vectors, 0);
        benchmark::DoNotOptimize(quantized.scale(0));
    }
    state.counters["GB/s"] = benchmark::Counter(4e-9 * double(vectors * depth), benchmark::Counter::kIsIterationInvariantRate);
}

// A matmul of two float operands on the panel kernel, on the calling thread as one tile: the
// right operand (k × n) packed into float panels, then the left one's m rows by them (the road
// of float-panels). Counter: GFLOP/s.
void multiplyOnFloatPanels(benchmark::State& state, std::size_t m, std::size_t k, std::size_t n) {
    if (!coreml::mlprogram::halfPanelKernelRuns()) {
        state.SkipWithError("no panel kernel here");
        return;
    }
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> left(m * k), right(k * n), packed(coreml::mlprogram::floatPanelElements(k, n)), out(m * n);
    for (auto& value : left) value = uniform(generator);
    for (auto& value : right) value = uniform(generator);
    for (auto _ : state) {
        coreml::mlprogram::packFloatPanels({right.data(), nullptr, n, false}, k, 0, n, packed.data());
        coreml::mlprogram::multiplyFloatPanels(packed.data(), k, n, {left.data(), k}, m, out.data(), n, {.startsFromOut = false});
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["GFLOP/s"] = benchmark::Counter(2e-9 * double(m * k * n), benchmark::Counter::kIsIterationInvariantRate);
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// A product on its panels, timed by the wall and by the process's CPU time (every pool thread's):
// GFLOP_per_cpu_s, the work over the median CPU time, and cpu_per_wall, how many cores it kept
// busy. The pool's workers watch for the next job for 50 µs after each region, which counts.
void ratePerCore(benchmark::State& state, int threads, WeightForm form, ProductShape shape) try {
    foundation::ComputePool::shared().setConcurrency(std::size_t(threads));
    TiledProduct product(shape, form);
    product.run();
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        const double cpuStart = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        product.run();
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(processCpuSeconds() - cpuStart);
        state.SetIterationTime(wall.back());
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["GFLOP/s"] = product.gflop() / median(wall);
    state.counters["GFLOP_per_cpu_s"] = product.gflop() / median(cpu);
    state.counters["cpu_per_wall"] = median(cpu) / median(wall);
} catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// `threads` threads, each multiplying a product of its own 20 times on itself (the pool's
// concurrency 1: every product runs on its caller), all at once; per thread the work over its
// own CPU time.
void ratePerCoreUnshared(benchmark::State& state, int threads, WeightForm form, ProductShape shape) try {
    foundation::ComputePool::shared().setConcurrency(1);
    constexpr int kRunsEach = 20;
    std::vector<std::unique_ptr<TiledProduct>> products;
    for (int t = 0; t < threads; ++t) products.push_back(std::make_unique<TiledProduct>(shape, form));
    std::vector<double> rates(std::size_t(threads), 0.0), seconds(std::size_t(threads), 0.0);
    for (auto _ : state) {
        std::vector<std::thread> team;
        const auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < threads; ++t)
            team.emplace_back([&, t] {
                TiledProduct& product = *products[std::size_t(t)];
                product.run();
                const double begin = threadCpuSeconds();
                for (int run = 0; run < kRunsEach; ++run) product.run();
                seconds[std::size_t(t)] = threadCpuSeconds() - begin;
                rates[std::size_t(t)] = kRunsEach * product.gflop() / seconds[std::size_t(t)];
            });
        for (std::thread& thread : team) thread.join();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    double cpu = 0;
    for (const double spent : seconds) cpu += spent;
    std::sort(rates.begin(), rates.end());
    state.counters["GFLOP_per_cpu_s"] = threads * kRunsEach * products.front()->gflop() / cpu;
    state.counters["slowest_GFLOP_per_cpu_s"] = rates.front();
    state.counters["median_GFLOP_per_cpu_s"] = rates[rates.size() / 2];
    state.counters["fastest_GFLOP_per_cpu_s"] = rates.back();
} catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
}

// The fp16 weight on its panels against another way of the same product, interleaved: each
// iteration runs both, one after the other, and panels_per_<other> is the median of the
// iterations' ratios (each pair ran at nearly the same moment, so the machine's other load moves
// both alike). The other is the fp16 weight widened tile by tile, or oneDNN's sgemm of the whole
// product on the weight in fp32 (`sgemm`).
void comparePanels(benchmark::State& state, int threads, ProductShape shape, bool sgemm) try {
    foundation::ComputePool::shared().setConcurrency(std::size_t(threads));
    if (sgemm) omp_set_num_threads(threads);  // else the tiles' own oneDNN calls keep to one thread each
    TiledProduct other(shape, sgemm ? WeightForm::fp32 : WeightForm::fp16Widened), panels(shape, WeightForm::fp16Panels);
    const auto runOther = [&] { sgemm ? other.runSgemm() : other.run(); };
    runOther(), panels.run();
    std::vector<double> otherSeconds, panelSeconds, ratios;
    const auto timed = [](const auto& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        otherSeconds.push_back(timed(runOther));
        panelSeconds.push_back(timed([&] { panels.run(); }));
        state.SetIterationTime(panelSeconds.back());
        ratios.push_back(panelSeconds.back() / otherSeconds.back());
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const std::string name = sgemm ? "sgemm" : "widened";
    state.counters[name + "_ms"] = 1e3 * median(otherSeconds);
    state.counters["panels_ms"] = 1e3 * median(panelSeconds);
    state.counters["panels_per_" + name] = median(ratios);
    state.counters[name + "_GFLOP/s"] = panels.gflop() / median(otherSeconds);
    state.counters["panels_GFLOP/s"] = panels.gflop() / median(panelSeconds);
} catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
}

// The cores' own ceilings (bench/PeakLoops.hpp) on `cores` cores, both ways at once in each
// iteration: one process a core timed by its own CPU time, summed (Gmadd/s, with the slowest
// process's rate over the fastest's, spread), and as many threads timed together by the wall
// (threads_Gmadd/s, which a preempted thread lowers); threads_per_processes is the median of the
// iterations' ratios.
void coresApartPeak(benchmark::State& state, bench::PeakLoop loop, int cores) {
    std::vector<double> apart, threads, spreads, ratios;
    for (auto _ : state) {
        const bench::CoresApart ceiling = bench::peakOfCoresApart(loop, cores, 1.5e9);
        apart.push_back(ceiling.sum()), spreads.push_back(ceiling.spread());
        threads.push_back(bench::threadsMultiplyAddsPerSecond(loop, cores, 1.5e9));
        ratios.push_back(threads.back() / apart.back());
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["Gmadd/s"] = median(apart) / 1e9;
    state.counters["spread"] = median(spreads);
    state.counters["threads_Gmadd/s"] = median(threads) / 1e9;
    state.counters["threads_per_processes"] = median(ratios);
    state.counters["load1"] = bench::loadAverage();
}

[[maybe_unused]] const bool gemmPeakRegistered = [] {
    const int all = omp_get_num_procs();
    const auto suffix = [all](int threads) { return "/threads:" + (threads == all ? std::string("all") : std::to_string(threads)); };
    // The encoder layer's products for a 15 s window (188 rows) and a 30 s one (375): the
    // feed-forward's up and down projections, attention's projections, the pointwise convolution.
    const ProductShape shapes[] = {{"encoder_feed_forward", false, 188, 1024, 4096}, {"feed_forward_375", false, 375, 1024, 4096},
                                   {"feed_forward_down", false, 188, 4096, 1024},    {"attention_projection", false, 188, 1024, 1024},
                                   {"pointwise_conv", true, 2048, 1024, 188},
                                   // A 10 s dictation's window at its own length: 125 rows.
                                   {"feed_forward_125", false, 125, 1024, 4096}, {"feed_forward_down_125", false, 125, 4096, 1024},
                                   {"attention_projection_125", false, 125, 1024, 1024}};
    const std::pair<WeightForm, const char*> forms[] = {
        {WeightForm::fp32, "fp32_weight"}, {WeightForm::fp16Widened, "fp16_weight"}, {WeightForm::fp16Panels, "fp16_panels"}};
    // The interpreter's products first: oneDNN's own OpenMP threads, once started, would still be
    // waiting for work while the pool's threads run.
    for (const int threads : {1, all})
        for (const auto& [form, formName] : forms)
            benchmark::RegisterBenchmark(("InterpreterProduct/encoder_feed_forward/" + std::string(formName) + suffix(threads)).c_str(),
                                         multiplyTiled, threads, form, shapes[0])
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
    for (const int threads : {1, 4, 8, all})
        for (const ProductShape& shape : std::span(shapes).first(5))
            benchmark::RegisterBenchmark(("PanelsVersusWidened/" + std::string(shape.name) + suffix(threads)).c_str(),
                                         comparePanels, threads, shape, false)
                ->Iterations(threads == 1 ? 30 : 60)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    for (const ProductShape& shape : std::span(shapes).first(5))
        benchmark::RegisterBenchmark(("PanelsVersusSgemm/" + std::string(shape.name) + suffix(1)).c_str(), comparePanels, 1,
                                     shape, true)
            ->Iterations(30)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    for (const ProductShape& shape : {shapes[0], shapes[2], shapes[3], shapes[5], shapes[6], shapes[7]})
        for (const auto& [form, formName] : {std::pair{WeightForm::fp16Panels, "fp16_panels"}, std::pair{WeightForm::int8Panels, "int8_panels"}})
            for (const int threads : {1, 8})
                benchmark::RegisterBenchmark(("RatePerCore/" + std::string(shape.name) + "/" + formName + suffix(threads)).c_str(),
                                             ratePerCore, threads, form, shape)
                    ->Iterations(30)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
    for (const auto& [form, formName] : {std::pair{WeightForm::fp16Panels, "fp16_panels"}, std::pair{WeightForm::int8Panels, "int8_panels"}})
        benchmark::RegisterBenchmark(("RatePerCoreUnshared/encoder_feed_forward/" + std::string(formName) + suffix(8)).c_str(),
                                     ratePerCoreUnshared, 8, form, shapes[0])
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    // Attention's products of a 15 s window, one head: the scores (188 × 128 by 128 × 188) and
    // the context (188 × 188 by 188 × 128).
    for (const auto& [name, m, k, n] : {std::tuple{"attention_scores_188x128x188", 188, 128, 188},
                                        std::tuple{"attention_context_188x188x128", 188, 188, 128}})
        benchmark::RegisterBenchmark(("FloatPanelProduct/" + std::string(name) + suffix(1)).c_str(), multiplyOnFloatPanels,
                                     std::size_t(m), std::size_t(k), std::size_t(n))
            ->Unit(benchmark::kMicrosecond);
    for (const std::size_t depth : {1024, 4096})
        benchmark::RegisterBenchmark(("ActivationQuantizing/188x" + std::to_string(depth) + suffix(1)).c_str(), quantizeActivations,
                                     188, depth)
            ->Unit(benchmark::kMicrosecond);
    // 36 rows by 6 panels of a depth of 1024, one tile (below the work worth splitting): 144 KB
    // of activations and 192 KB of panels, read again from the second-level cache by every run.
    benchmark::RegisterBenchmark("PanelKernelInCache/36x1024x96/threads:1", multiplyTiled, 1, WeightForm::fp16Panels,
                                 ProductShape{"in_cache", false, 36, 1024, 96})
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    std::vector<int> coreCounts{1, 4, 8};
    if (all != 1 && all != 4 && all != 8) coreCounts.push_back(all);
    for (const auto& [loop, loopName] : {std::pair{bench::PeakLoop::floatFma, "fma"}, std::pair{bench::PeakLoop::s8s16, "int8_step"}})
        for (const int cores : coreCounts)
            benchmark::RegisterBenchmark(("CoresApartPeak/" + std::string(loopName) + suffix(cores)).c_str(), coresApartPeak, loop,
                                         cores)
                ->Iterations(9)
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
