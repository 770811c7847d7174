// The ML-program interpreter at the recognizer's own size: one fp16 Conformer block (model 1024,
// 8 heads, feed-forward 4096, depthwise kernel 9) over one 15 s window (188 encoder frames at
// 80 ms) on one thread, eight and all cores, and the whole encoder as the recognizer's bundle is (one
// function: 128 mel bands of 10 ms frames through the 8× convolutional subsampling front, then
// 24 blocks) on windows of 10, 15 and 60 s, on 8 threads and on all cores (names say _RealSize).
// Counters: RTFx (seconds of audio per second of prediction), GFLOP/s (two per multiply-add of
// the matrix products and convolutions), peak_rss_growth_MiB (the rise of the peak resident set
// from just before the model loads to the end of the predictions: the weights as the model
// keeps them plus the intermediates) and system_blocks_per_prediction (the interpreter's storage
// blocks a timed prediction took from the system rather than from those an earlier one left:
// 0 when they all serve the next one; a 60 s window's front makes larger blocks than its layers,
// which the storage lets go rather than hold beside the layers' own, and makes again) and
// page_faults_per_prediction (the fresh pages, each cleared by the system, a timed prediction
// was given).
//
// Each runs with the weights in fp16 and, as a quantized model ships them, with its products'
// weights in int8 per output channel (ios18's constexpr_blockwise_shift_scale), which the
// interpreter keeps at a byte a weight; stored_weights_MiB is what the loaded bundle's weight
// file holds, beside peak_rss_growth_MiB.
//
// Each bundle is written once into a scratch folder, the encoder's (about 1.2 GB of drawn fp16
// weights) for one window length at a time; one untimed prediction runs before the timed ones.
// GFLOP/s counts the whole arithmetic, including the position projections that the interpreter
// computes once at load. ConformerLayerShareOfPeak_RealSize sets the layer beside the cores'
// own ceiling in the same run (runLayerShareOfPeak). bench/README.md has the figures.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLProgram/Storage/StorageRecycler.hpp"
#include "bench/LoadAverage.hpp"
#include "bench/PeakLoops.hpp"
#include "bench/PeakResident.hpp"
#include "bench/RecognizerLayer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

using coreml::MLDictionaryFeatureProvider;
using coreml::MLFeatureValue;
using coreml::MLModel;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using bench::peakResidentBytes;
using bench::restartPeakResident;

constexpr int kEncoderLayers = 24;

// Multiply-adds of one block's matrix products and convolutions, from its layout (norms,
// softmax and the elementwise steps are left out). With T frames, model D, feed-forward F and
// P = 2T − 1 relative positions: the two feed-forwards T·D·F up and T·F·D down each; q, k, v and
// the output projection T·D² each; the position projection P·D²; over all heads (H · dk = D) the
// content scores T·T·D, the position scores T·P·D and the weighted values T·T·D; the convolution
// module's pointwise convs T·D·2D and T·D·D and its depthwise one T·D·kernel.
double multiplyAdds(const mlbundle::ConformerBlock& layer) {
    const double T = double(layer.frames), D = double(layer.model), F = double(layer.feedForward);
    const double P = 2 * T - 1;
    const double feedForwards = 2 * (T * D * F + T * F * D);
    const double attention = 4 * T * D * D + P * D * D + T * T * D + T * P * D + T * T * D;
    const double convolution = T * D * 2 * D + T * D * double(layer.kernel) + T * D * D;
    return feedForwards + attention + convolution;
}

// The subsampling front's: a 3×3 conv of one channel to C, then twice a depthwise 3×3 and a
// pointwise C × C, each on the halved image, and the linear C·M/8 -> D over the T frames.
double multiplyAdds(const mlbundle::EncoderFront& front, std::int64_t model) {
    const double C = double(front.subsampling.channels);
    double frames = double(front.melFrames), bands = double(front.subsampling.bands), total = 0;
    for (int stage = 0; stage < 3; ++stage) {
        frames = std::ceil(frames / 2), bands = std::ceil(bands / 2);
        total += stage == 0 ? C * 9 * frames * bands : (C * 9 + C * C) * frames * bands;
    }
    return total + frames * C * bands * double(model);
}

// One bundle in a scratch folder, removed when it is let go.
class WrittenBundle {
public:
    // int8 weights in the newer form (constexpr_blockwise_shift_scale), as quantized encoders ship.
    template <typename Write>
    WrittenBundle(Write write, bool int8) {
        mlbundle::BundleBuilder builder("main", int8 ? "ios18" : "ios17");
        write(builder);
        builder.write(bundle());
    }

    std::filesystem::path bundle() const { return folder_.path() / "Conformer.mlmodelc"; }
    // The bytes of its weight file: what the loaded bundle's weights take when kept as stored.
    double storedWeightBytes() const { return double(std::filesystem::file_size(bundle() / "weights" / "weight.bin")); }

private:
    bench::ScratchFolder folder_{"bench-conformer"};
};

// Uniform in [−1, 1] from a fixed seed.
MLFeatureValue uniformFeatures(const coreml::MLShape& shape) {
    auto array = MLMultiArray::make(shape, MLMultiArrayDataType::float32);
    std::mt19937 generator(15);
    std::uniform_real_distribution<float> uniform(-1, 1);
    for (std::size_t i = 0; i < array->count(); ++i) array->data<float>()[i] = uniform(generator);
    return MLFeatureValue(array);
}

// Minor page faults of this process so far: the fresh pages it was given (each cleared).
double pageFaultsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

// Predictions of `model` over `features` on `threads` threads, with the counters above.
void runPredictions(benchmark::State& state, const WrittenBundle& written, const MLFeatureValue& features,
                    double seconds, double multiplyAddsPerPrediction, int threads) {
    bench::useComputeThreads(threads);
    state.SetLabel(std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
    const double peakBefore = restartPeakResident();
    const auto model = MLModel::load(written.bundle());
    const auto predict = [&] {
        const auto encoded = model->prediction(MLDictionaryFeatureProvider({{"features", features}}))->featureValue("encoded");
        if (!encoded) throw std::runtime_error("the model gave no \"encoded\" output");
        benchmark::DoNotOptimize(encoded->multiArrayValue()->data<float>());
    };
    predict();
    auto& recycler = coreml::mlprogram::StorageRecycler::shared();
    const std::size_t blocksBefore = recycler.blocksFromSystem();
    double predicting = 0;
    const double faultsBefore = pageFaultsSoFar();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        predict();
        predicting += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double faults = pageFaultsSoFar() - faultsBefore;
    const double peakAfter = peakResidentBytes();
    const double iterations = static_cast<double>(state.iterations());
    const double perPrediction = predicting / iterations;
    state.counters["RTFx"] = seconds / perPrediction;
    state.counters["GFLOP/s"] = 2 * multiplyAddsPerPrediction / 1e9 / perPrediction;
    state.counters["peak_rss_growth_MiB"] = (peakAfter - peakBefore) / (1024.0 * 1024.0);
    state.counters["system_blocks_per_prediction"] = double(recycler.blocksFromSystem() - blocksBefore) / iterations;
    state.counters["stored_weights_MiB"] = written.storedWeightBytes() / (1024.0 * 1024.0);
    state.counters["page_faults_per_prediction"] = faults / iterations;
}

// One block over one window of `seconds`.
void runLayer(benchmark::State& state, double seconds, int threads, bool int8) {
    mlbundle::ConformerBlock layer = bench::recognizerLayer(seconds);
    layer.int8Weights = int8;
    static std::map<bool, std::unique_ptr<WrittenBundle>> written;  // by int8
    auto& entry = written[int8];
    if (!entry)
        entry = std::make_unique<WrittenBundle>([&](mlbundle::BundleBuilder& b) { mlbundle::writeConformerBlock(b, layer); },
                                                int8);
    runPredictions(state, *entry, uniformFeatures({1, layer.frames, layer.model}), seconds, multiplyAdds(layer), threads);
}

// One block over one window of `seconds` on `threads` threads beside the cores' own ceiling on
// as many cores, taken apart from the layer's predictions so that neither runs straight after the
// other's hot loops: the ceiling (bench/PeakLoops.hpp: one process a core, each timed by its own
// CPU time, their rates summed, as bench_gemm_peak's CoresApartPeak takes it; fused multiply-adds
// for fp16 weights, the 8-bit panels' step for int8, on the road the products take) kCeilingRounds
// times before the predictions and as many after, with the former ceiling of as many threads timed
// together by the wall beside each; then, after a pause and kWarmPredictions untimed predictions,
// the timed predictions one after another, as an encoder runs its layers. share_of_peak is the
// median of the predictions' layer rates over the median of the processes' ceilings,
// share_of_threads_peak over the threads' one (which a preempted thread lowers); peak_drift is the
// median ceiling after the predictions over the one before (far from 1, the host's load moved
// during the row). The layer's work is counted at run time (the positions' projection is computed
// at load): layer_Gmadd/s, peak_Gmadd/s and threads_peak_Gmadd/s are multiply-adds a second (GFLOP
// are twice those), peak_spread the slowest process's rate over the fastest's.
// page_faults_per_prediction counts the fresh pages a prediction was given; load1 is the
// one-minute load at the end.
constexpr int kCeilingRounds = 5;
constexpr int kWarmPredictions = 5;

void runLayerShareOfPeak(benchmark::State& state, double seconds, int threads, bool int8) {
    mlbundle::ConformerBlock layer = bench::recognizerLayer(seconds);
    layer.int8Weights = int8;
    const WrittenBundle written([&](mlbundle::BundleBuilder& b) { mlbundle::writeConformerBlock(b, layer); }, int8);
    const MLFeatureValue features = uniformFeatures({1, layer.frames, layer.model});
    const double positions = 2.0 * double(layer.frames) - 1, model = double(layer.model);
    const double runTimeWork = multiplyAdds(layer) - positions * model * model;
    bench::useComputeThreads(threads);
    const auto loaded = MLModel::load(written.bundle());
    const auto predict = [&] {
        const auto encoded = loaded->prediction(MLDictionaryFeatureProvider({{"features", features}}))->featureValue("encoded");
        if (!encoded) throw std::runtime_error("the model gave no \"encoded\" output");
        benchmark::DoNotOptimize(encoded->multiArrayValue()->data<float>());
    };
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? NAN : values[values.size() / 2];
    };
    const bench::PeakLoop loop = int8 ? bench::PeakLoop::s8s16 : bench::PeakLoop::floatFma;
    std::vector<double> peakRates, threadsPeakRates, spreads;
    const auto takeCeilings = [&] {
        std::vector<double> taken;
        for (int round = 0; round < kCeilingRounds; ++round) {
            const bench::CoresApart ceiling = bench::peakOfCoresApart(loop, threads, 1.5e9);
            taken.push_back(ceiling.sum()), spreads.push_back(ceiling.spread());
            threadsPeakRates.push_back(bench::threadsMultiplyAddsPerSecond(loop, threads, 1.5e9));
        }
        peakRates.insert(peakRates.end(), taken.begin(), taken.end());
        return median(taken);
    };
    const double peakBefore = takeCeilings();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int warm = 0; warm < kWarmPredictions; ++warm) predict();
    std::vector<double> layerRates;
    double faults = 0;
    for (auto _ : state) {
        const double faultsBefore = pageFaultsSoFar();
        const auto start = std::chrono::steady_clock::now();
        predict();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        faults += pageFaultsSoFar() - faultsBefore;
        state.SetIterationTime(took);
        layerRates.push_back(runTimeWork / took);
    }
    const double peakAfter = takeCeilings();
    const double layerRate = median(layerRates), peak = median(peakRates), threadsPeak = median(threadsPeakRates);
    state.counters["share_of_peak"] = layerRate / peak;
    state.counters["layer_Gmadd/s"] = layerRate / 1e9;
    state.counters["peak_Gmadd/s"] = peak / 1e9;
    state.counters["peak_drift"] = peakAfter / peakBefore;
    state.counters["peak_spread"] = median(spreads);
    state.counters["share_of_threads_peak"] = layerRate / threadsPeak;
    state.counters["threads_peak_Gmadd/s"] = threadsPeak / 1e9;
    state.counters["layer_ms"] = 1e3 * runTimeWork / layerRate;
    state.counters["page_faults_per_prediction"] = faults / double(state.iterations());
    state.counters["load1"] = bench::loadAverage();
}

// The whole encoder over one window of `seconds`; the bundle of the last window length asked for
// is kept (1.2 GB each).
void runEncoder(benchmark::State& state, double seconds, int threads, bool int8) {
    bench::RecognizerEncoder encoder = bench::recognizerEncoder(seconds);
    encoder.layer.int8Weights = int8;
    static std::unique_ptr<WrittenBundle> written;
    static std::pair<double, bool> writtenFor{0, false};
    if (!written || writtenFor != std::pair{seconds, int8}) {
        written.reset();
        written = std::make_unique<WrittenBundle>(
            [&](mlbundle::BundleBuilder& b) {
                mlbundle::writeConformerEncoder(b, encoder.layer, kEncoderLayers, encoder.front);
            },
            int8);
        writtenFor = {seconds, int8};
    }
    const double work = multiplyAdds(encoder.layer) * kEncoderLayers + multiplyAdds(encoder.front, encoder.layer.model);
    runPredictions(state, *written,
                   uniformFeatures({1, encoder.front.subsampling.bands, encoder.front.melFrames}), seconds, work, threads);
}

[[maybe_unused]] const bool conformerRegistered = [] {
    const std::pair<std::string, int> layerThreads[] = {{"1", 1}, {"8", 8}, {"all", bench::allCoreThreads()}};
    const std::pair<std::string, int> encoderThreads[] = {{"8", 8}, {"all", bench::allCoreThreads()}};
    for (const bool int8 : {false, true}) {
        const std::string weights = int8 ? "int8" : "fp16";
        for (const auto& [label, threads] : layerThreads)
            benchmark::RegisterBenchmark(("ConformerLayer_RealSize/" + weights + "/window:15s/threads:" + label).c_str(),
                                         runLayer, 15.0, threads, int8)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        for (const int threads : {1, 8})
            benchmark::RegisterBenchmark(("ConformerLayerShareOfPeak_RealSize/" + weights + "/window:15s/threads:" +
                                          std::to_string(threads))
                                             .c_str(),
                                         runLayerShareOfPeak, 15.0, threads, int8)
                ->Iterations(100)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        for (const double seconds : {10.0, 15.0, 60.0})
            for (const auto& [label, threads] : encoderThreads)
                benchmark::RegisterBenchmark(("ConformerEncoder24_RealSize/" + weights + "/window:" +
                                              std::to_string(int(seconds)) + "s/threads:" + label)
                                                 .c_str(),
                                             runEncoder, seconds, threads, int8)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
