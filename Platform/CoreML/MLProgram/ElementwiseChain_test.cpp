// Elementwise float steps that only one another read run as one chain: every element gets the
// float operations the steps one after another give it, bit for bit, in one parallel region,
// the steps that make a smaller value than the result made first; a value something else reads
// stays a step of its own. A mean of a value's
// squares reads the value, not its squares stored.
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLProgram/testdata/BothDialects.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"
#include "Platform/Foundation/ComputePool.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

namespace coreml::mlprogram {
namespace {

using mlbundle::DataType;

constexpr std::int64_t kChannels = 24, kFrames = 700;
const mlbundle::Shape kPlane{2, kChannels, kFrames}, kPerChannel{1, kChannels, 1}, kPerItem{2, kChannels, 1};

std::vector<float> sample(std::size_t count, float scale, float offset) {
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = offset + scale * float(int((i * 37) % 101) - 50) / 50;
    return values;
}

Tensor tensorOf(const Shape& shape, const std::vector<float>& values) {
    Tensor tensor = Tensor::uninitialized(DType::float32, shape);
    std::copy(values.begin(), values.end(), tensor.mutableFloats());
    return tensor;
}

// One element through the vector loops, as a step's kernel computes it.
float combined(FloatOperation operation, float a, float b) {
    float out = 0;
    combineFloats(operation, &a, false, &b, false, &out, 1);
    return out;
}
float applied(FloatFunction function, float x, FunctionParameters parameters = {}) {
    float out = 0;
    applyFloatFunction(function, &x, &out, 1, parameters);
    return out;
}

struct Snake {
    std::vector<float> x, sigma, gamma, beta, alpha;
};

constexpr float kEpsilon = 1e-5f;

// A vocoder's normalized, scaled, shifted and snake-activated value, then leaky: the steps of
// the chain written one by one. The normalizer is the input sigma, or with `rooted` √(sigma + ε)
// made by two steps of its own shape; with `shiftedOut` the shifted value is an output as well.
void describeSnake(mlbundle::BundleBuilder& b, const Snake& v, bool rooted, bool shiftedOut) {
    const auto x = b.input("x", DataType::float32, kPlane);
    auto sigma = b.input("sigma", DataType::float32, kPerItem);
    if (rooted) {
        const auto sum = b.op("add", {{"x", sigma}, {"y", b.constant("epsilon", DType::float32, {}, {kEpsilon})}},
                              {"sum", DataType::float32, kPerItem});
        sigma = b.op("sqrt", {{"x", sum}}, {"root", DataType::float32, kPerItem});
    }
    const auto step = [&](const char* type, std::vector<mlbundle::Arg> arguments, const char* name) {
        return b.op(type, arguments, {name, DataType::float32, kPlane});
    };
    const auto normalized = step("real_div", {{"x", x}, {"y", sigma}}, "normalized");
    const auto scaled = step("mul", {{"x", b.weight("gamma", DataType::float32, kPerChannel, v.gamma)}, {"y", normalized}}, "scaled");
    const auto shifted = step("add", {{"x", scaled}, {"y", b.weight("beta", DataType::float32, kPerChannel, v.beta)}}, "shifted");
    if (shiftedOut) b.output(shifted);
    const auto stretched = step("mul", {{"x", b.weight("alpha", DataType::float32, kPerChannel, v.alpha)}, {"y", shifted}}, "stretched");
    const auto sine = step("sin", {{"x", stretched}}, "sine");
    const auto squared = step("pow", {{"x", sine}, {"y", b.constant("two", DType::float32, {}, {2})}}, "squared");
    const auto snake = step("add", {{"x", shifted}, {"y", squared}}, "snake");
    b.output(step("leaky_relu", {{"x", snake}, {"alpha", b.constant("slope", DType::float32, {}, {0.1})}}, "z"));
}

// The shifted value of element i, and the chain's result.
std::pair<float, float> snakeOf(const Snake& v, std::size_t i, bool rooted) {
    const std::size_t c = i / kFrames % kChannels;
    const float sigma = rooted ? applied(FloatFunction::sqrt, combined(FloatOperation::add, v.sigma[i / kFrames], kEpsilon))
                               : v.sigma[i / kFrames];
    const float shifted = combined(FloatOperation::add,
                                   combined(FloatOperation::mul, v.gamma[c], combined(FloatOperation::div, v.x[i], sigma)),
                                   v.beta[c]);
    const float sine = applied(FloatFunction::sin, combined(FloatOperation::mul, v.alpha[c], shifted));
    return {shifted, applied(FloatFunction::leakyRelu, combined(FloatOperation::add, shifted, applied(FloatFunction::square, sine)),
                             {.alpha = 0.1f})};
}

void expectSameBits(const Tensor& z, const std::vector<float>& expected) {
    ASSERT_EQ(z.count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(std::bit_cast<std::uint32_t>(z.floats()[i]), std::bit_cast<std::uint32_t>(expected[i]))
            << i << ": " << z.floats()[i] << " against " << expected[i];
}

// The function's outputs on `inputs` and the parallel regions it opened, on four threads.
std::pair<std::map<std::string, Tensor>, std::size_t> runOnFourThreads(const testing::DescribedFunction& function,
                                                                       const std::map<std::string, Tensor>& inputs) {
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    const std::size_t concurrency = pool.concurrency();
    pool.setConcurrency(4);
    const std::size_t before = pool.regionsOpened();
    auto outputs = function.run(inputs);
    const std::size_t regions = pool.regionsOpened() - before;
    pool.setConcurrency(concurrency);
    return {std::move(outputs), regions};
}

TEST(ElementwiseChain, EveryElementGetsTheStepsOwnOperationsInOneRegion) {
    const std::size_t count = std::size_t(2 * kChannels * kFrames);
    const Snake v{sample(count, 3, 0.25f), sample(2 * kChannels, 0.3f, 1.2f), sample(kChannels, 0.5f, 1),
                  sample(kChannels, 0.2f, 0), sample(kChannels, 0.4f, 0.6f)};
    struct Case {
        const char* name;
        bool rooted, shiftedOut;
        std::size_t regions;  // the prediction's parallel regions on four threads
    };
    // A normalizer per batch item and channel broadcasts to the result: one pass, one region. One
    // worked out by steps of its shape is made first, over its 48 values, and read as the given
    // one is: still one region, not one for each of the eight steps of the result's shape. A
    // value the function returns ends a chain: two of them.
    for (const Case& c : {Case{"σ given", false, false, 1}, Case{"σ worked out in the chain", true, false, 1},
                          Case{"the shifted value returned", false, true, 2}}) {
        SCOPED_TRACE(c.name);
        const testing::DescribedFunction function([&](mlbundle::BundleBuilder& b) { describeSnake(b, v, c.rooted, c.shiftedOut); }, "ios18");
        std::vector<float> expected, shifted;
        for (std::size_t i = 0; i < count; ++i) {
            const auto [shift, result] = snakeOf(v, i, c.rooted);
            shifted.push_back(shift), expected.push_back(result);
        }
        const std::map<std::string, Tensor> inputs{{"x", tensorOf(kPlane, v.x)}, {"sigma", tensorOf(kPerItem, v.sigma)}};
        const auto [outputs, regions] = runOnFourThreads(function, inputs);
        EXPECT_EQ(regions, c.regions);
        expectSameBits(outputs.at("z"), expected);
        if (c.shiftedOut) expectSameBits(outputs.at("shifted"), shifted);
    }
}

// An instance norm's variance, the mean of its deviations squared (a mul of the deviations by
// themselves that only a reduce_mean reads), is summed from the values and their mean as the
// deviations are squared, over the last axes; over others the squares are made first. Either way
// it has the bits of the squares stored and reduced (the same program returning the squares as
// well), whether the deviations are read again or not, and over the last axes the squares' pass
// over the values is gone.
TEST(ElementwiseChain, AMeanOfSquaresHasTheStoredSquaresBitsWithoutTheirPass) {
    const std::size_t count = std::size_t(2 * kChannels * kFrames);
    const std::vector<float> x = sample(count, 3, 0.25f);
    const auto describe = [](mlbundle::BundleBuilder& b, const std::vector<std::int64_t>& axes, bool deviationsOut, bool squaresOut) {
        const auto in = b.input("x", DataType::float32, kPlane);
        mlbundle::Shape reducedShape = kPlane;
        for (const std::int64_t axis : axes) reducedShape[std::size_t(axis)] = 1;
        const auto mean = [&](const std::string& value, const char* name) {
            return b.op("reduce_mean", {{"x", value}, {"axes", b.integers(std::string(name) + "_axes", axes)},
                                        {"keep_dims", b.flag(std::string(name) + "_keep", true)}},
                        {name, DataType::float32, reducedShape});
        };
        const auto deviations = b.op("sub", {{"x", in}, {"y", mean(in, "mean")}}, {"deviations", DataType::float32, kPlane});
        const auto squares = b.op("mul", {{"x", deviations}, {"y", deviations}}, {"squares", DataType::float32, kPlane});
        if (deviationsOut) b.output(deviations);  // read again, as a norm divides them by the variance's root
        if (squaresOut) b.output(squares);
        b.output(mean(squares, "variance"));
    };
    struct Case {
        std::vector<std::int64_t> axes;
        bool deviationsOut, lastAxes;
    };
    for (const Case& c : {Case{{2}, true, true}, Case{{2}, false, true}, Case{{1, 2}, true, true}, Case{{1}, true, false},
                          Case{{1}, false, false}}) {
        SCOPED_TRACE("axes from " + std::to_string(c.axes.front()) + (c.deviationsOut ? ", the deviations returned" : ""));
        const std::map<std::string, Tensor> inputs{{"x", tensorOf(kPlane, x)}};
        const testing::DescribedFunction fused([&](mlbundle::BundleBuilder& b) { describe(b, c.axes, c.deviationsOut, false); }, "ios18");
        const testing::DescribedFunction stored([&](mlbundle::BundleBuilder& b) { describe(b, c.axes, c.deviationsOut, true); }, "ios18");
        const auto [fusedOutputs, fusedRegions] = runOnFourThreads(fused, inputs);
        const auto [storedOutputs, storedRegions] = runOnFourThreads(stored, inputs);
        const Tensor& expected = storedOutputs.at("variance");
        expectSameBits(fusedOutputs.at("variance"), std::vector<float>(expected.floats(), expected.floats() + expected.count()));
        if (c.lastAxes) {
            EXPECT_EQ(fusedRegions + 1, storedRegions) << "the squares' own pass";
        }
    }
}

// Values already of half precision, as a program's float16 input.
Tensor halfTensorOf(const Shape& shape, const std::vector<float>& values) {
    Tensor tensor = Tensor::uninitialized(DType::float16, shape);
    std::copy(values.begin(), values.end(), tensor.mutableFloats());
    tensor.markRoundedToHalf();
    return tensor;
}

float roundedToHalf(float value) {
    accelerate::roundToHalfPrecision({&value, 1});
    return value;
}

// A convolution module's gate in half precision: the second half's sigmoid times the first half,
// times the frames' mask. Each step's value is rounded to half precision as its own kernel rounds
// it, in the chain's one region as step by step; with the gate returned, two steps are left.
TEST(ElementwiseChain, HalfPrecisionStepsRoundEachValueAsTheirOwnKernelsDo) {
    const std::size_t count = std::size_t(2 * kChannels * kFrames);
    const mlbundle::Shape kMask{1, 1, kFrames};
    std::vector<float> a = sample(count, 6, 0.1f), b = sample(count, 9, -0.3f), mask(kFrames, 1.0f);
    for (std::int64_t f = kFrames - 45; f < kFrames; ++f) mask[std::size_t(f)] = 0;
    for (auto* values : {&a, &b}) accelerate::roundToHalfPrecision(*values);
    for (const bool gateOut : {false, true}) {
        SCOPED_TRACE(gateOut ? "the gate returned" : "one chain");
        const testing::DescribedFunction function([&](mlbundle::BundleBuilder& builder) {
            const auto x = builder.input("a", DataType::float16, kPlane), y = builder.input("b", DataType::float16, kPlane);
            const auto m = builder.input("mask", DataType::float16, kMask);
            const auto gate = builder.op("sigmoid", {{"x", y}}, {"gate", DataType::float16, kPlane});
            if (gateOut) builder.output(gate);
            const auto gated = builder.op("mul", {{"x", x}, {"y", gate}}, {"gated", DataType::float16, kPlane});
            builder.output(builder.op("mul", {{"x", gated}, {"y", m}}, {"z", DataType::float16, kPlane}));
        }, "ios18");
        std::vector<float> expected, gates;
        for (std::size_t i = 0; i < count; ++i) {
            const float gate = roundedToHalf(applied(FloatFunction::sigmoid, b[i]));
            gates.push_back(gate);
            expected.push_back(roundedToHalf(combined(FloatOperation::mul, roundedToHalf(combined(FloatOperation::mul, a[i], gate)),
                                                      mask[i % std::size_t(kFrames)])));
        }
        const std::map<std::string, Tensor> inputs{
            {"a", halfTensorOf(kPlane, a)}, {"b", halfTensorOf(kPlane, b)}, {"mask", halfTensorOf(kMask, mask)}};
        const auto [outputs, regions] = runOnFourThreads(function, inputs);
        EXPECT_EQ(regions, gateOut ? 2u : 1u);
        EXPECT_EQ(outputs.at("z").dtype(), DType::float16);
        expectSameBits(outputs.at("z"), expected);
        if (gateOut) expectSameBits(outputs.at("gate"), gates);
    }
}

}  // namespace
}  // namespace coreml::mlprogram
