// The real-size Conformer layer (bench_conformer's) and a 24-layer encoder of it on the
// interpreter and on ONNX Runtime, with the very same weights, side by side at 1, 4, 8 threads
// and on all cores.
//
// The bundle is written as bench_conformer writes it; its description's weights (fp16, widened
// to float32 exactly) go to .npy files, from which onnx/conformer_onnx.py (the onnx package)
// writes the same block as a float32 ONNX model, and onnx/run_onnx.py runs that on ONNX
// Runtime's CPU provider: intra-op threads as ours, one inter-op thread, every graph
// optimization, its threads' spinning off (`session.intra_op.allow_spinning` 0: between
// operators they sleep, as the interpreter's pool does, which never spins). Both packages come
// from PyPI at the versions onnx/requirements.txt pins, in the virtual environment onnx/venv
// that scripts/bench makes. The encoder is the block 24 times in sequence on its one set of weights: one
// loaded bundle predicted 24 times here, one ONNX graph of 24 blocks sharing their initializers
// there.
//
// The contenders run interleaved in one process pair, ours then theirs, one prediction each, for
// every pair; the Python program keeps its session between runs and times each run itself. A
// figure is the median over the pairs: ours_ms and onnxruntime_ms, and ours_per_onnxruntime, the
// median of the pairs' own ratios (a pair ran at nearly the same moment, so the machine's other
// load moves both alike). load_start and load_end are the machine's one-minute load average when
// the row began and ended. regions_per_layer counts the jobs one layer's prediction handed to
// the interpreter's compute pool (each a wake-up of its threads and a join).
//
// One input window of fp16-exact values goes through both. Before the timed pairs each side runs
// once untimed, and those outputs are compared: ours computes every step in fp16, theirs in
// float32, so they may differ by what fp16 rounding adds up to over the blocks, and by no more.
// Counters max_abs_diff (the largest |ours − theirs|), max_rel_diff (the largest
// |ours − theirs| / max(1, |theirs|)) and rms_rel_diff (‖ours − theirs‖ / ‖theirs‖). A row whose
// outputs differ by more than fp16 rounding explains fails.
//
// With every optimization ONNX Runtime folds what does not depend on the input when the session
// loads (the position encodings and their projection, 0.8 of the block's 10.15 GFLOP, and the
// mask), merges batch_norm into the depthwise conv, each MatMul and Add into one Gemm, x·sigmoid(x)
// into one kernel and the last residual add into the final layer norm. The interpreter folds the
// position encodings, their projection and the mask at load as well.
//
// The int8 rows run the block and the 24-layer encoder of it with its products' weights in int8
// per output channel (the bundle in the ios18 form, constexpr_blockwise_shift_scale, which the
// interpreter keeps at a byte a weight and multiplies on integers) against ONNX Runtime's
// dynamic-quantized graph of the same weights (DynamicQuantizeLinear, MatMulInteger and
// ConvInteger; conformer_onnx.py's int8). Both quantize their activations at run time, so neither
// is within fp16 rounding of the other; each is compared with ONNX Runtime's float32 graph of the
// same (dequantized) weights instead: ours_rms_rel_error and onnxruntime_rms_rel_error, and the
// row fails when ours is more than twice theirs.
//
// Figures with the machine's description and load: bench/README.md.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/Process.hpp"
#include "bench/ChildLines.hpp"
#include "bench/LoadAverage.hpp"
#include "bench/NpyFile.hpp"
#include "bench/RecognizerLayer.hpp"
#include "tools/mlbundle/NetworkBundles.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifndef ONNX_BENCH_SCRIPTS
#error "ONNX_BENCH_SCRIPTS names the folder of conformer_onnx.py and run_onnx.py"
#endif

namespace {

using coreml::MLDictionaryFeatureProvider;
using coreml::MLFeatureValue;
using coreml::MLModel;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

constexpr int kOnnxEncoderLayers = 24;

// What one row compares: the layer alone or the encoder of 24 of it, the pairs it times, and how
// far apart fp16 rounding may leave the two outputs.
struct Depth {
    const char* name;
    int layers;
    int pairs;
    double maxTolerance, rmsTolerance;
    bool int8 = false;
};

// Ours rounds every step's result to fp16 (a relative step u = 2⁻¹¹ ≈ 4.9e-4); over one block
// that leaves the outputs 4.8e-4 apart in rms (about u) and 2.1e-3 at the worst element. A
// relative shift padded at the wrong end or the two position biases swapped move them by 2.3e-3
// in rms and 1e-2 at the worst element, mirrored position encodings by 1e-2 and 5e-2. Over 24
// blocks the rounding adds up only slowly (each block's final layer norm rescales it): 7.5e-4 in
// rms and 4.5e-3 at the worst element.
constexpr Depth kLayer{"ConformerLayer", 1, 21, 6e-3, 1.2e-3};
constexpr Depth kEncoder{"ConformerEncoder24", kOnnxEncoderLayers, 7, 1.2e-2, 1.5e-3};
constexpr Depth kInt8Layer{"ConformerLayerInt8", 1, 21, 0, 0, true};
constexpr Depth kInt8Encoder{"ConformerEncoder24Int8", kOnnxEncoderLayers, 7, 0, 0, true};

const std::filesystem::path kScripts = ONNX_BENCH_SCRIPTS;
// The interpreter of the virtual environment that holds onnx and ONNX Runtime.
const std::filesystem::path kPython = kScripts / "venv" / "bin" / "python3";

// The block's bundle, the ONNX models of the layer and of the encoder, and the input window,
// written once into a scratch folder that is removed at exit. A step that fails leaves `error`
// saying why.
class ComparedLayer {
public:
    explicit ComparedLayer(bool int8) : layer_(bench::recognizerLayer()), int8_(int8) {
        layer_.int8Weights = int8;
        try {
            write();
        } catch (const std::exception& failure) {
            error_ = failure.what();
        }
    }

    const std::string& error() const noexcept { return error_; }
    const std::vector<float>& features() const noexcept { return features_; }
    mlbundle::Shape shape() const { return {1, layer_.frames, layer_.model}; }
    std::filesystem::path bundle() const { return folder_.path() / "ConformerLayer.mlmodelc"; }
    // The float32 graph of `layers` blocks, or, with `int8`, the dynamic-quantized one.
    std::filesystem::path onnxModel(int layers, bool int8 = false) const {
        return file(std::to_string(layers) + (int8 ? "-layers-int8" : "-layers")) / "conformer.onnx";
    }
    std::filesystem::path featuresFile() const { return file("features.npy"); }
    std::filesystem::path file(const std::string& name) const { return folder_.path() / name; }

private:
    void write() {
        mlbundle::BundleBuilder builder("main", int8_ ? "ios18" : "ios17");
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

        std::vector<std::pair<int, bool>> models = {{1, false}, {kOnnxEncoderLayers, false}};
        if (int8_) models.insert(models.end(), {{1, true}, {kOnnxEncoderLayers, true}});
        for (const auto& [layers, int8] : models) {
            // The script reads the settings and weights from, and writes its model into, one folder.
            const auto folder = onnxModel(layers, int8).parent_path();
            std::filesystem::create_directory(folder);
            std::filesystem::copy_file(file("settings.json"), folder / "settings.json");
            std::filesystem::create_directory_symlink(file("weights"), folder / "weights");
            const foundation::ProcessResult written =
                foundation::runProcess({kPython.string(), (kScripts / "conformer_onnx.py").string(), folder.string(),
                                        std::to_string(layers), int8 ? "int8" : "float32"});
            if (!written.succeeded())
                throw std::runtime_error("conformer_onnx.py wrote no ONNX model (scripts/bench makes bench/onnx/venv): " +
                                         written.standardError);
        }
    }

    mlbundle::ConformerBlock layer_;
    bool int8_;
    bench::ScratchFolder folder_{"bench-conformer-onnx"};
    std::vector<float> features_;
    std::string error_;
};

const ComparedLayer& comparedLayer(bool int8) {
    if (int8) {
        static const ComparedLayer quantized(true);
        return quantized;
    }
    static const ComparedLayer shared(false);
    return shared;
}

// ONNX Runtime's side: run_onnx.py with its session loaded, one timed run per call of run().
class TheirSession {
public:
    TheirSession(const ComparedLayer& compared, int layers, int threads, bool int8 = false)
        : output_(compared.file("encoded-" + std::to_string(layers) + (int8 ? "-int8-" : "-") + std::to_string(threads) +
                                ".npy")),
          child_({kPython.string(), (kScripts / "run_onnx.py").string(), compared.onnxModel(layers, int8).string(),
                  compared.featuresFile().string(), output_.string(), std::to_string(threads)},
                 "run_onnx.py", "scripts/bench makes bench/onnx/venv") {
        if (child_.line() != "ready") throw std::runtime_error("run_onnx.py did not start its session");
        firstOutput_ = bench::readNpy(output_, compared.shape());
    }

    // The output of the untimed first run.
    const std::vector<float>& firstOutput() const noexcept { return firstOutput_; }

    // One timed run; its seconds as ONNX Runtime's side measured them.
    double run() {
        child_.write("run\n");
        const std::string text = child_.line();
        double seconds = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), seconds).ec != std::errc())
            throw std::runtime_error("run_onnx.py answered \"" + text + "\", not the seconds of a run");
        return seconds;
    }

private:
    std::filesystem::path output_;
    bench::ChildLines child_;
    std::vector<float> firstOutput_;
};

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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void compareWithOnnxRuntime(benchmark::State& state, Depth depth, int threads) try {
    const ComparedLayer& compared = comparedLayer(depth.int8);
    if (!compared.error().empty()) {
        state.SkipWithError(compared.error().c_str());
        return;
    }
    const double loadAtStart = bench::loadAverage();
    bench::useComputeThreads(threads);
    state.SetLabel(std::to_string(threads) + (threads == 1 ? " thread" : " threads"));

    const auto model = MLModel::load(compared.bundle());
    auto input = MLMultiArray::make(compared.shape(), MLMultiArrayDataType::float32);
    std::copy(compared.features().begin(), compared.features().end(), input->data<float>());
    const auto predict = [&] {
        MLFeatureValue x(input);
        for (int layer = 0; layer < depth.layers; ++layer) {
            const auto encoded = model->prediction(MLDictionaryFeatureProvider({{"features", x}}))->featureValue("encoded");
            if (!encoded) throw std::runtime_error("the layer gave no \"encoded\" output");
            x = *encoded;
        }
        return x;
    };
    TheirSession theirs(compared, depth.layers, threads, depth.int8);
    const std::vector<float> ours = elementsOf(predict());
    // An int8 row's reference: ONNX Runtime's float32 graph of the same weights, run once.
    const std::vector<float> reference =
        depth.int8 ? TheirSession(compared, depth.layers, threads).firstOutput() : std::vector<float>{};

    std::vector<double> ourSeconds, theirSeconds, ratios;
    const std::size_t regionsBefore = foundation::ComputePool::shared().regionsOpened();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(predict());
        ourSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.SetIterationTime(ourSeconds.back());
        theirSeconds.push_back(theirs.run());
        ratios.push_back(ourSeconds.back() / theirSeconds.back());
    }

    const double regions = double(foundation::ComputePool::shared().regionsOpened() - regionsBefore);
    const Difference gap = difference(ours, theirs.firstOutput());
    state.counters["regions_per_layer"] = regions / double(state.iterations() * depth.layers);
    state.counters["ours_ms"] = 1e3 * median(ourSeconds);
    state.counters["onnxruntime_ms"] = 1e3 * median(theirSeconds);
    state.counters["ours_per_onnxruntime"] = median(ratios);
    state.counters["max_abs_diff"] = gap.maxAbsolute;
    state.counters["max_rel_diff"] = gap.maxRelative;
    state.counters["rms_rel_diff"] = gap.rmsRelative;
    state.counters["load_start"] = loadAtStart;
    state.counters["load_end"] = bench::loadAverage();
    if (depth.int8) {
        const double ourError = difference(ours, reference).rmsRelative;
        const double theirError = difference(theirs.firstOutput(), reference).rmsRelative;
        state.counters["ours_rms_rel_error"] = ourError;
        state.counters["onnxruntime_rms_rel_error"] = theirError;
        if (!(ourError <= 2 * theirError))
            state.SkipWithError(("ours is " + foundation::fixedDecimal(ourError, 6) + " from the float32 graph in rms, " +
                                 "more than twice ONNX Runtime's int8 graph (" + foundation::fixedDecimal(theirError, 6) + ")")
                                    .c_str());
        return;
    }
    if (!(gap.maxRelative <= depth.maxTolerance && gap.rmsRelative <= depth.rmsTolerance))
        state.SkipWithError(("the outputs differ beyond fp16 rounding: by " + foundation::fixedDecimal(gap.maxRelative, 6) +
                             " at the worst element (at most " + foundation::fixedDecimal(depth.maxTolerance, 6) +
                             ") and " + foundation::fixedDecimal(gap.rmsRelative, 6) + " in rms (at most " +
                             foundation::fixedDecimal(depth.rmsTolerance, 6) + ")")
                                .c_str());
} catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
}

[[maybe_unused]] const bool onnxRegistered = [] {
    const std::pair<std::string, int> variants[] = {{"1", 1}, {"4", 4}, {"8", 8}, {"all", bench::allCoreThreads()}};
    for (const Depth& depth : {kLayer, kEncoder, kInt8Layer, kInt8Encoder})
        for (const auto& [label, threads] : variants)
            benchmark::RegisterBenchmark((std::string(depth.name) + "/versus_onnxruntime/threads:" + label).c_str(),
                                         compareWithOnnxRuntime, depth, threads)
                ->Iterations(depth.pairs)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
