// An activation that alone reads a linear's result runs inside the linear's step: its values must
// be the bits of the two operations run one after the other, which the same program computes when
// it also returns the linear's result (the activation is then left a step of its own). Each case
// takes one of the product's roads: fp16 weights on their panels, int8 ones on theirs, float32
// ones on oneDNN's tiles, and a window too small to share, which runs on its caller.
#include "Platform/CoreML/MLProgram/testdata/BothDialects.hpp"
#include "tools/mlbundle/NetworkWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace coreml::mlprogram {
namespace {

using mlbundle::DataType;
using mlbundle::NetworkWriter;
using mlbundle::Value;

struct FoldCase {
    const char* name;
    DataType type;
    bool int8Weights;
    mlbundle::Shape input;
    std::int64_t outFeatures;
    const char* activation;
};

// The activation of x's linear; with `alsoReturnProduct`, the linear's result is an output too.
Tensor activationOfLinear(const FoldCase& c, const Tensor& x, bool alsoReturnProduct) {
    const testing::DescribedFunction function(
        [&](mlbundle::BundleBuilder& b) {
            mlbundle::NetworkDescription description;
            description.computeType = c.type;
            NetworkWriter net(b, description);
            net.writeProductWeightsInInt8(c.int8Weights);
            const Value in{b.input("x", c.type, c.input), c.input, c.type};
            const Value product = net.linear(in, c.outFeatures, "product");
            b.output(net.unary(c.activation, product, "activated").name);
            if (alsoReturnProduct) b.output(product.name);
        },
        "ios18");
    return function.run({{"x", x}}).at("activated");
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
        const DType type = c.type == DataType::float16 ? DType::float16 : DType::float32;
        Tensor x = Tensor::uninitialized(type, c.input);
        float* values = x.mutableFloats();
        for (std::size_t i = 0; i < x.count(); ++i) values[i] = float(int(i * 7919 % 257) - 128) / 32;  // exact in fp16
        const Tensor folded = activationOfLinear(c, x, false);
        const Tensor apart = activationOfLinear(c, x, true);
        ASSERT_EQ(folded.shape(), apart.shape());
        ASSERT_EQ(folded.dtype(), apart.dtype());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < folded.count(); ++i)
            differing += std::memcmp(folded.floats() + i, apart.floats() + i, sizeof(float)) != 0;
        EXPECT_EQ(differing, 0u) << "of " << folded.count();
    }
}

}  // namespace
}  // namespace coreml::mlprogram
