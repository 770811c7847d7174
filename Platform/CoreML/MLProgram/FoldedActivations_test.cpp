// An activation that alone reads a linear's result runs inside the linear's step, and so do a
// scaling by a constant and a sum after it (a residual branch's), and a batch_norm and an
// activation after a convolution: their values must be the bits
// of the operations run one after the other, which the same program computes when it also returns
// the linear's result (the steps after it are then left steps of their own). Each case takes one
// of the product's roads: fp16 weights on their panels, int8 ones on theirs, float32 ones on
// oneDNN's tiles, and a window too small to share, which runs on its caller. A subsampling
// front's convolution, its length mask (worked out from the result's shape between them), relu
// and the next stage's depthwise convolution run as one step likewise, and so do the transposes of
// attention's heads in their matmuls and of a convolution module's frames in its pointwise
// convolutions, and the elementwise steps before a softmax in it.
#include "Platform/CoreML/MLProgram/testdata/BothDialects.hpp"
#include "Platform/Foundation/ComputePool.hpp"
#include "tools/mlbundle/NetworkWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace coreml::mlprogram {
namespace {

using mlbundle::DataType;
using mlbundle::NetworkWriter;
using NetworkValue = mlbundle::Value;

struct FoldCase {
    const char* name;
    DataType type;
    bool int8Weights;
    mlbundle::Shape input;
    std::int64_t outFeatures;
    const char* activation;
};

// The function `branch` writes on a network of `type` over an input x of `declared` shape (x's
// own when empty), run on x and the other inputs given: its output `output`, and the parallel
// regions the run opened.
using Branch = std::function<void(mlbundle::BundleBuilder&, NetworkWriter&, const NetworkValue& in)>;
std::pair<Tensor, std::size_t> runBranch(DataType type, bool int8Weights, const Tensor& x, const Branch& branch,
                                         const char* output, std::map<std::string, Tensor> others = {},
                                         mlbundle::Shape declared = {}) {
    if (declared.empty()) declared.assign(x.shape().begin(), x.shape().end());
    const testing::DescribedFunction function(
        [&](mlbundle::BundleBuilder& b) {
            mlbundle::NetworkDescription description;
            description.computeType = type;
            NetworkWriter net(b, description);
            net.writeProductWeightsInInt8(int8Weights);
            branch(b, net, NetworkValue{b.input("x", type, declared), declared, type});
        },
        "ios18");
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t before = pool.regionsOpened();
    others["x"] = x;
    Tensor result = function.run(others).at(output);
    return {std::move(result), pool.regionsOpened() - before};
}

// The activation of x's linear; with `alsoReturnProduct`, the linear's result is an output too.
Tensor activationOfLinear(const FoldCase& c, const Tensor& x, bool alsoReturnProduct) {
    const auto branch = [&](mlbundle::BundleBuilder& b, NetworkWriter& net, const NetworkValue& in) {
        const NetworkValue product = net.linear(in, c.outFeatures, "product");
        b.output(net.unary(c.activation, product, "activated").name);
        if (alsoReturnProduct) b.output(product.name);
    };
    return runBranch(c.type, c.int8Weights, x, branch, "activated").first;
}

// Values exact in fp16, spread over [-4, 4).
Tensor drawnInput(DataType dataType, const mlbundle::Shape& shape) {
    Tensor x = Tensor::uninitialized(dataType == DataType::float16 ? DType::float16 : DType::float32, shape);
    float* values = x.mutableFloats();
    for (std::size_t i = 0; i < x.count(); ++i) values[i] = float(int(i * 7919 % 257) - 128) / 32;
    return x;
}

void expectSameBits(const Tensor& folded, const Tensor& apart) {
    ASSERT_EQ(folded.shape(), apart.shape());
    ASSERT_EQ(folded.dtype(), apart.dtype());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < folded.count(); ++i)
        differing += std::memcmp(folded.floats() + i, apart.floats() + i, sizeof(float)) != 0;
    EXPECT_EQ(differing, 0u) << "of " << folded.count();
}

TEST(FoldedActivations, AFoldedActivationGivesTheBitsOfItsOwnStep) {
    const std::vector<FoldCase> cases = {
        {"fp16 weight on panels, 188 frames by 4096", DataType::float16, false, {188, 1024}, 4096, "silu"},
        {"int8 weight on panels, a 60 s window", DataType::float16, true, {752, 1024}, 1024, "silu"},
        {"float32 weight on oneDNN's tiles", DataType::float32, false, {188, 512}, 768, "silu"},
        {"a second's window, on the caller", DataType::float16, false, {13, 256}, 64, "silu"},
        {"relu", DataType::float16, false, {188, 1024}, 1024, "relu"},
        {"sigmoid in float32", DataType::float32, false, {188, 256}, 1024, "sigmoid"},
        {"tanh", DataType::float16, false, {188, 256}, 512, "tanh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Tensor x = drawnInput(c.type, c.input);
        expectSameBits(activationOfLinear(c, x, false), activationOfLinear(c, x, true));
    }
}

struct ResidualCase {
    const char* name;
    DataType type;
    bool int8Weights;
    mlbundle::Shape input;
    const char* activation;  // or none
    std::optional<double> scale;
    bool scaleFirst;  // mul(scale, h) rather than mul(h, scale)
    bool addendFirst;  // add(x, h) rather than add(h, x)
    bool broadcastAddend;  // the addend a [1, width] row rather than x itself
    bool shared;  // its steps large enough to run on several threads
};

// x + scale · activation(linear(x)) as the case writes it, and the parallel regions it opened;
// with `alsoReturnProduct`, the linear's result is an output too.
std::pair<Tensor, std::size_t> residualBranch(const ResidualCase& c, const Tensor& x, bool alsoReturnProduct) {
    const auto branch = [&](mlbundle::BundleBuilder& b, NetworkWriter& net, const NetworkValue& in) {
        // Made before the product, so that the sum follows it: a row the sum broadcasts.
        const NetworkValue addend = c.broadcastAddend ? net.linear(net.sliceByIndex(in, {0, 0}, {1, c.input.back()}, "first"),
                                                            c.input.back(), "row")
                                               : in;
        const NetworkValue product = net.linear(in, c.input.back(), "product");
        NetworkValue h = c.activation ? net.unary(c.activation, product, "activated") : product;
        if (c.scale) {
            const NetworkValue factor{net.real("factor", *c.scale), {}, c.type};
            h = c.scaleFirst ? net.binary("mul", factor, h, "scaled") : net.binary("mul", h, factor, "scaled");
        }
        b.output((c.addendFirst ? net.binary("add", addend, h, "sum") : net.binary("add", h, addend, "sum")).name);
        if (alsoReturnProduct) b.output(product.name);
    };
    return runBranch(c.type, c.int8Weights, x, branch, "sum");
}

// Each case's run with its steps folded (`run(c, x, false)`) against the steps apart (`run(c,
// x, true)`), on four threads: the same bits, and where the case's steps are large enough to
// share, the steps folded in run inside the product's region, not in regions of their own.
template <typename Case, typename Run>
void expectFoldedLikeApart(const std::vector<Case>& cases, Run run) {
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t threads = pool.concurrency();
    pool.setConcurrency(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Tensor x = drawnInput(c.type, c.input);
        const auto [folded, foldedRegions] = run(c, x, false);
        const auto [apart, apartRegions] = run(c, x, true);
        expectSameBits(folded, apart);
        if (c.shared) {
            EXPECT_LT(foldedRegions, apartRegions);
        }
    }
    pool.setConcurrency(threads);
}

TEST(FoldedActivations, AFoldedScalingAndSumGiveTheBitsOfTheirOwnSteps) {
    const std::vector<ResidualCase> cases = {
        {"fp16 panels, x + 0.5 · linear(x)", DataType::float16, false, {188, 1024}, nullptr, 0.5, false, true, false, true},
        {"int8 panels, the scale first and the sum's operands turned", DataType::float16, true, {188, 1024}, nullptr, 0.5, true,
         false, false, true},
        {"float32 on oneDNN's tiles, with an activation", DataType::float32, false, {188, 1024}, "silu", 0.25, false, true, false,
         true},
        {"fp16, the sum alone", DataType::float16, false, {188, 1024}, nullptr, std::nullopt, false, true, false, true},
        {"a second's window, on the caller", DataType::float16, false, {13, 256}, "relu", 0.5, false, true, false, false},
        {"an addend broadcast along the frames, added apart", DataType::float16, false, {188, 512}, nullptr, 0.5, false, false, true,
         false},
    };
    expectFoldedLikeApart(cases, residualBranch);
}

struct FoldedNormCase {
    const char* name;
    DataType type;
    mlbundle::Shape input;  // [1, channels, frames]
    std::int64_t outChannels;
    std::int64_t kernel;
    bool depthwise;
    const char* activation;  // or none
    bool shared;             // its steps large enough to run on several threads
};

// activation(batch_norm(conv(x))) as the case writes it, and the parallel regions it opened; with
// `alsoReturnProduct`, the convolution's result is an output too.
std::pair<Tensor, std::size_t> normalizedConvolution(const FoldedNormCase& c, const Tensor& x, bool alsoReturnProduct) {
    const auto branch = [&](mlbundle::BundleBuilder& b, NetworkWriter& net, const NetworkValue& in) {
        const std::int64_t pad = c.kernel / 2;
        const NetworkValue product = net.conv(in, c.outChannels, {c.kernel},
                                       {.pads = {pad, pad}, .groups = c.depthwise ? c.input[1] : 1}, "product");
        const NetworkValue normalized = net.batchNorm(product, 1e-5, "normalized");
        b.output((c.activation ? net.unary(c.activation, normalized, "out") : normalized).name);
        if (alsoReturnProduct) b.output(product.name);
    };
    return runBranch(c.type, false, x, branch, c.activation ? "out" : "normalized");
}

// A batch_norm of constant statistics and an activation after a convolution (a convolution
// module's depthwise step) run inside the convolution's step, on its direct road and on a
// product's.
TEST(FoldedActivations, AFoldedBatchNormGivesTheBitsOfItsOwnStep) {
    const std::vector<FoldedNormCase> cases = {
        {"depthwise at the layer's width, silu", DataType::float16, {1, 1024, 188}, 1024, 9, true, "silu", true},
        {"depthwise in float32, silu", DataType::float32, {1, 256, 188}, 256, 9, true, "silu", true},
        {"depthwise, no activation", DataType::float16, {1, 256, 188}, 256, 31, true, nullptr, true},
        {"depthwise, relu", DataType::float16, {1, 256, 188}, 256, 9, true, "relu", true},
        {"pointwise on the product's road, relu", DataType::float16, {1, 256, 188}, 512, 1, false, "relu", true},
        {"a second's window, on the caller", DataType::float16, {1, 64, 13}, 64, 9, true, "silu", false},
    };
    expectFoldedLikeApart(cases, normalizedConvolution);
}

struct FrontCase {
    const char* name;
    DataType type;
    mlbundle::Shape input;  // the mel features run, [1, bands, frames]
    std::int64_t channels;
    std::int64_t declaredFrames;  // the program's
    std::int32_t length;          // the valid frames
    bool shared;                  // its steps large enough to run on several threads
};

// A subsampling front over mel features x with a length, as the recognizer's set writes it, and
// the parallel regions it opened; with `alsoReturnProduct`, the first convolution's result is an
// output too.
std::pair<Tensor, std::size_t> subsamplingFront(const FrontCase& c, const Tensor& x, bool alsoReturnProduct) {
    const auto branch = [&](mlbundle::BundleBuilder& b, NetworkWriter& net, const NetworkValue& in) {
        const NetworkValue length{b.input("length", DataType::int32, {1}), {1}, DataType::int32};
        const auto front = mlbundle::writeConvolutionSubsampling(net, in, {.bands = c.input[1], .channels = c.channels}, 32, length);
        b.output(net.op("identity", {{"x", front.frames.name}}, "frames", front.frames.shape).name);
        if (alsoReturnProduct) b.output("subsampling_conv1");
    };
    Tensor length = Tensor::zeros(DType::int32, {1});
    length.mutableInts()[0] = c.length;
    return runBranch(c.type, false, x, branch, "frames", {{"length", length}}, {1, c.input[1], c.declaredFrames});
}

TEST(FoldedActivations, ASubsamplingFrontsFirstStagesFoldedGiveTheBitsOfTheirOwnSteps) {
    const std::vector<FrontCase> cases = {
        {"fp16, frames past the length masked", DataType::float16, {1, 64, 400}, 32, 400, 287, true},
        {"float32, every frame valid", DataType::float32, {1, 32, 200}, 16, 200, 200, true},
        {"fp16, a window shorter than the program's, at its own length", DataType::float16, {1, 64, 250}, 32, 400, 231, true},
        {"a tenth of a second, on the caller", DataType::float16, {1, 16, 10}, 4, 10, 7, false},
    };
    expectFoldedLikeApart(cases, subsamplingFront);
}

// x · y (yᵀ when `transposeY`) as a matmul step of `shape`.
NetworkValue matmulOf(mlbundle::BundleBuilder& b, NetworkWriter& net, const NetworkValue& x, const NetworkValue& y, bool transposeY,
               const mlbundle::Shape& shape, const std::string& name) {
    return net.op("matmul", {{"x", x.name}, {"y", y.name}, {"transpose_x", b.flag(name + "_transpose_x", false)},
                             {"transpose_y", b.flag(name + "_transpose_y", transposeY)}},
                  name, shape);
}

struct HeadsCase {
    const char* name;
    DataType type;
    mlbundle::Shape input;  // [1, frames, width]
    std::int64_t heads;
    std::int64_t declaredFrames;  // the program's
    bool biasAfterHeads;  // the queries' bias added to their heads, as the converter writes it
    bool shared;          // its steps large enough to run on several threads
};

// Self-attention's heads over x: each projection's [1, T, H, d] transposed to [1, H, T, d] for
// the heads' matmuls, softmax(q · kᵀ) · v, and the heads' results transposed back and joined;
// and the parallel regions it opened. With `alsoReturnHeads`, the transposed values are outputs
// too, so that each transpose stays a step of its own.
std::pair<Tensor, std::size_t> attentionHeads(const HeadsCase& c, const Tensor& x, bool alsoReturnHeads) {
    const auto branch = [&](mlbundle::BundleBuilder& b, NetworkWriter& net, const NetworkValue& in) {
        const std::int64_t T = c.declaredFrames, D = c.input[2], H = c.heads, d = D / H;
        const auto heads = [&](const std::string& name) {
            const NetworkValue projected = net.linear(in, D, name);
            return net.transpose(net.reshape(projected, {1, -1, H, d}, name + "_heads"), {0, 2, 1, 3}, name + "_t");
        };
        NetworkValue q = heads("q");
        const NetworkValue k = heads("k"), v = heads("v");
        if (c.biasAfterHeads) q = net.binary("add", q, net.weight("bias_u", {1, H, 1, d}, 0.5), "q_biased");
        const NetworkValue scores = matmulOf(b, net, q, k, true, {1, H, T, T}, "scores");
        const NetworkValue weights =
            net.op("softmax", {{"x", scores.name}, {"axis", b.integer("softmax_axis", -1)}}, "weights", scores.shape);
        const NetworkValue context = matmulOf(b, net, weights, v, false, {1, H, T, d}, "context");
        const NetworkValue back = net.transpose(context, {0, 2, 1, 3}, "context_t");
        b.output(net.reshape(back, {1, -1, D}, "joined").name);
        if (alsoReturnHeads)
            for (const NetworkValue& value : {q, k, v, back}) b.output(value.name);
    };
    return runBranch(c.type, false, x, branch, "joined", {}, {1, c.declaredFrames, c.input[2]});
}

// The transposes of attention's heads run inside the heads' matmuls, which read the projections'
// rows where they lie and write their results in the joined order.
TEST(FoldedActivations, AttentionsHeadsTransposedInTheirMatmulsGiveTheBitsOfTheirOwnSteps) {
    const std::vector<HeadsCase> cases = {
        {"fp16, a 15 s window's 188 frames, 8 heads", DataType::float16, {1, 188, 1024}, 8, 188, false, true},
        {"float32, the queries' bias after their heads", DataType::float32, {1, 188, 256}, 4, 188, true, true},
        {"fp16, a window shorter than the program's, at its own length", DataType::float16, {1, 126, 512}, 8, 188, true, true},
        {"a second's window, on the caller", DataType::float16, {1, 13, 64}, 2, 13, false, false},
    };
    expectFoldedLikeApart(cases, attentionHeads);
}

struct ChannelsCase {
    const char* name;
    DataType type;
    bool int8Weights;
    mlbundle::Shape input;  // [1, frames, channels]
    std::int64_t declaredFrames;  // the program's
    bool shared;                  // its steps large enough to run on several threads
    // The frames then added to the module's input (a residual connection): "after" (frames + x),
    // "before" (x + frames), or "broadcast" (frames + a weight of one value a channel); or none.
    const char* residual = nullptr;
};

// A convolution module's pointwise convolutions as programs write them: the frames [1, T, C]
// transposed to channels [1, C, T], a pointwise convolution to 2C channels and its relu, one back
// to C, and the result transposed to frames again (and perhaps summed with the case's residual);
// and the parallel regions it opened. With `alsoReturnChannels`, the transposed values are outputs
// too, so that each transpose (and the sum) stays a step of its own.
std::pair<Tensor, std::size_t> pointwiseConvolutions(const ChannelsCase& c, const Tensor& x, bool alsoReturnChannels) {
    const std::string residual = c.residual ? c.residual : "";
    const auto branch = [&](mlbundle::BundleBuilder& b, NetworkWriter& net, const NetworkValue& in) {
        const std::int64_t C = c.input[2];
        const NetworkValue channels = net.transpose(in, {0, 2, 1}, "channels");
        const NetworkValue wide = net.unary("relu", net.conv(channels, 2 * C, {1}, {}, "wide"), "wide_relu");
        const NetworkValue narrow = net.conv(wide, C, {1}, {}, "narrow");
        const NetworkValue frames = net.transpose(narrow, {0, 2, 1}, "frames");
        if (residual.empty()) b.output(frames.name);
        else if (residual == "broadcast") b.output(net.binary("add", frames, net.weight("shift", {1, 1, C}, 1.0), "summed").name);
        else b.output(net.binary("add", residual == "after" ? frames : in, residual == "after" ? in : frames, "summed").name);
        if (alsoReturnChannels)
            for (const NetworkValue& value : {channels, narrow}) b.output(value.name);
    };
    return runBranch(c.type, c.int8Weights, x, branch, residual.empty() ? "frames" : "summed", {},
                     {1, c.declaredFrames, c.input[2]});
}

// The transposes around a convolution module's pointwise convolutions run inside them: the first
// reads the frames as the vectors it multiplies, the last writes its results by frame.
TEST(FoldedActivations, FramesTransposedInTheirPointwiseConvolutionsGiveTheBitsOfTheirOwnSteps) {
    const std::vector<ChannelsCase> cases = {
        {"fp16 weights on their panels, 188 frames", DataType::float16, false, {1, 188, 512}, 188, true},
        {"int8 weights on their panels", DataType::float16, true, {1, 188, 512}, 188, true},
        {"float32 weights on oneDNN's tiles", DataType::float32, false, {1, 188, 256}, 188, true},
        {"fp16 over a 60 s window's 752 frames, on oneDNN's tiles", DataType::float16, false, {1, 752, 256}, 752, true},
        {"fp16, a window shorter than the program's, at its own length", DataType::float16, false, {1, 126, 512}, 188, true},
        {"a second's window, on the caller", DataType::float16, false, {1, 13, 64}, 13, false},
        // The sum after the last one made as it writes its results by frame (int8 panels), or
        // after its result is whole on the other roads and for an addend that broadcasts.
        {"int8, the input added after", DataType::float16, true, {1, 188, 512}, 188, true, "after"},
        {"int8, the input added before, a shorter window", DataType::float16, true, {1, 126, 512}, 188, true, "before"},
        {"int8, a channel's value added", DataType::float16, true, {1, 188, 512}, 188, true, "broadcast"},
        {"fp16 weights, the input added", DataType::float16, false, {1, 188, 512}, 188, true, "after"},
        {"float32 on oneDNN's tiles, the input added", DataType::float32, false, {1, 188, 256}, 188, true, "before"},
        {"a second's window on the caller, the input added", DataType::float16, true, {1, 13, 64}, 13, false, "after"},
    };
    expectFoldedLikeApart(cases, pointwiseConvolutions);
}

struct GateCase {
    const char* name;
    DataType type;
    bool int8Weights;
    mlbundle::Shape input;  // [1, frames, channels]
    bool inProduct;         // the gate is made inside the product's parallel region
    std::size_t threads = 4;
    bool biased = false;
    // How the program writes it: the split by two equal sizes (else by a count of 2), along the
    // channels counted from the back; split along the frames instead; the sigmoid of the first
    // half times the second; the second half returned as well.
    bool bySizes = false, fromTheBack = false, overFrames = false, sigmoidOfFirst = false, secondReturned = false;
    std::int64_t declaredFrames = 0;  // the program's, when it is not the input's
};

// A convolution module's gate as programs write it: the frames [1, T, C] transposed to channels,
// a pointwise convolution to 2C channels, split in two halves, the first times the sigmoid of the
// second; and the parallel regions it opened. With `alsoReturnProduct`, the convolution's result
// is an output too, so that the gate's steps stay steps of their own.
std::pair<Tensor, std::size_t> gatedConvolution(const GateCase& c, const Tensor& x, bool alsoReturnProduct) {
    const auto branch = [&](mlbundle::BundleBuilder& b, NetworkWriter& net, const NetworkValue& in) {
        const std::int64_t C = c.input[2], T = c.declaredFrames ? c.declaredFrames : c.input[1];
        const NetworkValue channels = net.transpose(in, {0, 2, 1}, "channels");
        const NetworkValue wide = net.conv(channels, 2 * C, {1}, {}, "wide", c.biased);
        const mlbundle::Shape half = c.overFrames ? mlbundle::Shape{1, 2 * C, T / 2} : mlbundle::Shape{1, C, T};
        const std::int64_t axis = c.overFrames ? 2 : c.fromTheBack ? -2 : 1;
        std::vector<mlbundle::Arg> arguments{{"x", wide.name}, {"axis", b.integer("split_axis", axis)}};
        if (c.bySizes) arguments.emplace_back("split_sizes", net.integers("split_sizes", {half[1], half[1]}).name);
        else arguments.emplace_back("num_splits", b.integer("split_count", 2));
        const auto halves = b.op("split", arguments, std::vector<mlbundle::Output>{{"first", c.type, half}, {"second", c.type, half}});
        const NetworkValue first{halves[0], half, c.type}, second{halves[1], half, c.type};
        const NetworkValue gate = net.unary("sigmoid", c.sigmoidOfFirst ? first : second, "gate");
        b.output(net.binary("mul", c.sigmoidOfFirst ? second : first, gate, "gated").name);
        if (c.secondReturned) b.output(second.name);
        if (alsoReturnProduct) b.output(wide.name);
    };
    return runBranch(c.type, c.int8Weights, x, branch, "gated", {},
                     {1, c.declaredFrames ? c.declaredFrames : c.input[1], c.input[2]});
}

// The gate after a pointwise convolution (split along the channels, the sigmoid of the second
// half, its product with the first) is made as the convolution writes its planes, each tile
// from both halves of its channels, on the kernel's panels (int8 and fp16 weights, every half
// beginning inside a panel where the channels are odd); on any other road from the whole
// result in a region of its own. The same bits as the steps apart; a split along the frames, the
// sigmoid of the first half, or a half that another step reads too leave the steps as they were.
TEST(FoldedActivations, AGateFoldedIntoItsConvolutionGivesTheBitsOfItsOwnSteps) {
    const std::vector<GateCase> cases = {
        {"int8 on panels, 188 frames", DataType::float16, true, {1, 188, 512}, true},
        {"int8 on panels, one thread", DataType::float16, true, {1, 188, 512}, true, 1},
        {"int8, a window shorter than the program's, at its own length", DataType::float16, true, {1, 126, 256}, true, 4, false,
         false, false, false, false, false, 188},
        {"int8, biased, split by sizes from the back", DataType::float16, true, {1, 188, 256}, true, 4, true, true, true},
        {"int8, odd channels", DataType::float16, true, {1, 188, 333}, true},
        {"int8 in float32, odd channels, a 60 s window", DataType::float32, true, {1, 752, 131}, true},
        {"fp16 weights on panels", DataType::float16, false, {1, 188, 512}, true},
        {"fp16 weights on panels, one thread, biased", DataType::float16, false, {1, 188, 512}, true, 1, true},
        {"fp16 over a 60 s window, on oneDNN's tiles", DataType::float16, false, {1, 752, 256}, false},
        {"float32 weights on oneDNN's tiles", DataType::float32, false, {1, 188, 256}, false},
        {"a second's window, on the caller", DataType::float16, true, {1, 13, 64}, true},
        {"split along the frames: apart", DataType::float16, true, {1, 188, 256}, false, 4, false, false, false, true},
        {"the sigmoid of the first half: apart", DataType::float16, true, {1, 188, 256}, false, 4, false, false, false, false, true},
        {"the second half returned too: apart", DataType::float16, true, {1, 188, 256}, false, 4, false, false, false, false, false,
         true},
    };
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t threads = pool.concurrency();
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        pool.setConcurrency(c.threads);
        const Tensor x = drawnInput(c.type, c.input);
        const auto [folded, foldedRegions] = gatedConvolution(c, x, false);
        const auto [apart, apartRegions] = gatedConvolution(c, x, true);
        expectSameBits(folded, apart);
        // Made in the product, the gate's own region is gone; elsewhere the regions are as many.
        if (c.threads > 1 && c.input[1] > 13) {
            if (c.inProduct) EXPECT_LT(foldedRegions, apartRegions);
            else EXPECT_EQ(foldedRegions, apartRegions);
        }
    }
    pool.setConcurrency(threads);
}

struct LayerNormCase {
    const char* name;
    DataType type;
    bool int8Weights;
    mlbundle::Shape input;  // [1, frames, width]
    std::size_t products;  // linears of the norm's result, of the input's width (several: joined)
    std::int64_t axis = -1;  // the axis normalized
    bool parameters = true;  // gamma and beta given
    const char* activation = nullptr;  // after the first product
    std::optional<std::size_t> infiniteRow = std::nullopt;  // a frame holding +inf
    bool shared = true;
    bool convolution = false;  // the product a pointwise convolution to twice the width, of the frames transposed
};

// The products of a layer norm of x, the first less the others (a step the interpreter folds
// into none of them, so that they join), and the parallel regions it opened; with
// `alsoReturnNorm`, the norm's result is an output too, so that the norm stays a step of its own.
std::pair<Tensor, std::size_t> productsOfNorm(const LayerNormCase& c, const Tensor& drawn, bool alsoReturnNorm) {
    const std::int64_t width = c.input.back();
    const auto branch = [&](mlbundle::BundleBuilder& b, NetworkWriter& net, const NetworkValue& in) {
        std::vector<mlbundle::Arg> arguments{{"x", in.name}, {"axes", b.integers("norm_axes", {c.axis})}};
        if (c.parameters) {
            arguments.emplace_back("gamma", net.weight("norm_gamma", {c.input[std::size_t(c.axis + 3)]}, 0.2, 1).name);
            arguments.emplace_back("beta", net.weight("norm_beta", {c.input[std::size_t(c.axis + 3)]}, 0.1).name);
        }
        arguments.emplace_back("epsilon", net.real("norm_epsilon", 1e-5));
        const NetworkValue norm = net.op("layer_norm", arguments, "norm", c.input);
        if (c.convolution) {
            b.output(net.conv(net.transpose(norm, {0, 2, 1}, "channels"), 2 * width, {1}, {}, "p0").name);
            if (alsoReturnNorm) b.output(norm.name);
            return;
        }
        NetworkValue sum = net.linear(norm, width, "p0", false);
        if (c.activation) sum = net.unary(c.activation, sum, "activated");
        for (std::size_t i = 1; i < c.products; ++i)
            sum = net.binary("sub", sum, net.linear(norm, width, "p" + std::to_string(i), false), "sum" + std::to_string(i));
        b.output(sum.name);
        if (alsoReturnNorm) b.output(norm.name);
    };
    Tensor x = drawnInput(c.type, c.input);
    std::copy_n(drawn.floats(), drawn.count(), x.mutableFloats());
    if (c.infiniteRow) x.mutableFloats()[*c.infiniteRow * std::size_t(width) + 3] = INFINITY;
    return runBranch(c.type, c.int8Weights, x, branch, c.products > 1 ? ("sum" + std::to_string(c.products - 1)).c_str()
                                                                     : c.activation ? "activated" : "p0");
}

// A layer norm whose result only int8 products read (linears, alone or joined, and a
// pointwise convolution of its frames) is made row by row where they quantize their
// activations: the same bits as the norm's own step. A row that does not quantize (it holds
// infinity) is read as floats; a depth below the panels' runs on the rows made whole first; a
// norm over another axis, or before fp16 weights, stays a step of its own.
TEST(FoldedActivations, ALayerNormFoldedIntoItsProductsGivesTheBitsOfItsOwnStep) {
    const std::vector<LayerNormCase> cases = {
        {"fp16, a feed-forward's first linear and its silu", DataType::float16, true, {1, 188, 1024}, 1, -1, true, "silu"},
        {"fp16, three linears joined", DataType::float16, true, {1, 188, 512}, 3},
        {"float32, an odd width", DataType::float32, true, {1, 188, 333}, 1},
        {"fp16, no gamma or beta", DataType::float16, true, {1, 188, 256}, 2, -1, false},
        {"a frame that does not quantize", DataType::float16, true, {1, 188, 256}, 1, -1, true, nullptr, 37},
        {"joined, a frame that does not quantize", DataType::float32, true, {1, 188, 256}, 3, -1, true, nullptr, 99},
        {"a depth below the panels'", DataType::float16, true, {1, 50, 24}, 1, -1, true, nullptr, std::nullopt, false},
        {"over the frames: apart", DataType::float16, true, {1, 188, 256}, 1, -2, true, nullptr, std::nullopt, false},
        {"fp16 weights: apart", DataType::float16, false, {1, 188, 256}, 1, -1, true, nullptr, std::nullopt, false},
        {"a convolution module's first pointwise convolution", DataType::float16, true, {1, 188, 512}, 1, -1, true, nullptr,
         std::nullopt, true, true},
        {"a pointwise convolution, a frame that does not quantize", DataType::float32, true, {1, 188, 256}, 1, -1, true,
         nullptr, 5, true, true},
        {"a pointwise convolution over a 60 s window", DataType::float16, true, {1, 752, 256}, 1, -1, true, nullptr,
         std::nullopt, true, true},
        {"a pointwise convolution of a depth below the panels'", DataType::float16, true, {1, 50, 24}, 1, -1, true, nullptr,
         std::nullopt, false, true},
        {"a pointwise convolution of fp16 weights: apart", DataType::float16, false, {1, 188, 256}, 1, -1, true, nullptr,
         std::nullopt, false, true},
    };
    expectFoldedLikeApart(cases, productsOfNorm);
}

struct BiasesCase {
    const char* name;
    DataType type;
    mlbundle::Shape input;  // [1, frames, width]
    std::int64_t heads;
    std::int64_t declaredFrames;  // the program's
    // The second step: "add" (q + v, as attention's position biases), "sub" (v − q, its
    // operands turned), "mul" (q · a scalar), or "input" (q + x: no constant, so apart).
    const char* second;
    bool shared;  // its steps large enough to run on several threads
};

// Attention's queries in heads, [1, T, H, d], and two steps on them alone, each with a value of
// its own (the position biases u and v, [H, d], added): both results, joined along the frames; and
// the parallel regions it opened. With `alsoReturnQueries`, the queries are an output too, so
// that each step stays one of its own.
std::pair<Tensor, std::size_t> biasedQueries(const BiasesCase& c, const Tensor& x, bool alsoReturnQueries) {
    const std::string second = c.second;
    const auto branch = [&](mlbundle::BundleBuilder& b, NetworkWriter& net, const NetworkValue& in) {
        const std::int64_t D = c.input[2], H = c.heads, d = D / H;
        const NetworkValue q = net.reshape(net.linear(in, D, "q"), {1, -1, H, d}, "q_heads");
        const NetworkValue u = net.weight("bias_u", {H, d}, 0.5), v = net.weight("bias_v", {H, d}, 0.5, 0.25);
        const NetworkValue qu = net.binary("add", q, u, "qu");
        const NetworkValue qv = second == "add"   ? net.binary("add", q, v, "qv")
                                : second == "sub" ? net.binary("sub", v, q, "qv")
                                : second == "mul" ? net.withScalar("mul", q, 0.75, "qv")
                                                  : net.binary("add", q, net.reshape(in, {1, -1, H, d}, "x_heads"), "qv");
        // Joined by a step that is not elementwise (as attention's matmuls read them).
        mlbundle::Shape joined = q.shape;
        joined[1] *= 2;
        b.output(net.op("concat", {{"values", std::vector<std::string>{qu.name, qv.name}}, {"axis", b.integer("both_axis", 1)},
                                   {"interleave", b.flag("both_interleave", false)}},
                        "both", joined)
                     .name);
        if (alsoReturnQueries) b.output(q.name);
    };
    return runBranch(c.type, false, x, branch, "both", {}, {1, c.declaredFrames, c.input[2]});
}

// Two steps that alone read attention's queries, each with a constant of its own, run as one
// step over them.
TEST(FoldedActivations, StepsOfOneValueAndTheirOwnConstantsRunAsOneWithTheBitsOfTheirOwnSteps) {
    const std::vector<BiasesCase> cases = {
        {"fp16, a 15 s window's 188 frames, both biases added", DataType::float16, {1, 188, 1024}, 8, 188, "add", true},
        {"fp16, the second's operands turned", DataType::float16, {1, 188, 512}, 8, 188, "sub", true},
        {"float32, the second a scaling", DataType::float32, {1, 126, 512}, 4, 126, "mul", true},
        {"fp16, a window shorter than the program's, at its own length", DataType::float16, {1, 126, 512}, 8, 188, "add", true},
        {"a second's window, on the caller", DataType::float16, {1, 13, 64}, 4, 13, "add", false},
    };
    expectFoldedLikeApart(cases, biasedQueries);
    // A step whose other operand is not a constant keeps both steps apart: the same regions as
    // when the queries are returned too.
    const BiasesCase apart{"fp16, the second adds the input", DataType::float16, {1, 188, 512}, 8, 188, "input", true};
    const Tensor x = drawnInput(apart.type, apart.input);
    const auto [alone, aloneRegions] = biasedQueries(apart, x, false);
    const auto [returned, returnedRegions] = biasedQueries(apart, x, true);
    expectSameBits(alone, returned);
    EXPECT_EQ(aloneRegions, returnedRegions);
}

struct ScoresCase {
    const char* name;
    DataType type;
    mlbundle::Shape input;  // [1, frames, width], whose products with itself are the scores
    mlbundle::Shape mask;   // what is added last, broadcast to the scores
    bool maskSubtracted;
    std::int64_t declaredFrames;  // the program's
    bool shared;                  // its steps large enough to run on several threads
};

// Attention's scores as programs write them: two scores of the whole shape (x's products with
// itself, and their tanh) summed, scaled, a mask added (or subtracted), then the softmax over the
// last axis; and the parallel regions it opened. With `alsoReturnSums`, every step's result is an
// output too, so that each stays a step of its own.
std::pair<Tensor, std::size_t> maskedScores(const ScoresCase& c, const Tensor& x, bool alsoReturnSums) {
    const auto branch = [&](mlbundle::BundleBuilder& b, NetworkWriter& net, const NetworkValue& in) {
        const std::int64_t T = c.declaredFrames;
        const NetworkValue content = matmulOf(b, net, in, in, true, {1, T, T}, "content");
        const NetworkValue position = net.unary("tanh", content, "position");
        const NetworkValue sum = net.binary("add", content, position, "sum");
        const NetworkValue scaled = net.withScalar("mul", sum, 0.125, "scaled");
        const NetworkValue mask = net.weight("mask", c.mask, 2.0);
        const NetworkValue masked = net.binary(c.maskSubtracted ? "sub" : "add", scaled, mask, "masked");
        b.output(net.op("softmax", {{"x", masked.name}, {"axis", b.integer("softmax_axis", -1)}}, "weights", masked.shape).name);
        if (alsoReturnSums)
            for (const NetworkValue& value : {sum, scaled, masked}) b.output(value.name);
    };
    return runBranch(c.type, false, x, branch, "weights", {}, {1, c.declaredFrames, c.input[2]});
}

// The sum, scaling and mask before a softmax run inside it, as it takes each row.
TEST(FoldedActivations, StepsBeforeASoftmaxFoldedGiveTheBitsOfTheirOwnSteps) {
    const std::vector<ScoresCase> cases = {
        {"fp16, a 15 s window's 188 frames, a mask of frames by frames", DataType::float16, {1, 188, 128}, {1, 188, 188}, false,
         188, true},
        {"float32, a mask of one value a row, subtracted", DataType::float32, {1, 126, 64}, {1, 126, 1}, true, 126, false},
        {"fp16, a window shorter than the program's, one value masked", DataType::float16, {1, 126, 128}, {1}, false, 188, false},
        {"a second's window, on the caller", DataType::float16, {1, 13, 16}, {13}, false, 13, false},
    };
    expectFoldedLikeApart(cases, maskedScores);
}

struct ShiftCase {
    const char* name;
    DataType type;
    mlbundle::Shape input;  // [1, T, width]: the content scores are x's products with itself
    bool padBefore;         // the relative shift's pad, one place before the last axis
    std::size_t foldedRegions;  // the regions when the shift is read in the softmax, or 0
};

// Attention's scores with the relative position terms as programs write them: the position
// scores x · tableᵀ of [1, T, 2T − 1] shifted (padded, folded in two, the first row dropped,
// unfolded, the first T columns kept) and added to the content scores, scaled, then the softmax;
// and the regions it opened. With `alsoReturnShifted`, the shifted scores and the sum are
// outputs too, so that every step stays one of its own.
std::pair<Tensor, std::size_t> shiftedScores(const ShiftCase& c, const Tensor& x, bool alsoReturnShifted) {
    const auto branch = [&](mlbundle::BundleBuilder& b, NetworkWriter& net, const NetworkValue& in) {
        const std::int64_t T = c.input[1], W = 2 * T - 1;
        const NetworkValue content = matmulOf(b, net, in, in, true, {1, T, T}, "content");
        const NetworkValue table = net.weight("table", {W, c.input[2]}, 0.5);
        const NetworkValue position = matmulOf(b, net, in, table, true, {1, T, W}, "position");
        const std::vector<std::int64_t> amounts = c.padBefore ? std::vector<std::int64_t>{0, 0, 0, 0, 1, 0}
                                                              : std::vector<std::int64_t>{0, 0, 0, 0, 0, 1};
        const NetworkValue padded = net.op("pad", {{"x", position.name}, {"pad", b.integers("shift_pad", amounts)},
                                                   {"mode", b.text("shift_mode", "constant")}, {"constant_val", b.real("shift_value", 0.0)}},
                                           "padded", {1, T, W + 1});
        const std::string foldedShape = b.integers("folded_shape", {1, W + 1, T});
        const NetworkValue folded = net.op("reshape", {{"x", padded.name}, {"shape", foldedShape}}, "folded", {1, W + 1, T});
        const NetworkValue dropped = net.op("slice_by_index", {{"x", folded.name}, {"begin", b.integers("dropped_begin", {0, 1, 0})},
                                                               {"end", foldedShape}}, "dropped", {1, W, T});
        const NetworkValue unfolded = net.op("reshape", {{"x", dropped.name}, {"shape", b.integers("unfolded_shape", {1, T, W})}},
                                             "unfolded", {1, T, W});
        const NetworkValue kept = net.op("slice_by_index", {{"x", unfolded.name}, {"begin", b.integers("kept_begin", {0, 0, 0})},
                                                            {"end", b.integers("kept_end", {1, T, T})}}, "kept", {1, T, T});
        const NetworkValue sum = net.binary("add", content, kept, "sum");
        const NetworkValue scaled = net.withScalar("mul", sum, 0.125, "scaled");
        b.output(net.op("softmax", {{"x", scaled.name}, {"axis", b.integer("softmax_axis", -1)}}, "weights", scaled.shape).name);
        if (alsoReturnShifted)
            for (const NetworkValue& value : {kept, sum}) b.output(value.name);
    };
    return runBranch(c.type, false, x, branch, "weights");
}

// The relative shift's steps leave the position scores where they are: the softmax adds each
// row's shifted place as it takes the row, with the bits of the steps run apart. A pad after the
// scores is no shift and stays as it is.
TEST(FoldedActivations, ShiftedPositionScoresAreReadInTheSoftmaxWithTheBitsOfTheShiftsSteps) {
    const std::vector<ShiftCase> cases = {
        {"fp16, a 15 s window's 188 frames", DataType::float16, {1, 188, 64}, true, 2},
        {"float32, a second's window, on the caller", DataType::float32, {1, 13, 16}, true, 0},
        {"the pad after the scores", DataType::float16, {1, 40, 32}, false, 0},
    };
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t threads = pool.concurrency();
    pool.setConcurrency(4);
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Tensor x = drawnInput(c.type, c.input);
        const auto [folded, foldedRegions] = shiftedScores(c, x, false);
        const auto [apart, apartRegions] = shiftedScores(c, x, true);
        expectSameBits(folded, apart);
        // The regions of the products and the softmax alone: none for the shift's copies.
        if (c.foldedRegions) {
            EXPECT_EQ(foldedRegions, c.foldedRegions);
        }
    }
    pool.setConcurrency(threads);
}

}  // namespace
}  // namespace coreml::mlprogram
