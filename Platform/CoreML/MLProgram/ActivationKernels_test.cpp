// Activations against a float64 reference written from the definitions, in fp32 and fp16 and
// both dialects: each option with its default, alpha and beta in either floating type, the
// per-channel parameters of prelu and softplus_parametric, softmax's axis, and the faults.
#include "Platform/CoreML/MLProgram/testdata/KernelChecks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace coreml::mlprogram {
namespace {

using namespace testing;

// Input for the test that not-a-number survives the kernels that choose by comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The reference has its own sigmoid in this unnamed namespace, so the expected values of sigmoid,
// silu and gelu do not come from the kernels being tested.
double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

TEST(ActivationKernels, FunctionsMatchTheReference) {
    // Computed rather than taken from M_PI, which the kernel uses in its tanh form of gelu.
    const double pi = std::acos(-1.0);
    // Marks the options that are passed as half floats. The values given this type below (-2,
    // -1.5, 0.25 and 3) are exact in fp16, so the parameter itself adds no rounding error.
    const auto fp16 = mlbundle::DataType::float16;
    // numpy's form of clamped_relu: the positive and negative parts, each capped at beta.
    const auto clampedRelu = [](double alpha, double beta) {
        // Alpha and beta are captured by value because the returned function outlives this call.
        // One of the two parts is zero for any number x, so the sum is right as long as beta is
        // not negative; a negative beta would cap the zero part too. For alpha = -2, beta = 3 and
        // x = -2.5 the parts are 0 and min(5, 3) = 3.
        return [=](double x) { return std::min(std::max(x, 0.0), beta) + std::min(std::min(x, 0.0) * alpha, beta); };
    };
    // An entry gives the operation, its reference and the options to pass; an option not listed is
    // left out of the program. That is how the first gelu entry tests the default mode, against
    // the same formula as the explicit EXACT entry.
    const std::vector<UnaryCase> cases{
        {"relu", [](double x) { return std::max(x, 0.0); }},
        {"relu6", [](double x) { return std::min(std::max(x, 0.0), 6.0); }},
        {"elu", [](double x) { return x > 0 ? x : 0.5 * (std::exp(x) - 1); }, {{"alpha", 0.5}}},
        {"leaky_relu", [](double x) { return x >= 0 ? x : 0.1 * x; }, {{"alpha", 0.1}}},
        // x equal to alpha is kept.
        {"thresholded_relu", [](double x) { return x >= 0.5 ? x : 0; }, {{"alpha", 0.5}}},
        {"thresholded_relu", [](double x) { return x >= -1.5 ? x : 0; }, {{"alpha", -1.5, fp16}}},
        {"clamped_relu", clampedRelu(0.5, 2), {{"alpha", 0.5}, {"beta", 2}}},
        // A negative alpha makes the negative side positive, where beta caps it too.
        {"clamped_relu", clampedRelu(-2, 3), {{"alpha", -2, fp16}, {"beta", 3, fp16}}},
        {"linear_activation", [](double x) { return -1.5 * x + 0.25; }, {{"alpha", -1.5, fp16}, {"beta", 0.25, fp16}}},
        {"linear_activation", [](double x) { return 2 * x - 3; }, {{"alpha", 2}, {"beta", -3}}},
        {"scaled_tanh", [](double x) { return 1.7159 * std::tanh(0.6667 * x); }, {{"alpha", 1.7159}, {"beta", 0.6667}}},
        {"sigmoid_hard", [](double x) { return std::min(std::max(0.2 * x + 0.5, 0.0), 1.0); }, {{"alpha", 0.2}, {"beta", 0.5}}},
        {"sigmoid", sigmoid},
        {"tanh", [](double x) { return std::tanh(x); }},
        {"silu", [](double x) { return x * sigmoid(x); }},
        {"softplus", [](double x) { return std::log(1 + std::exp(x)); }},
        {"softsign", [](double x) { return x / (1 + std::fabs(x)); }},
        {"gelu", [](double x) { return 0.5 * x * (1 + std::erf(x / std::sqrt(2.0))); }},
        {"gelu", [](double x) { return 0.5 * x * (1 + std::erf(x / std::sqrt(2.0))); },
         {{"mode", 0, mlbundle::DataType::float32, "EXACT"}}},
        {"gelu", [pi](double x) { return 0.5 * x * (1 + std::tanh(std::sqrt(2 / pi) * (x + 0.044715 * x * x * x))); },
         {{"mode", 0, mlbundle::DataType::float32, "TANH_APPROXIMATION"}}},
        {"gelu", [](double x) { return x * sigmoid(1.702 * x); },
         {{"mode", 0, mlbundle::DataType::float32, "SIGMOID_APPROXIMATION"}}},
    };
    // The inputs hit the places where a branch changes: 0 for the rectifiers, 0.5 and -1.5 for the
    // two thresholds, and 6.5 for the cap of relu6. -7 and 6.5 also lie beyond both clamps of
    // sigmoid_hard, which sit at -2.5 and 2.5.
    expectUnaryCasesMatch(cases, {-7, -2.5, -1.5, -0.5, -0.25, 0, 0.5, 1.5, 2.5, 3.7, 6.5});
}

// prelu and softplus_parametric take one alpha (and beta) per channel: axis 1 of an x of rank 3
// or more.
TEST(ActivationKernels, ChannelParametersApplyAlongAxisOne) {
    struct Operation {
        const char* op;
        // When false, no beta argument is built. The reference is still called with the layout's
        // beta and ignores it, so both operations share one loop.
        bool hasBeta;
        std::function<double(double x, double alpha, double beta)> reference;
    };
    const std::vector<Operation> operations{
        {"prelu", false, [](double x, double alpha, double) { return std::max(x, 0.0) + std::min(x, 0.0) * alpha; }},
        {"softplus_parametric", true, [](double x, double alpha, double beta) { return alpha * std::log(1 + std::exp(beta * x)); }},
    };
    struct Layout {
        Shape shape;
        // Both lists need one value per channel, as many as shape[1]: the reference indexes them
        // by channel, and their length becomes the declared shape of the constants.
        std::vector<double> alpha, beta;
    };
    // Ranks 3, 4 and 5 with 3, 2 and 2 channels, and 2, 4 and 2 elements per channel run. The
    // first and last have an outer axis of 2, so the channel count must start again after the last
    // channel.
    const std::vector<Layout> layouts{{{2, 3, 2}, {0.5, -1, 2}, {1, 2, -0.5}},
                                      {{1, 2, 2, 2}, {0.25, 3}, {0.5, 1.5}},
                                      {{2, 2, 1, 1, 2}, {-0.5, 0.125}, {2, -1}}};
    for (const auto& operation : operations)
        for (const auto& c : layouts)
            for (const auto& precision : bothPrecisions()) {
                SCOPED_TRACE(std::string(operation.op) + " " + shapeText(c.shape) + ", " + precision.name);
                std::vector<double> x;
                // Gives both signs, for both sides of prelu: element 0 is -2.5, element 4 is 2.5
                // and element 5 is -1.25. All are multiples of 0.25, which fp16 holds exactly.
                for (std::size_t i = 0; i < elementCount(c.shape); ++i) x.push_back(double(i % 5) - 2.5 + 0.25 * double(i));
                const Tensor input = floatTensor(c.shape, x, precision.dtype);
                // The reference is computed from the values read back from the tensor, so it
                // starts from the same numbers as the kernel in either precision.
                const auto values = elements(input);
                // The number of neighbouring elements in one channel, which is the product of the
                // axes after axis 1.
                std::size_t inner = 1;
                for (std::size_t k = 2; k < c.shape.size(); ++k) inner *= static_cast<std::size_t>(c.shape[k]);
                std::vector<double> expected;
                for (std::size_t i = 0; i < values.size(); ++i) {
                    // Dividing drops the position within the run, and the remainder drops the
                    // outer axis. In [2, 3, 2], element 7 is in run 3, which is channel 0 of the
                    // second outer block.
                    const std::size_t channel = (i / inner) % c.alpha.size();
                    expected.push_back(operation.reference(values[i], c.alpha[channel], c.beta[channel]));
                }
                // Captures by reference, which is enough because the description is used only
                // within this iteration.
                const Description describe = [&](mlbundle::BundleBuilder& b) {
                    const Shape channels{static_cast<std::int64_t>(c.alpha.size())};
                    std::vector<mlbundle::Arg> arguments{{"x", b.input("x", precision.builderType, c.shape)},
                                                         {"alpha", b.constant("alpha", precision.builderType, channels, c.alpha)}};
                    // The reference for prelu ignores beta, so the argument is passed only to the
                    // operation that takes it.
                    if (operation.hasBeta) arguments.push_back({"beta", b.constant("beta", precision.builderType, channels, c.beta)});
                    b.output(b.op(operation.op, arguments, {"z", precision.builderType, c.shape}));
                };
                // The helper gives a result per dialect, and each must match the same expected
                // values.
                for (const auto& z : outputsInBothDialects(describe, {{"x", input}})) expectElementsNear(z, expected, precision.tolerance);
            }
}

TEST(ActivationKernels, SoftmaxRunsAlongItsAxis) {
    const std::vector<double> x{1, -2, 3, 0.5, 4, -1};  // [2, 3]
    // exp(x - max) / sum along the axis, from the definition; axis 0 pairs i with i ± 3.
    const auto reference = [&](bool alongRows, bool logarithm) {
        std::vector<double> out(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            std::vector<std::size_t> group;
            for (std::size_t j = 0; j < x.size(); ++j)
                if (alongRows ? j / 3 == i / 3 : j % 3 == i % 3) group.push_back(j);
            double largest = -INFINITY, sum = 0;
            for (auto j : group) largest = std::max(largest, x[j]);
            for (auto j : group) sum += std::exp(x[j] - largest);
            const double p = std::exp(x[i] - largest) / sum;
            // Taking the logarithm of the quotient is accurate enough here: elements of one group
            // differ by at most 6, so p stays far from 0. The kernel avoids the quotient so that
            // larger differences work as well.
            out[i] = logarithm ? std::log(p) : p;
        }
        return out;
    };
    struct Case {
        // Without a value the axis argument is left out, which tests the kernel's default.
        std::optional<std::int64_t> axis;
        bool alongRows;
    };
    // For rank 2, the default, 1 and -1 all name the last axis and must agree, as must 0 and -2
    // for the first.
    const std::vector<Case> cases{{std::nullopt, true}, {1, true}, {-1, true}, {0, false}, {-2, false}};
    for (const char* op : {"softmax", "log_softmax"})
        for (const auto& c : cases)
            for (const auto& precision : bothPrecisions()) {
                SCOPED_TRACE(std::string(op) + " axis " + (c.axis ? std::to_string(*c.axis) : "default") + ", " + precision.name);
                const Description describe = [&](mlbundle::BundleBuilder& b) {
                    std::vector<mlbundle::Arg> arguments{{"x", b.input("x", precision.builderType, {2, 3})}};
                    // The argument is added only when the case names an axis; passing -1 here
                    // instead would leave the default untested.
                    if (c.axis) arguments.push_back({"axis", b.integer("axis", *c.axis)});
                    b.output(b.op(op, arguments, {"z", precision.builderType, {2, 3}}));
                };
                for (const auto& z : outputsInBothDialects(describe, {{"x", floatTensor({2, 3}, x, precision.dtype)}}))
                    expectElementsNear(z, reference(c.alongRows, std::string(op) == "log_softmax"), precision.tolerance);
            }
}

// These kernels choose by comparison, where the direction matters: x < 0 ? 0 : x keeps
// not-a-number, while x > 0 ? x : 0 would turn it into 0.
TEST(ActivationKernels, NotANumberPassesThrough) {
    const std::vector<std::pair<const char*, std::vector<Option>>> cases{
        {"relu", {}},
        {"relu6", {}},
        {"thresholded_relu", {{"alpha", 0.5}}},
        {"clamped_relu", {{"alpha", 0.5}, {"beta", 2}}},
        {"sigmoid_hard", {{"alpha", 0.2}, {"beta", 0.5}}},
    };
    for (const auto& [op, options] : cases) {
        SCOPED_TRACE(op);
        // isnan is needed because not-a-number compares unequal to everything, itself included, so
        // no expected value could match it.
        for (const auto& z : outputsInBothDialects(unaryOp(op, DType::float32, {1}, options), {{"x", floatTensor({1}, {kNaN})}}))
            EXPECT_TRUE(std::isnan(z.number(0)));
    }
}

TEST(ActivationKernels, FaultsNameTheOperationAndTheFault) {
    struct Case {
        const char* name;
        Description describe;
        // The value fed to the input x; its shape has to be the one the description declares, so
        // that the fault comes from the operation and not from the input.
        Tensor x;
        const char* fault;
    };
    // op(x, alpha[, beta]) with parameter tensors of the given shapes.
    const auto perChannel = [](const char* op, Shape shape, Shape alphaShape, std::optional<Shape> betaShape) -> Description {
        // Captures by value, because the returned description is called after the shapes passed to
        // this factory are gone.
        return [=](mlbundle::BundleBuilder& b) {
            const auto parameter = [&](const char* name, const Shape& of) {
                // Every element is 0.5, since these faults depend on the parameter's shape and not
                // on its values.
                return b.constant(name, mlbundle::DataType::float32, of, std::vector<double>(elementCount(of), 0.5));
            };
            std::vector<mlbundle::Arg> arguments{{"x", b.input("x", mlbundle::DataType::float32, shape)},
                                                 {"alpha", parameter("alpha", alphaShape)}};
            // No shape means no beta argument at all, used both for prelu and for the missing-beta
            // fault.
            if (betaShape) arguments.push_back({"beta", parameter("beta", *betaShape)});
            b.output(b.op(op, arguments, {"z", mlbundle::DataType::float32, shape}));
        };
    };
    const auto prelu = [&](Shape shape, Shape alphaShape) { return perChannel("prelu", shape, alphaShape, std::nullopt); };
    const auto softplusParametric = [&](Shape shape, Shape alphaShape, Shape betaShape) {
        return perChannel("softplus_parametric", shape, alphaShape, betaShape);
    };
    // The shape stays [2, 3], so the valid axes are -2 to 1; the cases use 2 and -3, the first
    // ones outside on either side.
    const auto softmaxOnAxis = [](std::int64_t axis) -> Description {
        return [=](mlbundle::BundleBuilder& b) {
            const auto x = b.input("x", mlbundle::DataType::float32, {2, 3});
            b.output(b.op("softmax", {{"x", x}, {"axis", b.integer("axis", axis)}}, {"z", mlbundle::DataType::float32, {2, 3}}));
        };
    };
    // Beta is a proper scalar here, so only alpha can cause the fault.
    const auto alphaOfTwoValues = [](mlbundle::BundleBuilder& b) {
        const auto x = b.input("x", mlbundle::DataType::float32, {2, 3});
        const auto alpha = b.constant("alpha", mlbundle::DataType::float32, {2}, {1, 2});
        b.output(b.op("scaled_tanh", {{"x", x}, {"alpha", alpha}, {"beta", b.real("beta", 1)}},
                      {"z", mlbundle::DataType::float32, {2, 3}}));
    };
    // The operation and its input are valid; only the declared result type is wrong, since relu
    // makes a floating value.
    const auto integerResult = [](mlbundle::BundleBuilder& b) {
        const auto x = b.input("x", mlbundle::DataType::float32, {2, 3});
        b.output(b.op("relu", {{"x", x}}, {"z", mlbundle::DataType::int32, {2, 3}}));
    };
    // x123 has 2 channels of 3 elements. A parameter of length 3 therefore fits the last axis but
    // not axis 1, and a check against the wrong axis would let it through.
    const Tensor x23 = floatTensor({2, 3}, {1, 2, 3, 4, 5, 6}), x123 = floatTensor({1, 2, 3}, {1, 2, 3, 4, 5, 6});
    // Apart from the fault it names, a case is kept valid. The rank 2 cases pass 3 parameter
    // values for an axis 1 of length 3, so only the rank is wrong, and the beta length case has a
    // correct alpha, which is checked first.
    const std::vector<Case> cases{
        {"gelu mode", unaryOp("gelu", DType::float32, {2, 3}, {{"mode", 0, mlbundle::DataType::float32, "FAST"}}), x23,
         "gelu (z, model.mil line %): unknown mode \"FAST\"."},
        {"elu without alpha", unaryOp("elu", DType::float32, {2, 3}), x23, "elu (z, model.mil line %): the argument alpha is missing."},
        {"leaky_relu without alpha", unaryOp("leaky_relu", DType::float32, {2, 3}), x23,
         "leaky_relu (z, model.mil line %): the argument alpha is missing."},
        {"thresholded_relu without alpha", unaryOp("thresholded_relu", DType::float32, {2, 3}), x23,
         "thresholded_relu (z, model.mil line %): the argument alpha is missing."},
        {"clamped_relu without beta", unaryOp("clamped_relu", DType::float32, {2, 3}, {{"alpha", 0.5}}), x23,
         "clamped_relu (z, model.mil line %): the argument beta is missing."},
        {"sigmoid_hard without alpha", unaryOp("sigmoid_hard", DType::float32, {2, 3}, {{"beta", 0.5}}), x23,
         "sigmoid_hard (z, model.mil line %): the argument alpha is missing."},
        {"scaled_tanh alpha of two values", alphaOfTwoValues, x23,
         "scaled_tanh (z, model.mil line %): the argument alpha must be a single number."},
        {"prelu of rank 2", prelu({2, 3}, {3}), x23, "prelu (z, model.mil line %): x has rank 2; it needs rank 3 or more."},
        {"prelu alpha length", prelu({1, 2, 3}, {3}), x123,
         "prelu (z, model.mil line %): alpha of shape [3] does not match the 2 channels of x."},
        {"prelu alpha rank", prelu({1, 2, 3}, {2, 1}), x123,
         "prelu (z, model.mil line %): alpha of shape [2, 1] does not match the 2 channels of x."},
        {"softplus_parametric of rank 2", softplusParametric({2, 3}, {3}, {3}), x23,
         "softplus_parametric (z, model.mil line %): x has rank 2; it needs rank 3 or more."},
        {"softplus_parametric alpha length", softplusParametric({1, 2, 3}, {3}, {2}), x123,
         "softplus_parametric (z, model.mil line %): alpha of shape [3] does not match the 2 channels of x."},
        {"softplus_parametric beta length", softplusParametric({1, 2, 3}, {2}, {3}), x123,
         "softplus_parametric (z, model.mil line %): beta of shape [3] does not match the 2 channels of x."},
        {"softplus_parametric without beta", perChannel("softplus_parametric", {1, 2, 3}, {2}, std::nullopt), x123,
         "softplus_parametric (z, model.mil line %): the argument beta is missing."},
        {"softmax axis", softmaxOnAxis(2), x23, "softmax (z, model.mil line %): axis 2 is outside a tensor of rank 2."},
        {"softmax negative axis", softmaxOnAxis(-3), x23, "softmax (z, model.mil line %): axis -3 is outside a tensor of rank 2."},
        {"relu declared int32", integerResult, x23,
         "relu (z, model.mil line %): makes a fp32 value, the program declares tensor<int32, [2, 3]>."},
    };
    // A case's name goes into the trace, since several cases share an operation and differ only in
    // their arguments.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectFaultInBothDialects(c.describe, {{"x", c.x}}, c.fault);
    }
}

}  // namespace
}  // namespace coreml::mlprogram
