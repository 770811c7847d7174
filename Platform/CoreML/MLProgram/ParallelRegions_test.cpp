// How many parallel regions of the compute pool (each a wake-up of its threads and a join) one
// operation opens: at most one, with its half-precision rounding and an int8 product's
// quantizing inside it, and none for an operation too small to be worth sharing. Each case is
// one operation of the recognizer's encoder layer at its real width (1024, 8 heads of 128,
// feed-forward 4096) over a 188-frame window, or over 752 frames (a 60 s window) where a 188-frame
// one is too small to quantize in chunks, and a second's window (13 frames) whose elementwise steps
// stay on the caller, between an fp16 input and an fp16 output, as the compiler writes them; the
// pool's count of regions is read around a second prediction alone (weights are made at load,
// and fp16 ones packed for the product kernel by the first).
#include "Platform/CoreML/MLProgram/testdata/BothDialects.hpp"
#include "Platform/Foundation/ComputePool.hpp"
#include "tools/mlbundle/NetworkWriter.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace coreml::mlprogram {
namespace {

using mlbundle::ConvOptions;
using mlbundle::DataType;
using mlbundle::NetworkWriter;
using NetworkValue = mlbundle::Value;

constexpr auto F16 = DataType::float16;

// The operation, written by `net` over its fp16 input x; returns its result.
using WrittenOperation = std::function<NetworkValue(NetworkWriter& net, const NetworkValue& x)>;

struct RegionCase {
    const char* name;
    mlbundle::Shape input;
    WrittenOperation operation;
    std::size_t regions;  // the regions the prediction must open
};

// Runs the operation once, on a pool of four threads, and returns the regions it opened.
std::size_t regionsOpenedBy(const RegionCase& c) {
    const testing::DescribedFunction function(
        [&](mlbundle::BundleBuilder& b) {
            mlbundle::NetworkDescription description;
            description.computeType = F16;
            NetworkWriter net(b, description);
            const NetworkValue x{b.input("x", F16, c.input), c.input, F16};
            b.output(c.operation(net, x).name);
        },
        "ios18");
    Tensor x = Tensor::uninitialized(DType::float16, c.input);
    float* values = x.mutableFloats();
    for (std::size_t i = 0; i < x.count(); ++i) values[i] = float(int(i % 61) - 30) / 32;  // exact in fp16
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    function.run({{"x", x}});  // the first prediction packs fp16 weights for the product kernel, once
    const std::size_t before = pool.regionsOpened();
    function.run({{"x", x}});
    return pool.regionsOpened() - before;
}

TEST(ParallelRegions, AnOperationOpensOneRegionAtMostAndASmallOneNone) {
    const mlbundle::Shape second{13, 1024}, frames{188, 1024}, window{752, 1024}, channels{1, 1024, 188}, scores{1, 8, 188, 375};
    const std::vector<RegionCase> cases = {
        {"linear, fp16 weight", frames, [](NetworkWriter& net, const NetworkValue& x) { return net.linear(x, 4096, "up"); }, 1},
        {"linear, int8 weight: activations quantized in the product's region", window,
         [](NetworkWriter& net, const NetworkValue& x) {
             net.writeProductWeightsInInt8(true);
             return net.linear(x, 1024, "q");
         },
         1},
        {"pointwise conv, fp16 weight on the left: its windows written as rows in the product's region", channels,
         [](NetworkWriter& net, const NetworkValue& x) { return net.conv(x, 2048, {1}, {}, "pw1"); }, 1},
        {"pointwise conv, int8 weight on the left: its windows written as rows in the product's region", channels,
         [](NetworkWriter& net, const NetworkValue& x) {
             net.writeProductWeightsInInt8(true);
             return net.conv(x, 2048, {1}, {}, "pw1");
         },
         1},
        {"pointwise conv, int8 weight on the left over a 60 s window: activations quantized in the product's region", {1, 1024, 752},
         [](NetworkWriter& net, const NetworkValue& x) {
             net.writeProductWeightsInInt8(true);
             return net.conv(x, 2048, {1}, {}, "pw1");
         },
         1},
        {"depthwise conv", channels,
         [](NetworkWriter& net, const NetworkValue& x) { return net.conv(x, 1024, {9}, {.pads = {4, 4}, .groups = 1024}, "dw"); }, 1},
        {"attention scores, 8 heads", {1, 8, 188, 128},
         [](NetworkWriter& net, const NetworkValue& x) {
             return net.op("matmul", {{"x", x.name}, {"y", x.name}, {"transpose_x", net.builder().flag("tx", false)},
                                      {"transpose_y", net.builder().flag("ty", true)}},
                           "scores", {1, 8, 188, 188});
         },
         1},
        {"softmax, its rounding in its region", scores,
         [](NetworkWriter& net, const NetworkValue& x) {
             return net.op("softmax", {{"x", x.name}, {"axis", net.builder().integer("axis", -1)}}, "weights", x.shape);
         },
         1},
        {"pad, moved values already rounded", scores,
         [](NetworkWriter& net, const NetworkValue& x) {
             auto& b = net.builder();
             return net.op("pad", {{"x", x.name}, {"pad", b.integers("amounts", {0, 0, 0, 0, 0, 0, 1, 0})},
                                   {"mode", b.text("mode", "constant")}, {"constant_val", net.real("fill", 0.3)}},
                           "padded", {1, 8, 188, 376});
         },
         1},
        {"slice_by_index, moved values already rounded", scores,
         [](NetworkWriter& net, const NetworkValue& x) { return net.sliceByIndex(x, {0, 0, 0, 1}, {1, 8, 188, 375}, "kept"); }, 1},
        {"linear and the silu of its result: the activation applied in the product's region", frames,
         [](NetworkWriter& net, const NetworkValue& x) { return net.unary("silu", net.linear(x, 4096, "up"), "silu"); }, 1},
        {"int8 linear and the silu of its result", window,
         [](NetworkWriter& net, const NetworkValue& x) {
             net.writeProductWeightsInInt8(true);
             return net.unary("silu", net.linear(x, 4096, "up"), "silu");
         },
         1},
        {"silu over the feed-forward's width", {188, 4096},
         [](NetworkWriter& net, const NetworkValue& x) { return net.unary("silu", x, "silu"); }, 1},
        {"layer_norm over a 60 s window", window, [](NetworkWriter& net, const NetworkValue& x) { return net.layerNorm(x, 1e-5, "norm"); }, 1},
        {"batch_norm over a 60 s window", {1, 1024, 752},
         [](NetworkWriter& net, const NetworkValue& x) { return net.batchNorm(x, 1e-5, "bn"); }, 1},
        {"add over a 60 s window", window, [](NetworkWriter& net, const NetworkValue& x) { return net.binary("add", x, x, "sum"); }, 1},
        {"transpose over a 60 s window", window,
         [](NetworkWriter& net, const NetworkValue& x) { return net.transpose(x, {1, 0}, "turned"); }, 1},
        // The elementwise chain of a 188-frame window: on four threads its steps are worth sharing.
        {"add, one window", frames, [](NetworkWriter& net, const NetworkValue& x) { return net.binary("add", x, x, "sum"); }, 1},
        {"mul by a scalar, one window", frames, [](NetworkWriter& net, const NetworkValue& x) { return net.withScalar("mul", x, 0.5, "half"); }, 1},
        {"layer_norm, one window", frames, [](NetworkWriter& net, const NetworkValue& x) { return net.layerNorm(x, 1e-5, "norm"); }, 1},
        {"transpose, one window", frames, [](NetworkWriter& net, const NetworkValue& x) { return net.transpose(x, {1, 0}, "turned"); }, 1},
        {"sigmoid over the convolution module's channels", channels,
         [](NetworkWriter& net, const NetworkValue& x) { return net.unary("sigmoid", x, "gate"); }, 1},
        // Views of x: nothing copied.
        {"cast to fp32, one window, the same floats", frames,
         [](NetworkWriter& net, const NetworkValue& x) { return net.cast(x, DataType::float32, "wide"); }, 0},
        {"split into the gated unit's halves, each one block of x", {1, 2048, 188},
         [](NetworkWriter& net, const NetworkValue& x) {
             auto& b = net.builder();
             const auto halves = b.op("split", {{"x", x.name}, {"num_splits", b.integer("parts", 2)}, {"axis", b.integer("axis", 1)}},
                                      std::vector<mlbundle::Output>{{"a", F16, {1, 1024, 188}}, {"g", F16, {1, 1024, 188}}});
             return NetworkValue{halves[1], {1, 1024, 188}, F16};
         },
         0},
        // Small enough to run on the caller: a second's window of 13 frames.
        {"add, a second's window", second, [](NetworkWriter& net, const NetworkValue& x) { return net.binary("add", x, x, "sum"); }, 0},
        {"layer_norm, a second's window", second, [](NetworkWriter& net, const NetworkValue& x) { return net.layerNorm(x, 1e-5, "norm"); }, 0},
        {"transpose, a second's window", second, [](NetworkWriter& net, const NetworkValue& x) { return net.transpose(x, {1, 0}, "turned"); }, 0},
    };
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    struct FourThreads {
        foundation::ComputePool& pool;
        std::size_t before = pool.concurrency();
        explicit FourThreads(foundation::ComputePool& p) : pool(p) { pool.setConcurrency(4); }
        ~FourThreads() { pool.setConcurrency(before); }
    } fourThreads(pool);
    for (const RegionCase& c : cases) EXPECT_EQ(regionsOpenedBy(c), c.regions) << c.name;
}

}  // namespace
}  // namespace coreml::mlprogram
