// Activations and the other functions applied element by element, against a float64 reference
// written from the definitions (or hand-computed values), in fp32 and fp16 and both dialects:
// each option with its default, prelu's channels, softmax's axis, exact integers, and the faults.
#include "Platform/CoreML/MLProgram/testdata/KernelChecks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace coreml::mlprogram {
namespace {

using namespace testing;
using ::testing::HasSubstr;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An option of the operation: a scalar constant of `type`, or a text.
struct Option {
    std::string name;
    double number = 0;
    mlbundle::DataType type = mlbundle::DataType::float32;
    std::optional<std::string> text = std::nullopt;
};

// z = op(x, options...) with x an input of `type` and `shape`.
Description unaryOp(const std::string& op, DType type, const Shape& shape, const std::vector<Option>& options = {}) {
    return [=](mlbundle::BundleBuilder& b) {
        std::vector<mlbundle::Arg> arguments{{"x", b.input("x", builderTypeOf(type), shape)}};
        for (const auto& option : options)
            arguments.push_back({option.name, option.text ? b.text(option.name, *option.text)
                                                          : b.real(option.name, option.number, option.type)});
        b.output(b.op(op, arguments, {"z", builderTypeOf(type), shape}));
    };
}

std::vector<double> mapped(const std::vector<double>& x, const std::function<double(double)>& f) {
    std::vector<double> out;
    for (double v : x) out.push_back(f(v));
    return out;
}

double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

// Round half to even, from its definition: 0.5 goes to 0, 1.5 and 2.5 to 2.
double roundHalfToEven(double x) {
    const double below = std::floor(x), fraction = x - below;
    return fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2) != 0) ? below + 1 : below;
}

struct UnaryCase {
    const char* op;
    std::function<double(double)> reference;
    std::vector<Option> options = {};
};

TEST(ActivationKernels, FunctionsMatchTheReference) {
    const double pi = std::acos(-1.0);
    const std::vector<UnaryCase> cases{
        {"relu", [](double x) { return std::max(x, 0.0); }},
        {"relu6", [](double x) { return std::min(std::max(x, 0.0), 6.0); }},
        {"elu", [](double x) { return x > 0 ? x : 0.5 * (std::exp(x) - 1); }, {{"alpha", 0.5}}},
        {"leaky_relu", [](double x) { return x >= 0 ? x : 0.1 * x; }, {{"alpha", 0.1}}},
        {"sigmoid", sigmoid},
        {"tanh", [](double x) { return std::tanh(x); }},
        {"silu", [](double x) { return x * sigmoid(x); }},
        {"softplus", [](double x) { return std::log(1 + std::exp(x)); }},
        {"gelu", [](double x) { return 0.5 * x * (1 + std::erf(x / std::sqrt(2.0))); }},
        {"gelu", [](double x) { return 0.5 * x * (1 + std::erf(x / std::sqrt(2.0))); },
         {{"mode", 0, mlbundle::DataType::float32, "EXACT"}}},
        {"gelu", [pi](double x) { return 0.5 * x * (1 + std::tanh(std::sqrt(2 / pi) * (x + 0.044715 * x * x * x))); },
         {{"mode", 0, mlbundle::DataType::float32, "TANH_APPROXIMATION"}}},
        {"gelu", [](double x) { return x * sigmoid(1.702 * x); },
         {{"mode", 0, mlbundle::DataType::float32, "SIGMOID_APPROXIMATION"}}},
        {"exp", [](double x) { return std::exp(x); }},
        {"sqrt", [](double x) { return std::sqrt(x); }},
        {"erf", [](double x) { return std::erf(x); }},
        {"sin", [](double x) { return std::sin(x); }},
        {"cos", [](double x) { return std::cos(x); }},
        {"floor", [](double x) { return std::floor(x); }},
        {"ceil", [](double x) { return std::ceil(x); }},
        {"round", roundHalfToEven},
        {"abs", [](double x) { return x < 0 ? -x : x; }},
        {"sign", [](double x) { return double((x > 0) - (x < 0)); }},
        {"square", [](double x) { return x * x; }},
    };
    const std::vector<double> x{-7, -2.5, -1.5, -0.5, -0.25, 0, 0.5, 1.5, 2.5, 3.7, 6.5};
    const Shape shape{static_cast<std::int64_t>(x.size())};
    for (const auto& c : cases)
        for (const auto& precision : bothPrecisions()) {
            SCOPED_TRACE(std::string(c.op) + (c.options.empty() ? "" : " " + c.options[0].name) + ", " + precision.name);
            const Tensor input = floatTensor(shape, x, precision.dtype);
            const auto expected = mapped(elements(input), c.reference);
            for (const auto& z : outputsInBothDialects(unaryOp(c.op, precision.dtype, shape, c.options), {{"x", input}}))
                expectElementsNear(z, expected, precision.tolerance);
        }
}

// log, rsqrt and inverse add epsilon to x first; its default is the definition's number held in
// x's type: 1e-45 is 2^-149 in fp32 and 0 in fp16, 1e-12 is 0 in fp16, 1e-4 stays near 1e-4.
TEST(ActivationKernels, EpsilonIsAddedAndDefaultsInTheInputsType) {
    const auto log = [](double v) { return std::log(v); };
    const auto rsqrt = [](double v) { return 1 / std::sqrt(v); };
    const auto inverse = [](double v) { return 1 / v; };
    struct Case {
        const char* op;
        std::function<double(double)> reference;
        DType type;
        std::optional<double> given;  // epsilon, an fp32 constant whatever x's type
        double added;                 // what the definition adds
    };
    const std::vector<Case> cases{
        {"log", log, DType::float32, std::nullopt, std::ldexp(1.0, -149)},
        {"log", log, DType::float16, std::nullopt, 0},
        {"log", log, DType::float32, 0.5, 0.5},
        {"log", log, DType::float16, 0.25, 0.25},
        {"rsqrt", rsqrt, DType::float32, std::nullopt, double(1e-12f)},
        {"rsqrt", rsqrt, DType::float16, std::nullopt, 0},
        {"rsqrt", rsqrt, DType::float32, 0.0, 0},
        {"rsqrt", rsqrt, DType::float32, 0.5, 0.5},
        {"inverse", inverse, DType::float32, std::nullopt, double(1e-4f)},
        {"inverse", inverse, DType::float16, std::nullopt, 1678.0 / 1024 * std::ldexp(1.0, -14)},
        {"inverse", inverse, DType::float32, 1.0, 1},
        {"inverse", inverse, DType::float16, 1.0, 1},
    };
    const std::vector<double> x{0, 0.5, 1.5, 4};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + dtypeName(c.type) + (c.given ? " epsilon " + numberText(*c.given) : " default"));
        std::vector<Option> options;
        if (c.given) options.push_back({"epsilon", *c.given});
        const Tensor input = floatTensor({4}, x, c.type);
        const auto expected = mapped(elements(input), [&](double v) { return c.reference(v + c.added); });
        const double tolerance = c.type == DType::float16 ? 2e-3 : 1e-6;
        for (const auto& z : outputsInBothDialects(unaryOp(c.op, c.type, {4}, options), {{"x", input}}))
            expectElementsNear(z, expected, tolerance);
    }
}

TEST(ActivationKernels, PreluScalesEachChannelOfAxisOne) {
    struct Case {
        Shape shape;
        std::vector<double> alpha;
    };
    const std::vector<Case> cases{{{2, 3, 2}, {0.5, -1, 2}}, {{1, 2, 2, 2}, {0.25, 3}}, {{2, 2, 1, 1, 2}, {-0.5, 0.125}}};
    for (const auto& c : cases)
        for (const auto& precision : bothPrecisions()) {
            SCOPED_TRACE(shapeText(c.shape) + ", " + precision.name);
            std::vector<double> x;
            for (std::size_t i = 0; i < elementCount(c.shape); ++i) x.push_back(double(i % 5) - 2.5 + 0.25 * double(i));
            const Tensor input = floatTensor(c.shape, x, precision.dtype);
            const auto values = elements(input);
            std::size_t inner = 1;
            for (std::size_t k = 2; k < c.shape.size(); ++k) inner *= static_cast<std::size_t>(c.shape[k]);
            std::vector<double> expected;
            for (std::size_t i = 0; i < values.size(); ++i) {
                const double slope = c.alpha[(i / inner) % c.alpha.size()];
                expected.push_back(std::max(values[i], 0.0) + std::min(values[i], 0.0) * slope);
            }
            const Description describe = [&](mlbundle::BundleBuilder& b) {
                const auto in = b.input("x", precision.builderType, c.shape);
                const auto alpha = b.constant("alpha", precision.builderType, {static_cast<std::int64_t>(c.alpha.size())}, c.alpha);
                b.output(b.op("prelu", {{"x", in}, {"alpha", alpha}}, {"z", precision.builderType, c.shape}));
            };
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
            out[i] = logarithm ? std::log(p) : p;
        }
        return out;
    };
    struct Case {
        std::optional<std::int64_t> axis;
        bool alongRows;
    };
    const std::vector<Case> cases{{std::nullopt, true}, {1, true}, {-1, true}, {0, false}, {-2, false}};
    for (const char* op : {"softmax", "log_softmax"})
        for (const auto& c : cases)
            for (const auto& precision : bothPrecisions()) {
                SCOPED_TRACE(std::string(op) + " axis " + (c.axis ? std::to_string(*c.axis) : "default") + ", " + precision.name);
                const Description describe = [&](mlbundle::BundleBuilder& b) {
                    std::vector<mlbundle::Arg> arguments{{"x", b.input("x", precision.builderType, {2, 3})}};
                    if (c.axis) arguments.push_back({"axis", b.integer("axis", *c.axis)});
                    b.output(b.op(op, arguments, {"z", precision.builderType, {2, 3}}));
                };
                for (const auto& z : outputsInBothDialects(describe, {{"x", floatTensor({2, 3}, x, precision.dtype)}}))
                    expectElementsNear(z, reference(c.alongRows, std::string(op) == "log_softmax"), precision.tolerance);
            }
}

// Values above 2^24, where a detour through float would round.
TEST(ActivationKernels, AbsSignAndSquareAreExactOnIntegers) {
    const std::vector<std::pair<const char*, std::vector<double>>> cases{
        {"abs", {16777217, 0, 2147483647, 3}},
        {"sign", {-1, 0, 1, 1}},
        {"square", {16785409, 0, 1, 9}},
    };
    const std::map<std::string, std::vector<std::int32_t>> inputs{
        {"abs", {-16777217, 0, -2147483647, 3}}, {"sign", {-16777217, 0, 16777217, 1}}, {"square", {4097, 0, -1, -3}}};
    for (const auto& [op, expected] : cases) {
        SCOPED_TRACE(op);
        for (const auto& z : outputsInBothDialects(unaryOp(op, DType::int32, {4}), {{"x", intTensor({4}, inputs.at(op))}})) {
            EXPECT_EQ(z.dtype(), DType::int32);
            EXPECT_EQ(elements(z), expected);
        }
    }
}

TEST(ActivationKernels, NotANumberPassesThrough) {
    for (const char* op : {"relu", "relu6", "sign"}) {
        SCOPED_TRACE(op);
        for (const auto& z : outputsInBothDialects(unaryOp(op, DType::float32, {1}), {{"x", floatTensor({1}, {kNaN})}}))
            EXPECT_TRUE(std::isnan(z.number(0)));
    }
}

TEST(ActivationKernels, FaultsNameTheOperationAndTheFault) {
    struct Case {
        const char* name;
        Description describe;
        Tensor x;
        const char* fault;
    };
    const auto prelu = [](Shape shape, Shape alphaShape) -> Description {
        return [=](mlbundle::BundleBuilder& b) {
            const auto x = b.input("x", mlbundle::DataType::float32, shape);
            const auto alpha = b.constant("alpha", mlbundle::DataType::float32, alphaShape,
                                          std::vector<double>(elementCount(alphaShape), 0.5));
            b.output(b.op("prelu", {{"x", x}, {"alpha", alpha}}, {"z", mlbundle::DataType::float32, shape}));
        };
    };
    const auto softmaxOnAxis = [](std::int64_t axis) -> Description {
        return [=](mlbundle::BundleBuilder& b) {
            const auto x = b.input("x", mlbundle::DataType::float32, {2, 3});
            b.output(b.op("softmax", {{"x", x}, {"axis", b.integer("axis", axis)}}, {"z", mlbundle::DataType::float32, {2, 3}}));
        };
    };
    const auto epsilonTensor = [](mlbundle::BundleBuilder& b) {
        const auto x = b.input("x", mlbundle::DataType::float32, {2, 3});
        const auto epsilon = b.constant("epsilon", mlbundle::DataType::float32, {2}, {1, 2});
        b.output(b.op("log", {{"x", x}, {"epsilon", epsilon}}, {"z", mlbundle::DataType::float32, {2, 3}}));
    };
    const auto integerResult = [](mlbundle::BundleBuilder& b) {
        const auto x = b.input("x", mlbundle::DataType::float32, {2, 3});
        b.output(b.op("relu", {{"x", x}}, {"z", mlbundle::DataType::int32, {2, 3}}));
    };
    const Tensor x23 = floatTensor({2, 3}, {1, 2, 3, 4, 5, 6});
    const std::vector<Case> cases{
        {"gelu mode", unaryOp("gelu", DType::float32, {2, 3}, {{"mode", 0, mlbundle::DataType::float32, "FAST"}}), x23,
         "gelu (z, model.mil line %): unknown mode \"FAST\"."},
        {"elu without alpha", unaryOp("elu", DType::float32, {2, 3}), x23, "elu (z, model.mil line %): the argument alpha is missing."},
        {"leaky_relu without alpha", unaryOp("leaky_relu", DType::float32, {2, 3}), x23,
         "leaky_relu (z, model.mil line %): the argument alpha is missing."},
        {"prelu of rank 2", prelu({2, 3}, {3}), x23, "prelu (z, model.mil line %): x has rank 2; it needs rank 3 or more."},
        {"prelu alpha length", prelu({1, 2, 3}, {3}), floatTensor({1, 2, 3}, {1, 2, 3, 4, 5, 6}),
         "prelu (z, model.mil line %): alpha of shape [3] does not match the 2 channels of x."},
        {"prelu alpha rank", prelu({1, 2, 3}, {2, 1}), floatTensor({1, 2, 3}, {1, 2, 3, 4, 5, 6}),
         "prelu (z, model.mil line %): alpha of shape [2, 1] does not match the 2 channels of x."},
        {"softmax axis", softmaxOnAxis(2), x23, "softmax (z, model.mil line %): axis 2 is outside a tensor of rank 2."},
        {"softmax negative axis", softmaxOnAxis(-3), x23, "softmax (z, model.mil line %): axis -3 is outside a tensor of rank 2."},
        {"epsilon of two values", epsilonTensor, x23, "log (z, model.mil line %): the argument epsilon must be a single number."},
        {"relu declared int32", integerResult, x23,
         "relu (z, model.mil line %): makes a fp32 value, the program declares tensor<int32, [2, 3]>."},
        {"abs of the lowest int32", unaryOp("abs", DType::int32, {1}), intTensor({1}, {std::numeric_limits<std::int32_t>::min()}),
         "abs (z, model.mil line %): the result 2147483648 does not fit int32."},
        {"square past int32", unaryOp("square", DType::int32, {1}), intTensor({1}, {46341}),
         "square (z, model.mil line %): the result 2147488281 does not fit int32."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fault = c.fault;
        const auto line = fault.find('%');
        for (const auto& opset : bothOpsets()) {
            const auto failure = failureIn(opset, c.describe, {{"x", c.x}});
            ASSERT_TRUE(failure) << opset;
            EXPECT_THAT(*failure, HasSubstr(fault.substr(0, line)));
            EXPECT_THAT(*failure, HasSubstr(fault.substr(fault.find(':', line))));
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
