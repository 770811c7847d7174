// The ML-program interpreter: matmul and conv through a loaded bundle against Eigen's own
// product on the same shapes (counter "vs_eigen": interpreter time / Eigen time, lower is
// better), and whole tiny models' predictions per second (names ending in _Toy/_ToyModels).
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/ComputePool.hpp"
#include "bench/ScratchFolder.hpp"
#include "tools/mlbundle/TinyBundles.hpp"

#include <Eigen/Core>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using coreml::MLDictionaryFeatureProvider;
using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;
using mlbundle::DataType;
using RowMajorMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Removed with the program's scratch root also when a run is interrupted or killed.
std::filesystem::path scratchFolder() { return bench::scratchFolder("bench-mlprogram"); }

// Fills the array with the repeating ramp 0, 0.125 … 0.75. These values are exact in fp16 as well
// as float32, so a model that casts its input loses nothing. The array is made as float32 because
// the loop writes through a float pointer.
std::shared_ptr<MLMultiArray> filled(coreml::MLShape shape) {
    auto array = MLMultiArray::make(std::move(shape), MLMultiArrayDataType::float32);
    for (std::size_t i = 0; i < array->count(); ++i) array->data<float>()[i] = static_cast<float>(i % 7) * 0.125f;
    return array;
}

// Seconds per Eigen product of [m×k]·[k×n].
double eigenSeconds(Eigen::Index m, Eigen::Index k, Eigen::Index n) {
    // The operands and the result are allocated before the clock starts, so that only the products
    // are timed.
    const RowMajorMatrix a = RowMajorMatrix::Random(m, k), b = RowMajorMatrix::Random(k, n);
    RowMajorMatrix c(m, n);
    const int repeats = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r) {
        // Without noalias Eigen would compute the product into a temporary and then copy it, which
        // would make the baseline slower and flatter the interpreter's ratio.
        c.noalias() = a * b;
        benchmark::DoNotOptimize(c.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

// Shared by the matmul and convolution rows. The caller has already measured `eigen`, seconds for
// one product of the equivalent shape, and counts the multiply-adds of one prediction. The loop
// keeps its own sum of wall time, as the ratio needs seconds that the library only works out after
// the function returns.
void runAgainstEigen(benchmark::State& state, const std::shared_ptr<coreml::MLModel>& model,
                     const MLDictionaryFeatureProvider& input, double eigen, double multiplyAdds) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(model->prediction(input));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Mean seconds per prediction over Eigen's seconds: 4 predictions in 8 ms against an Eigen
    // product of 1 ms give 2, the interpreter taking twice as long.
    state.counters["vs_eigen"] = seconds / static_cast<double>(state.iterations()) / eigen;
    // A multiply-add counts as two operations. For a 256 × 256 matmul that is 2 · 256³, about 33.6
    // million, so a prediction of 1 ms shows as 33.6. It is a plain counter, not a rate, because
    // the division by seconds is done here.
    state.counters["GFLOP/s"] = benchmark::Counter(2 * multiplyAdds * static_cast<double>(state.iterations()) / 1e9 / seconds);
}

// Builds a one-operation program, writes it as a bundle and loads it back, so the timed path is
// the one a loaded model takes. The left operand is the prediction's input and the right one a
// weight stored in the bundle.
void BM_Matmul(benchmark::State& state) {
    const auto n = state.range(0);
    const auto folder = scratchFolder();
    mlbundle::BundleBuilder b;
    auto x = b.input("x", DataType::float32, {n, n});
    auto w = b.weight("w", DataType::float32, {n, n}, std::vector<float>(static_cast<std::size_t>(n * n), 0.5f));
    b.output(b.op("matmul", {{"x", x}, {"y", w}}, {"y", DataType::float32, {n, n}}));
    b.write(folder / "Matmul.mlmodelc");
    auto model = coreml::MLModel::load(folder / "Matmul.mlmodelc");
    MLDictionaryFeatureProvider input({{"x", MLFeatureValue(filled({n, n}))}});
    // The Eigen baseline is an argument, so it is measured in full before the first timed
    // prediction and doesn't overlap with it.
    runAgainstEigen(state, model, input, eigenSeconds(n, n, n), double(n) * n * n);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Matmul)->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

void BM_Conv1D(benchmark::State& state) {
    const std::int64_t channels = state.range(0), frames = state.range(1), taps = 3;
    const auto folder = scratchFolder();
    mlbundle::BundleBuilder b;
    auto x = b.input("x", DataType::float32, {1, channels, frames});
    auto w = b.weight("w", DataType::float16, {channels, channels, taps},
                      std::vector<float>(static_cast<std::size_t>(channels * channels * taps), 0.25f));
    // "same" padding keeps the length, which the output's declared shape relies on: three taps
    // without padding would give frames − 2 positions.
    auto pad = b.text("pad", "same");
    b.output(b.op("conv", {{"x", x}, {"weight", w}, {"pad_type", pad}}, {"y", DataType::float32, {1, channels, frames}}));
    b.write(folder / "Conv.mlmodelc");
    auto model = coreml::MLModel::load(folder / "Conv.mlmodelc");
    MLDictionaryFeatureProvider input({{"x", MLFeatureValue(filled({1, channels, frames}))}});
    // A convolution is the product of the kernel, flattened to [channels × channels·taps], and a
    // matrix whose columns are the input's windows, one per frame. For 64 channels and 256 frames
    // that is 64 × 192 by 192 × 256, about 3.1 million multiply-adds. Eigen's time leaves out
    // gathering the windows.
    runAgainstEigen(state, model, input, eigenSeconds(channels, channels * taps, frames),
                    double(channels) * channels * taps * frames);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Conv1D)->Args({64, 256})->Args({256, 512})->Unit(benchmark::kMicrosecond);

// A vocoder's dilated conv of a float32 kernel (Kokoro's residual blocks: 128 channels over a
// sentence's 15,601 samples at a tenth of the rate, 256 over 2,600), taps 3, 7 or 11, dilation 1,
// 3 or 5, padded to keep the length, at 1 and 8 threads.
void BM_DilatedConv1D(benchmark::State& state) {
    const std::int64_t channels = state.range(0), frames = state.range(1), taps = state.range(2), dilation = state.range(3);
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    // The pool is shared by the whole process, so its present concurrency is kept and put back at
    // the end; otherwise the rows that run later would inherit this row's thread count. The new
    // count is set before the model is loaded, so loading, the first prediction and the timed ones
    // all run under it.
    const std::size_t concurrency = pool.concurrency();
    pool.setConcurrency(static_cast<std::size_t>(state.range(4)));
    const auto folder = scratchFolder();
    mlbundle::BundleBuilder b;
    auto x = b.input("x", DataType::float32, {1, channels, frames});
    std::vector<float> weights(static_cast<std::size_t>(channels * channels * taps));
    // Weights run from −6/64 to 6/64 and repeat every 13. The cast to int comes before the
    // subtraction because i % 13 is unsigned, and 0 − 6 would wrap to a huge number.
    for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = static_cast<float>(int(i % 13) - 6) / 64;
    auto w = b.weight("w", DataType::float32, {channels, channels, taps}, weights);
    // Padding on either side that keeps the length for an odd number of taps. With 11 taps and
    // dilation 5 it is 25: the kernel spans 51 samples, and 15,601 + 50 − 51 + 1 is 15,601 again.
    // An even count would come out shorter than the declared output.
    const std::int64_t pad = (taps - 1) / 2 * dilation;
    b.output(b.op("conv", {{"x", x}, {"weight", w}, {"pad_type", b.text("pad_type", "custom")},
                           {"pad", b.integers("pad", {pad, pad})}, {"dilations", b.integers("dilations", {dilation})}},
                  {"y", DataType::float32, {1, channels, frames}}));
    b.write(folder / "DilatedConv.mlmodelc");
    auto model = coreml::MLModel::load(folder / "DilatedConv.mlmodelc");
    MLDictionaryFeatureProvider input({{"x", MLFeatureValue(filled({1, channels, frames}))}});
    // One prediction before the timing, so that work done only on a model's first run stays out of
    // the ratio.
    benchmark::DoNotOptimize(model->prediction(input));
    // The baseline takes no account of dilation: it changes which samples a tap reads, not how
    // many multiply-adds there are.
    runAgainstEigen(state, model, input, eigenSeconds(channels, channels * taps, frames),
                    double(channels) * channels * taps * frames);
    state.SetLabel(std::to_string(state.range(4)) + " threads");
    std::filesystem::remove_all(folder);
    pool.setConcurrency(concurrency);
}
// Each ArgsProduct adds its own combinations to the ones before: 12 rows of 128 channels and 4 of
// 256. The values stand in the order the function reads them: channels, frames, taps, dilation,
// threads.
BENCHMARK(BM_DilatedConv1D)
    ->ArgsProduct({{128}, {15601}, {3, 7, 11}, {1, 5}, {1, 8}})
    ->ArgsProduct({{256}, {2600}, {3, 11}, {1}, {1, 8}})
    ->Unit(benchmark::kMillisecond);

// A vocoder's normalized and snake-activated value between two of its convolutions (Kokoro's
// residual blocks, 128 channels over 15,601 positions): (x − mean) / σ scaled and shifted per
// channel, then y + sin(α·y)² / α, eight elementwise steps the interpreter runs as one chain, at
// 1 and 8 threads. bytes_per_second counts the input read and the result written once.
void BM_SnakeChain(benchmark::State& state) {
    const std::int64_t channels = 128, frames = 15601;
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t concurrency = pool.concurrency();
    pool.setConcurrency(static_cast<std::size_t>(state.range(0)));
    const auto folder = scratchFolder();
    mlbundle::BundleBuilder b;
    // The trailing 1 lets a per-channel value broadcast along all the positions of its channel.
    const mlbundle::Shape plane{1, channels, frames}, perChannel{1, channels, 1};
    const auto x = b.input("x", DataType::float32, plane), sigma = b.input("sigma", DataType::float32, perChannel);
    // A stored weight with one value per channel, from base to base + 6/16, so that neighbouring
    // channels differ.
    const auto parameter = [&](const char* name, float base) {
        std::vector<float> values(static_cast<std::size_t>(channels));
        for (std::size_t c = 0; c < values.size(); ++c) values[c] = base + float(c % 7) / 16;
        return b.weight(name, DataType::float32, perChannel, values);
    };
    // Each step declares the full plane as its result, also where one operand has a single value
    // per channel. Chaining the steps by their returned values sets the order of the program.
    const auto step = [&](const char* type, std::vector<mlbundle::Arg> arguments, const char* name) {
        return b.op(type, arguments, {name, DataType::float32, plane});
    };
    const auto normalized = step("real_div", {{"x", x}, {"y", sigma}}, "normalized");
    const auto scaled = step("mul", {{"x", parameter("gamma", 1.0f)}, {"y", normalized}}, "scaled");
    // This value is read twice, by the multiplication by alpha and again by the last addition, so
    // it must outlive the sine branch between them.
    const auto shifted = step("add", {{"x", scaled}, {"y", parameter("beta", 0.1f)}}, "shifted");
    const auto stretched = step("mul", {{"x", parameter("alpha", 0.5f)}, {"y", shifted}}, "stretched");
    const auto sine = step("sin", {{"x", stretched}}, "sine");
    const auto squared = step("pow", {{"x", sine}, {"y", b.constant("two", DataType::float32, {}, std::vector<double>{2})}}, "squared");
    // The division by α is expressed as a multiplication by a weight of its own, which leaves
    // real_div as the only division in the chain.
    const auto divided = step("mul", {{"x", parameter("inverse_alpha", 2.0f)}, {"y", squared}}, "divided");
    b.output(step("add", {{"x", shifted}, {"y", divided}}, "snake"));
    b.write(folder / "Snake.mlmodelc");
    auto model = coreml::MLModel::load(folder / "Snake.mlmodelc");
    MLDictionaryFeatureProvider input({{"x", MLFeatureValue(filled(plane))}, {"sigma", MLFeatureValue(filled(perChannel))}});
    for (auto _ : state) benchmark::DoNotOptimize(model->prediction(input));
    // One prediction counts 2 · 128 · 15,601 floats, 15,975,424 bytes. Sigma and the per-channel
    // weights are left out.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * channels * frames * std::int64_t(sizeof(float)));
    state.SetLabel(std::to_string(state.range(0)) + " threads");
    std::filesystem::remove_all(folder);
    pool.setConcurrency(concurrency);
}
// The rate must come from wall time: by default the library counts the CPU time of the benchmark's
// own thread, which misses the work done on the pool's other threads.
BENCHMARK(BM_SnakeChain)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A Conformer layer's depthwise conv in fp16 (1024 channels, kernel 9, padding 4 either side,
// bias) with the batch norm and the SiLU after it, which the interpreter folds into it, over a
// 15 s or a 60 s window's 188 or 752 frames, at 1 and 8 threads; the input's cast to fp16 is
// timed with it.
void BM_DepthwiseConvFp16(benchmark::State& state) {
    const std::int64_t channels = 1024, frames = state.range(0), taps = 9;
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t concurrency = pool.concurrency();
    pool.setConcurrency(static_cast<std::size_t>(state.range(1)));
    const auto folder = scratchFolder();
    mlbundle::BundleBuilder b;
    const mlbundle::Shape plane{1, channels, frames}, perChannel{channels};
    // Values from base − 6·step to base + 6·step, repeating every 13. The variance below thus
    // stays between 0.8125 and 1.1875, positive as the batch norm's square root needs.
    const auto drawn = [](std::size_t count, float base, float step) {
        std::vector<float> values(count);
        for (std::size_t i = 0; i < count; ++i) values[i] = base + float(int(i % 13) - 6) * step;
        return values;
    };
    const auto perChannelWeight = [&](const char* name, float base, float step) {
        return b.weight(name, DataType::float16, perChannel, drawn(std::size_t(channels), base, step));
    };
    const auto x = b.op("cast", {{"x", b.input("x", DataType::float32, plane)}, {"dtype", b.text("half", "fp16")}},
                        {"x_half", DataType::float16, plane});
    // With as many groups as channels, each channel is filtered by its own 9 taps, hence the 1 in
    // the weight's second dimension. Padding of 4 on both sides gives back the input's length: 188
    // + 8 − 9 + 1 = 188.
    const auto conv = b.op("conv", {{"x", x},
                                    {"weight", b.weight("w", DataType::float16, {channels, 1, taps},
                                                        drawn(std::size_t(channels * taps), 0.0f, 1.0f / 32))},
                                    {"bias", perChannelWeight("bias", 0.0f, 1.0f / 64)},
                                    {"pad_type", b.text("pad_type", "custom")},
                                    {"pad", b.integers("pad", {4, 4})},
                                    {"groups", b.integer("groups", channels)}},
                           {"conv", DataType::float16, plane});
    const auto norm = b.op("batch_norm", {{"x", conv},
                                          {"mean", perChannelWeight("mean", 0.0f, 1.0f / 64)},
                                          {"variance", perChannelWeight("variance", 1.0f, 1.0f / 32)},
                                          {"gamma", perChannelWeight("gamma", 1.0f, 1.0f / 32)},
                                          {"beta", perChannelWeight("beta", 0.0f, 1.0f / 64)},
                                          {"epsilon", b.real("epsilon", 1e-5)}},
                           {"norm", DataType::float16, plane});
    // Only the activation's result is an output of the program. The convolution's and the norm's
    // results each have a single reader, the next operation.
    b.output(b.op("silu", {{"x", norm}}, {"y", DataType::float16, plane}));
    b.write(folder / "Depthwise.mlmodelc");
    auto model = coreml::MLModel::load(folder / "Depthwise.mlmodelc");
    MLDictionaryFeatureProvider input({{"x", MLFeatureValue(filled(plane))}});
    benchmark::DoNotOptimize(model->prediction(input));
    for (auto _ : state) benchmark::DoNotOptimize(model->prediction(input));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 2 * channels * frames * std::int64_t(sizeof(float)));
    state.SetLabel(std::to_string(state.range(1)) + " threads");
    std::filesystem::remove_all(folder);
    pool.setConcurrency(concurrency);
}
BENCHMARK(BM_DepthwiseConvFp16)->ArgsProduct({{188, 752}, {1, 8}})->Unit(benchmark::kMicrosecond)->UseRealTime();

// A pointwise conv of an fp16 or int8 kernel (per output channel), as a Conformer layer has two
// (1024 to 2048 and 1024 to 1024 channels over a 10 s or 15 s window's 126 or 188 frames) and
// its subsampling front two (256 channels over a [32, 188] image), and over a 60 s window's 752
// frames, at 1 and 4 threads: its kernel on the left of the product.
void pointwiseConv(benchmark::State& state, bool int8) {
    // The Eigen product below has the kernel, outChannels × channels, on its left and the frames
    // as the right side's columns. The widest layer shape, 1024 to 2048 channels over 188 frames,
    // costs about 394 million multiply-adds.
    const std::int64_t channels = state.range(0), outChannels = state.range(1), frames = state.range(2);
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t concurrency = pool.concurrency();
    pool.setConcurrency(static_cast<std::size_t>(state.range(3)));
    const auto folder = scratchFolder();
    mlbundle::BundleBuilder b;
    auto x = b.input("x", DataType::float32, {1, channels, frames});
    std::vector<float> weights(static_cast<std::size_t>(outChannels * channels));
    for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = static_cast<float>(int(i % 13) - 6) / 64;
    const mlbundle::Shape shape{outChannels, channels, 1};
    // Both kinds of kernel start from the same float values and differ only in how the bundle
    // stores them. The final 0 picks the output channels as the axis along which the int8 kernel
    // is scaled.
    auto w = int8 ? b.affineWeight("w", DataType::float16, shape, weights, 0) : b.weight("w", DataType::float16, shape, weights);
    b.output(b.op("conv", {{"x", x}, {"weight", w}}, {"y", DataType::float32, {1, outChannels, frames}}));
    b.write(folder / "Pointwise.mlmodelc");
    auto model = coreml::MLModel::load(folder / "Pointwise.mlmodelc");
    MLDictionaryFeatureProvider input({{"x", MLFeatureValue(filled({1, channels, frames}))}});
    benchmark::DoNotOptimize(model->prediction(input));  // the first packs the weight
    runAgainstEigen(state, model, input, eigenSeconds(outChannels, channels, frames), double(outChannels) * channels * frames);
    state.SetLabel(std::to_string(state.range(3)) + " threads");
    std::filesystem::remove_all(folder);
    pool.setConcurrency(concurrency);
}
void BM_PointwiseConvFp16(benchmark::State& state) { pointwiseConv(state, false); }
void BM_PointwiseConvInt8(benchmark::State& state) { pointwiseConv(state, true); }
// The kernel has one tap, so no position reads its neighbours and the [32, 188] image can be run
// as a single line of 32 · 188 = 6,016 frames.
BENCHMARK(BM_PointwiseConvFp16)
    ->ArgsProduct({{1024}, {2048, 1024}, {126, 188, 256, 376, 512, 752}, {1, 4}})
    ->ArgsProduct({{256}, {256}, {188, 32 * 188}, {1, 4}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointwiseConvInt8)
    ->ArgsProduct({{1024}, {2048, 1024}, {126, 188}, {1, 4}})
    ->ArgsProduct({{1024}, {1024}, {376, 752}, {1, 4}})
    ->ArgsProduct({{256}, {256}, {188, 32 * 188}, {1, 4}})
    ->Unit(benchmark::kMicrosecond);

void BM_VoiceActivityModel_Toy(benchmark::State& state) {
    const auto folder = scratchFolder();
    mlbundle::writeVoiceActivityBundle(folder / "Vad.mlmodelc");
    auto model = coreml::MLModel::load(folder / "Vad.mlmodelc");
    // The input names and shapes must match those of the bundle just written. The two state arrays
    // are the same for each prediction: the states a prediction returns are not fed back, so each
    // iteration does the same work.
    MLDictionaryFeatureProvider input({{"audio_input", MLFeatureValue(filled({1, 4160}))},
                                       {"hidden_state", MLFeatureValue(filled({1, 128}))},
                                       {"cell_state", MLFeatureValue(filled({1, 128}))}});
    for (auto _ : state) benchmark::DoNotOptimize(model->prediction(input));
    state.counters["predictions/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_VoiceActivityModel_Toy)->Unit(benchmark::kMicrosecond);

// One iteration is one joint prediction followed by one decoder prediction, and steps/s counts
// such pairs. The two are not connected: both read fixed inputs, so the joint's decision doesn't
// change what the decoder is given, and the step costs the same whatever the toy weights decide.
void BM_RecognizerJointAndDecoder_ToyModels(benchmark::State& state) {
    const auto folder = scratchFolder();
    mlbundle::writeRecognizerBundles(folder);
    auto joint = coreml::MLModel::load(folder / "JointDecision.mlmodelc");
    auto decoder = coreml::MLModel::load(folder / "Decoder.mlmodelc");
    MLDictionaryFeatureProvider jointInput({{"encoder_step", MLFeatureValue(filled({1, 16, 1}))},
                                            {"decoder_step", MLFeatureValue(filled({1, 640, 1}))}});
    // The token and its length are int32, so they can't come from filled(), which writes floats.
    auto targets = MLMultiArray::make({1, 1}, MLMultiArrayDataType::int32);
    auto length = MLMultiArray::make({1}, MLMultiArrayDataType::int32);
    MLDictionaryFeatureProvider decoderInput({{"targets", MLFeatureValue(targets)}, {"target_length", MLFeatureValue(length)},
                                              {"h_in", MLFeatureValue(filled({2, 1, 640}))}, {"c_in", MLFeatureValue(filled({2, 1, 640}))}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(joint->prediction(jointInput));
        benchmark::DoNotOptimize(decoder->prediction(decoderInput));
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecognizerJointAndDecoder_ToyModels)->Unit(benchmark::kMicrosecond);

}  // namespace
