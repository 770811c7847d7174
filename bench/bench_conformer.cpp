// The ML-program interpreter at the recognizer's own size: one fp16 Conformer block (model 1024,
// 8 heads, feed-forward 4096, depthwise kernel 9) over one 15 s window (188 encoder frames at
// 80 ms) on one thread, eight and all cores, and the 24-layer encoder on windows of 10, 15 and
// 60 s on eight and all cores
// (names say _RealSize). Counters: RTFx (seconds of audio per second of prediction), GFLOP/s
// (two per multiply-add of the matrix products and convolutions) and peak_rss_growth_MiB (the
// rise of the peak resident set from just before the models load to the end of the
// predictions: the weights as the models keep them plus the intermediates).
//
// The encoder here is 24 one-block bundles (writeConformerBlock) run in sequence, each block's
// output the next one's input; the recognizer set of bench_chunked and bench_transcribe_file
// runs the 24 blocks in one function (writeConformerEncoder's layers). A block's weights depend
// only on their order, so all 24 bundles would be written byte for byte alike: the one bundle
// per window length is written once and loaded as 24 separate models (each keeps its own fp16
// weights, in half precision). GFLOP/s counts the block's whole arithmetic, including the
// position projection that the interpreter now computes once at load.
//
// Each runs with the block's weights in fp16 and, as a quantized model ships them, with its
// products' weights in int8 per output channel (ios18's constexpr_blockwise_shift_scale), which
// the interpreter keeps at a byte a weight; stored_weights_MiB is what the loaded blocks' weight
// files hold, beside peak_rss_growth_MiB.
//
// Figures with the machine's description and load: bench/README.md.
#include "Platform/CoreML/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "bench/RecognizerLayer.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using coreml::MLDictionaryFeatureProvider;
using coreml::MLFeatureValue;
using coreml::MLModel;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using bench::recognizerLayer;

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

// The peak resident set of this process (VmHWM of /proc/self/status), in bytes.
double peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("VmHWM:")) continue;
        const auto digits = line.find_first_of("0123456789");
        std::uint64_t kilobytes = 0;
        if (digits != std::string::npos) std::from_chars(line.data() + digits, line.data() + line.size(), kilobytes);
        return double(kilobytes) * 1024;
    }
    throw std::runtime_error("/proc/self/status has no VmHWM line");
}

// Hands freed heap back to the system and starts the peak again from the current resident set
// (writing 5 to /proc/self/clear_refs), so what was written or run before does not hide a rise.
// Returns the new peak.
double restartPeakResident() {
    ::malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    if (!clear) throw std::runtime_error("cannot reset the peak resident set through /proc/self/clear_refs");
    return peakResidentBytes();
}

// The real-size block for one window length, written once into a scratch folder that is
// removed at exit.
class WrittenLayer {
public:
    explicit WrittenLayer(const mlbundle::ConformerBlock& layer) {
        // int8 weights in the newer form (constexpr_blockwise_shift_scale), as quantized encoders ship.
        mlbundle::BundleBuilder builder("main", layer.int8Weights ? "ios18" : "ios17");
        mlbundle::writeConformerBlock(builder, layer);
        builder.write(bundle());
    }

    std::filesystem::path bundle() const { return folder_.path() / "ConformerLayer.mlmodelc"; }
    // The bytes of its weight file: what one loaded block's weights take when kept as stored.
    double storedWeightBytes() const { return double(std::filesystem::file_size(bundle() / "weights" / "weight.bin")); }

private:
    bench::ScratchFolder folder_{"bench-conformer"};
};

const WrittenLayer& writtenLayer(const mlbundle::ConformerBlock& layer) {
    static std::map<std::pair<std::int64_t, bool>, std::unique_ptr<WrittenLayer>> written;  // by frames and int8
    auto& entry = written[{layer.frames, layer.int8Weights}];
    if (!entry) entry = std::make_unique<WrittenLayer>(layer);
    return *entry;
}

// Encoder input [1, T, D], uniform in [−1, 1] from a fixed seed.
MLFeatureValue windowFeatures(const mlbundle::ConformerBlock& layer) {
    auto array = MLMultiArray::make({1, layer.frames, layer.model}, MLMultiArrayDataType::float32);
    std::mt19937 generator(15);
    std::uniform_real_distribution<float> uniform(-1, 1);
    for (std::size_t i = 0; i < array->count(); ++i) array->data<float>()[i] = uniform(generator);
    return MLFeatureValue(array);
}

// One window of `seconds` through `layers` blocks in sequence, on `threads` threads.
void runWindow(benchmark::State& state, double seconds, int layers, int threads, bool int8) {
    mlbundle::ConformerBlock layer = recognizerLayer(seconds);
    layer.int8Weights = int8;
    const WrittenLayer& written = writtenLayer(layer);
    const std::filesystem::path bundle = written.bundle();
    const MLFeatureValue features = windowFeatures(layer);
    bench::useComputeThreads(threads);
    state.SetLabel(std::to_string(threads) + (threads == 1 ? " thread" : " threads"));

    const double peakBefore = restartPeakResident();
    std::vector<std::shared_ptr<MLModel>> models;
    for (int i = 0; i < layers; ++i) models.push_back(MLModel::load(bundle));
    double predicting = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        MLFeatureValue x = features;
        for (const auto& model : models) {
            const auto encoded = model->prediction(MLDictionaryFeatureProvider({{"features", x}}))->featureValue("encoded");
            if (!encoded) {
                state.SkipWithError("a layer gave no \"encoded\" output");
                return;
            }
            x = *encoded;
        }
        benchmark::DoNotOptimize(x.multiArrayValue()->data<float>());
        predicting += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double peakAfter = peakResidentBytes();

    const double perPrediction = predicting / static_cast<double>(state.iterations());
    state.counters["RTFx"] = seconds / perPrediction;
    state.counters["GFLOP/s"] = 2 * multiplyAdds(layer) * layers / 1e9 / perPrediction;
    state.counters["peak_rss_growth_MiB"] = (peakAfter - peakBefore) / (1024.0 * 1024.0);
    state.counters["stored_weights_MiB"] = written.storedWeightBytes() * layers / (1024.0 * 1024.0);
}

[[maybe_unused]] const bool registered = [] {
    const std::pair<std::string, int> layerThreads[] = {{"1", 1}, {"8", 8}, {"all", bench::allCoreThreads()}};
    const std::pair<std::string, int> encoderThreads[] = {{"8", 8}, {"all", bench::allCoreThreads()}};
    for (const bool int8 : {false, true}) {
        const std::string weights = int8 ? "int8" : "fp16";
        for (const auto& [label, threads] : layerThreads)
            benchmark::RegisterBenchmark(("ConformerLayer_RealSize/" + weights + "/window:15s/threads:" + label).c_str(),
                                         runWindow, 15.0, 1, threads, int8)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        for (const double seconds : {10.0, 15.0, 60.0})
            for (const auto& [label, threads] : encoderThreads)
                benchmark::RegisterBenchmark(("ConformerEncoder24_RealSize/bundles_in_sequence/" + weights + "/window:" +
                                              std::to_string(int(seconds)) + "s/threads:" + label)
                                                 .c_str(),
                                             runWindow, seconds, kEncoderLayers, threads, int8)
                    ->UseRealTime()
                    ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
