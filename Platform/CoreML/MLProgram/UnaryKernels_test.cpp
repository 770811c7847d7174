// Mathematical functions applied element by element, against a float64 reference written from
// the definitions (identities other than the functions the kernels call, or hand-computed
// values), in fp32 and fp16 and both dialects: the edges of the domains, epsilon and its default,
// exact integers, threshold's alpha, and the faults.
#include "Platform/CoreML/MLProgram/testdata/KernelChecks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace coreml::mlprogram {
namespace {

using namespace testing;

// Stands for not-a-number as an input; expected values only become NaN through their references.
constexpr double kUnaryNaN = std::numeric_limits<double>::quiet_NaN();

// Round half to even, from its definition: 0.5 goes to 0, 1.5 and 2.5 to 2.
double roundHalfToEven(double x) {
    const double below = std::floor(x), fraction = x - below;
    // fraction lies in [0, 1), so an exact half is the only tie, and it goes up only when below is
    // odd. std::fmod keeps the sign of its first argument, hence the test against 0 and not 1: for
    // -2.5, below is -3 and the remainder -1, which gives -2.
    return fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2) != 0) ? below + 1 : below;
}

TEST(UnaryKernels, FunctionsMatchTheReference) {
    // Outside [-1, 1] the square roots below are not-a-number, and so are the results.
    const auto cosine = [](double x) { return std::sqrt(1 - x * x); };
    // The references reach the edges through atan2 and log: asin at 1 is atan2(1, 0), half of pi,
    // and atanh at 1.5 is the log of -5, not-a-number. expectElementsNear wants the same infinity
    // or not-a-number back. The second threshold row passes alpha as an fp16 constant, so x of
    // either precision meets an alpha of either type; 0.5 and -1.5 are exact in both.
    const std::vector<UnaryCase> cases{
        {"exp", [](double x) { return std::exp(x); }},
        {"exp2", [](double x) { return std::pow(2.0, x); }},
        {"sqrt", [](double x) { return std::sqrt(x); }},
        {"erf", [](double x) { return std::erf(x); }},
        {"sin", [](double x) { return std::sin(x); }},
        {"cos", [](double x) { return std::cos(x); }},
        {"tan", [](double x) { return std::sin(x) / std::cos(x); }},
        {"asin", [cosine](double x) { return std::atan2(x, cosine(x)); }},
        {"acos", [cosine](double x) { return std::atan2(cosine(x), x); }},
        {"atan", [](double x) { return std::atan2(x, 1.0); }},
        {"sinh", [](double x) { return (std::exp(x) - std::exp(-x)) / 2; }},
        {"cosh", [](double x) { return (std::exp(x) + std::exp(-x)) / 2; }},
        // Infinite at -1 and 1, not-a-number beyond.
        {"atanh", [](double x) { return std::log((1 + x) / (1 - x)) / 2; }},
        {"floor", [](double x) { return std::floor(x); }},
        {"ceil", [](double x) { return std::ceil(x); }},
        {"round", roundHalfToEven},
        {"abs", [](double x) { return x < 0 ? -x : x; }},
        {"sign", [](double x) { return double((x > 0) - (x < 0)); }},
        {"square", [](double x) { return x * x; }},
        {"threshold", [](double x) { return x < 0.5 ? 0.5 : x; }, {{"alpha", 0.5}}},
        {"threshold", [](double x) { return x < -1.5 ? -1.5 : x; }, {{"alpha", -1.5, mlbundle::DataType::float16}}},
    };
    // The list holds ties for round on both sides of zero, both ends of [-1, 1] and points beyond
    // them. Magnitudes stay small so that the growing functions remain finite in fp16, whose
    // largest value is 65504: exp(6.5) is about 665 and cosh(-7) about 548.
    expectUnaryCasesMatch(cases, {-7, -2.5, -1.5, -1, -0.5, -0.25, 0, 0.5, 1, 1.5, 2.5, 3.7, 6.5});
}

// log, rsqrt and inverse add epsilon to x first; its default is the definition's number held in
// x's type: 1e-45 is 2^-149 in fp32 and 0 in fp16, 1e-12 is 0 in fp16, 1e-4 stays near 1e-4.
TEST(UnaryKernels, EpsilonIsAddedAndDefaultsInTheInputsType) {
    // With nothing added, x = 0 gives minus infinity for log and infinity for rsqrt, and those are
    // compared exactly.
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
    // The smallest fp16 above zero is 2^-24, about 6e-8, so 1e-45 and 1e-12 both round to 0 there.
    // 1e-4 is 1677.7 steps of 2^-24 and rounds to 1678 of them, written here as 1678/1024 times
    // 2^-14.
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
    // Only the element 0 can reveal the tiny defaults, since 0.5 + 1e-12 is 0.5 within the
    // tolerance. At 0 in fp32, log gives about -103.28 in place of minus infinity, and rsqrt about
    // 1e6 in place of infinity.
    const std::vector<double> x{0, 0.5, 1.5, 4};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + dtypeName(c.type) + (c.given ? " epsilon " + numberText(*c.given) : " default"));
        std::vector<Option> options;
        // An epsilon of 0.0 is still passed as an argument, which is why given is an optional:
        // rsqrt of 0 must then be infinite, not the 1e6 of the default.
        if (c.given) options.push_back({"epsilon", *c.given});
        const Tensor input = floatTensor({4}, x, c.type);
        const auto expected = mapped(elements(input), [&](double v) { return c.reference(v + c.added); });
        // The same tolerances as bothPrecisions, relative above 1 and absolute below. Rounding to
        // fp16 alone costs up to 2^-11, about 4.9e-4.
        const double tolerance = c.type == DType::float16 ? 2e-3 : 1e-6;
        for (const auto& z : outputsInBothDialects(unaryOp(c.op, c.type, {4}, options), {{"x", input}}))
            expectElementsNear(z, expected, tolerance);
    }
}

// Values above 2^24, where a detour through float would round.
TEST(UnaryKernels, IntegerFunctionsAreExact) {
    struct Case {
        const char* op;
        std::vector<std::int32_t> x;
        std::vector<double> expected;
        std::vector<Option> options = {};
    };
    const auto int32 = mlbundle::DataType::int32;
    // 16777217 is 2^24 + 1, which fp32 would turn into 16777216, and 4097 squared is odd and above
    // 2^24, so it would be rounded too. The first threshold row sets x one above and one below
    // alpha, where fp32 would lose the upper difference. -2147483647 is the lowest value whose abs
    // fits int32, and 30 the highest exponent exp2 can take.
    const std::vector<Case> cases{
        {"abs", {-16777217, 0, -2147483647, 3}, {16777217, 0, 2147483647, 3}},
        {"sign", {-16777217, 0, 16777217, 1}, {-1, 0, 1, 1}},
        {"square", {4097, 0, -1, -3}, {16785409, 0, 1, 9}},
        {"exp2", {0, 1, 24, 30}, {1, 2, 16777216, 1073741824}},
        {"threshold", {16777217, -5, 16777215, -2147483647}, {16777217, 16777216, 16777216, 16777216}, {{"alpha", 16777216, int32}}},
        {"threshold", {-5, -3, 2147483647, 0}, {-3, -3, 2147483647, 0}, {{"alpha", -3, int32}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        for (const auto& z : outputsInBothDialects(unaryOp(c.op, DType::int32, {4}, c.options), {{"x", intTensor({4}, c.x)}})) {
            // elements() turns everything into doubles, so a result of the wrong type with the
            // right numbers would pass without this check. A double holds each int32 exactly,
            // which allows the plain equality below.
            EXPECT_EQ(z.dtype(), DType::int32);
            EXPECT_EQ(elements(z), c.expected);
        }
    }
}

// Comparisons with not-a-number are false, so these two can lose it silently: (x > 0) - (x < 0)
// gives 0, and x > alpha ? x : alpha gives alpha.
TEST(UnaryKernels, NotANumberPassesThrough) {
    const std::vector<std::pair<const char*, std::vector<Option>>> cases{{"sign", {}}, {"threshold", {{"alpha", 0.5}}}};
    for (const auto& [op, options] : cases) {
        SCOPED_TRACE(op);
        for (const auto& z : outputsInBothDialects(unaryOp(op, DType::float32, {1}, options), {{"x", floatTensor({1}, {kUnaryNaN})}}))
            EXPECT_TRUE(std::isnan(z.number(0)));
    }
}

// Each message is checked in two pieces, the text before '%' and the text from the next colon on,
// so the line number may differ between the dialects. The failure may come while compiling or
// while running.
TEST(UnaryKernels, FaultsNameTheOperationAndTheFault) {
    struct Case {
        const char* name;
        Description describe;
        Tensor x;
        const char* fault;
    };
    // unaryOp only makes scalar options, so an epsilon of two elements has to be built by hand.
    // The output is still named z, the name the message must give.
    const auto epsilonTensor = [](mlbundle::BundleBuilder& b) {
        const auto x = b.input("x", mlbundle::DataType::float32, {2, 3});
        const auto epsilon = b.constant("epsilon", mlbundle::DataType::float32, {2}, {1, 2});
        b.output(b.op("log", {{"x", x}, {"epsilon", epsilon}}, {"z", mlbundle::DataType::float32, {2, 3}}));
    };
    const auto int32 = [](std::int32_t value) { return intTensor({1}, {value}); };
    // The integer rows sit just past the limits: 46340 squared is 2147395600 and fits, 46341
    // squared does not, and 2 to the power 31 is one more than the largest int32. The exponent
    // 2147483647 checks that the range is tested before any power is formed. The alpha of 2.5 is
    // fp32 because that is Option's default type.
    const std::vector<Case> cases{
        {"epsilon of two values", epsilonTensor, floatTensor({2, 3}, {1, 2, 3, 4, 5, 6}),
         "log (z, model.mil line %): the argument epsilon must be a single number."},
        {"abs of the lowest int32", unaryOp("abs", DType::int32, {1}), int32(std::numeric_limits<std::int32_t>::min()),
         "abs (z, model.mil line %): the result 2147483648 does not fit int32."},
        {"square past int32", unaryOp("square", DType::int32, {1}), int32(46341),
         "square (z, model.mil line %): the result 2147488281 does not fit int32."},
        {"exp2 past int32", unaryOp("exp2", DType::int32, {1}), int32(31),
         "exp2 (z, model.mil line %): 2 to the power 31 does not fit int32."},
        {"exp2 far past int32", unaryOp("exp2", DType::int32, {1}), int32(2147483647),
         "exp2 (z, model.mil line %): 2 to the power 2147483647 does not fit int32."},
        {"exp2 of a negative integer", unaryOp("exp2", DType::int32, {1}), int32(-1),
         "exp2 (z, model.mil line %): 2 to the power -1 is not an integer."},
        {"threshold of integers with a real alpha", unaryOp("threshold", DType::int32, {1}, {{"alpha", 2.5}}), int32(1),
         "threshold (z, model.mil line %): alpha is fp32; an integer x needs an integer alpha."},
        {"threshold without alpha", unaryOp("threshold", DType::float32, {1}), floatTensor({1}, {1}),
         "threshold (z, model.mil line %): the argument alpha is missing."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectFaultInBothDialects(c.describe, {{"x", c.x}}, c.fault);
    }
}

}  // namespace
}  // namespace coreml::mlprogram
