// The real-size Conformer layer (bench_conformer's) on the interpreter and on ONNX Runtime, with
// the very same weights, on one thread and on all cores.
//
// The bundle is written as bench_conformer writes it; its description's weights (fp16, widened
// to float32 exactly) go to .npy files, from which onnx/conformer_onnx.py (Debian's python3-onnx)
// writes the same block as a float32 ONNX model, and onnx/run_onnx.js runs that on
// onnxruntime-node's CPU provider: intra-op threads as ours, one inter-op thread, every graph
// optimization. scripts/bench installs both.
//
// One input window of fp16-exact values goes through both. The timed runs of each side follow one
// untimed run, whose outputs are compared: ours computes every step in fp16, theirs in float32, so
// they may differ by what fp16 rounding adds up to over the block, and by no more. Time is ours;
// counters: ours_ms and onnxruntime_ms (the mean of the timed runs), ours_per_onnxruntime (their
// ratio), max_abs_diff (the largest |ours − theirs|), max_rel_diff (the largest
// |ours − theirs| / max(1, |theirs|)) and rms_rel_diff (‖ours − theirs‖ / ‖theirs‖). A run whose
// outputs differ by more than fp16 rounding explains fails.
//
// With every optimization ONNX Runtime folds what does not depend on the input when the session
// loads (the position encodings and their projection, 0.8 of the block's 10.15 GFLOP, and the
// mask), merges batch_norm into the depthwise conv, each MatMul and Add into one Gemm, x·sigmoid(x)
// into one kernel and the last residual add into the final layer norm.
//
// The interpreter folds the position encodings, their projection and the mask at load as well.
//
// Measured on 17 Dec 2026 (nproc 8, AMD EPYC with AVX-512, Release, onnxruntime-node 1.30.0, a
// quiet machine), means of 30 runs:
//   threads:1    ours 81.0 ms   onnxruntime 79.1 ms   ours/onnxruntime 1.02
//   threads:all  ours 22.3 ms   onnxruntime 17.4 ms   ours/onnxruntime 1.28
// outputs 4.8e-4 apart in rms and 3.7e-3 at most. Runs minutes apart on this shared machine gave
// 1.02 to 1.18 on one thread and 1.12 to 1.57 on all cores (onnxruntime 65 to 79 ms and 16.5 to
// 23.9 ms). Before the interpreter's products moved to oneDNN on the compute pool: 5.9 and 8.9.
#include "Platform/CoreML/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/Process.hpp"
#include "bench/NpyFile.hpp"
#include "bench/RecognizerLayer.hpp"
#include "tools/mlbundle/NetworkBundles.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef ONNX_BENCH_SCRIPTS
#error "ONNX_BENCH_SCRIPTS names the folder of conformer_onnx.py and run_onnx.js"
#endif

namespace {

using coreml::MLDictionaryFeatureProvider;
using coreml::MLFeatureValue;
using coreml::MLModel;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

constexpr int kTimedRuns = 30;

// Ours rounds every step's result to fp16 (a relative step u = 2⁻¹¹ ≈ 4.9e-4); over the whole
// block that leaves the outputs 4.8e-4 apart in rms (about u) and 2.1e-3 at the worst element.
// A relative shift padded at the wrong end or the two position biases swapped move them by
// 2.3e-3 in rms and 1e-2 at the worst element, mirrored position encodings by 1e-2 and 5e-2.
constexpr double kMaxTolerance = 6e-3, kRmsTolerance = 1.2e-3;

const std::filesystem::path kScripts = ONNX_BENCH_SCRIPTS;

// The block's bundle, its ONNX model and the input window, written once into a scratch folder
// that is removed at exit. A step that fails leaves `error` saying why.
class ComparedLayer {
public:
    ComparedLayer() : layer_(bench::recognizerLayer()) {
        try {
            write();
        } catch (const std::exception& failure) {
            error_ = failure.what();
        }
    }

    const std::string& error() const noexcept { return error_; }
    const mlbundle::ConformerBlock& layer() const noexcept { return layer_; }
    const std::vector<float>& features() const noexcept { return features_; }
    mlbundle::Shape shape() const { return {1, layer_.frames, layer_.model}; }
    std::filesystem::path bundle() const { return folder_.path() / "ConformerLayer.mlmodelc"; }
    std::filesystem::path onnxModel() const { return folder_.path() / "conformer.onnx"; }
    std::filesystem::path featuresFile() const { return folder_.path() / "features.npy"; }
    std::filesystem::path file(const std::string& name) const { return folder_.path() / name; }

private:
    void write() {
        mlbundle::BundleBuilder builder("main", "ios17");
        const mlbundle::NetworkDescription description = mlbundle::writeConformerBlock(builder, layer_);
        builder.write(bundle());

        std::ofstream(file("settings.json")) << nlohmann::json(description.settings).dump();
        std::filesystem::create_directory(file("weights"));
        for (const auto& weight : description.weights)
            bench::writeNpy(file("weights") / (weight.name + ".npy"), weight.shape,
                            std::vector<float>(weight.values.begin(), weight.values.end()));

        // Uniform in [−1, 1], rounded to fp16: the program's cast of its input keeps them.
        std::mt19937 generator(15);
        std::uniform_real_distribution<double> uniform(-1, 1);
        features_.resize(mlbundle::countOf(shape()));
        for (auto& value : features_) value = float(mlbundle::roundedTo(mlbundle::DataType::float16, uniform(generator)));
        bench::writeNpy(featuresFile(), shape(), features_);

        const foundation::ProcessResult written =
            foundation::runProcess({"/usr/bin/python3", (kScripts / "conformer_onnx.py").string(), folder_.path().string()});
        if (!written.succeeded())
            throw std::runtime_error("conformer_onnx.py wrote no ONNX model (scripts/bench installs python3-onnx): " +
                                     written.standardError);
    }

    mlbundle::ConformerBlock layer_;
    bench::ScratchFolder folder_{"bench-conformer-onnx"};
    std::vector<float> features_;
    std::string error_;
};

const ComparedLayer& comparedLayer() {
    static const ComparedLayer shared;
    return shared;
}

// What ONNX Runtime gave: its output and the seconds of its timed runs.
struct TheirRuns {
    std::vector<float> output;
    std::vector<double> seconds;
};

TheirRuns runOnnxRuntime(const ComparedLayer& compared, int threads, int runs) {
    const auto output = compared.file("encoded-" + std::to_string(threads) + ".npy");
    const foundation::ProcessResult ran = foundation::runProcess(
        {"node", (kScripts / "run_onnx.js").string(), compared.onnxModel().string(), compared.featuresFile().string(),
         output.string(), std::to_string(threads), std::to_string(runs)});
    if (!ran.succeeded())
        throw std::runtime_error("run_onnx.js failed (scripts/bench installs onnxruntime-node): " + ran.standardError);
    TheirRuns result;
    std::istringstream lines(ran.standardOutput);
    for (std::string line; std::getline(lines, line);)
        if (double seconds = 0; !line.empty() && std::from_chars(line.data(), line.data() + line.size(), seconds).ec == std::errc())
            result.seconds.push_back(seconds);
    if (result.seconds.size() != static_cast<std::size_t>(runs))
        throw std::runtime_error("run_onnx.js timed " + std::to_string(result.seconds.size()) + " runs, not " +
                                 std::to_string(runs));
    result.output = bench::readNpy(output, compared.shape());
    return result;
}

struct Difference {
    double maxAbsolute = 0, maxRelative = 0, rmsRelative = 0;  // NaN when an output is not finite
};

Difference difference(const std::vector<float>& ours, const std::vector<float>& theirs) {
    Difference d;
    double gaps = 0, squares = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const double gap = std::abs(double(ours[i]) - double(theirs[i]));
        if (!std::isfinite(gap)) return {NAN, NAN, NAN};
        d.maxAbsolute = std::max(d.maxAbsolute, gap);
        d.maxRelative = std::max(d.maxRelative, gap / std::max(1.0, std::abs(double(theirs[i]))));
        gaps += gap * gap;
        squares += double(theirs[i]) * double(theirs[i]);
    }
    d.rmsRelative = std::sqrt(gaps / squares);
    return d;
}

std::vector<float> elementsOf(const MLFeatureValue& value) {
    const auto array = value.multiArrayValue();
    if (!array || array->dataType() != MLMultiArrayDataType::float32 || !array->isDense())
        throw std::runtime_error("\"encoded\" is no dense float32 array");
    return {array->data<float>(), array->data<float>() + array->count()};
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) sum += value;
    return sum / static_cast<double>(values.size());
}

void compareWithOnnxRuntime(benchmark::State& state, int threads) try {
    const ComparedLayer& compared = comparedLayer();
    if (!compared.error().empty()) {
        state.SkipWithError(compared.error().c_str());
        return;
    }
    bench::useComputeThreads(threads);
    state.SetLabel(std::to_string(threads) + (threads == 1 ? " thread" : " threads"));

    const auto model = MLModel::load(compared.bundle());
    auto input = MLMultiArray::make(compared.shape(), MLMultiArrayDataType::float32);
    std::copy(compared.features().begin(), compared.features().end(), input->data<float>());
    const MLDictionaryFeatureProvider features({{"features", MLFeatureValue(input)}});
    const auto predict = [&] {
        const auto encoded = model->prediction(features)->featureValue("encoded");
        if (!encoded) throw std::runtime_error("the layer gave no \"encoded\" output");
        return *encoded;
    };

    const std::vector<float> ours = elementsOf(predict());
    std::vector<double> ourSeconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(predict());
        ourSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.SetIterationTime(ourSeconds.back());
    }

    const TheirRuns theirs = runOnnxRuntime(compared, threads, static_cast<int>(ourSeconds.size()));
    const Difference gap = difference(ours, theirs.output);
    state.counters["ours_ms"] = 1e3 * mean(ourSeconds);
    state.counters["onnxruntime_ms"] = 1e3 * mean(theirs.seconds);
    state.counters["ours_per_onnxruntime"] = mean(ourSeconds) / mean(theirs.seconds);
    state.counters["max_abs_diff"] = gap.maxAbsolute;
    state.counters["max_rel_diff"] = gap.maxRelative;
    state.counters["rms_rel_diff"] = gap.rmsRelative;
    if (!(gap.maxRelative <= kMaxTolerance && gap.rmsRelative <= kRmsTolerance))
        state.SkipWithError(("the outputs differ beyond fp16 rounding: by " + foundation::fixedDecimal(gap.maxRelative, 6) +
                             " at the worst element (at most " + foundation::fixedDecimal(kMaxTolerance, 6) + ") and " +
                             foundation::fixedDecimal(gap.rmsRelative, 6) + " in rms (at most " +
                             foundation::fixedDecimal(kRmsTolerance, 6) + ")")
                                .c_str());
} catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
}

[[maybe_unused]] const bool registered = [] {
    const std::pair<std::string, int> variants[] = {{"1", 1}, {"all", bench::allCoreThreads()}};
    for (const auto& [label, threads] : variants)
        benchmark::RegisterBenchmark(("ConformerLayer/versus_onnxruntime/threads:" + label).c_str(),
                                     compareWithOnnxRuntime, threads)
            ->Iterations(kTimedRuns)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
