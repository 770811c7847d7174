// The float loops against float64 references: the approximated functions over dense sweeps of
// their useful ranges (the largest error measured there is stated with each bound), special
// values, sums kept in double, extremes with NaN, and softmax rows.
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace coreml::mlprogram {
namespace {

constexpr double kLoopNaN = std::numeric_limits<double>::quiet_NaN();

double sigmoidReference(double x) { return 1.0 / (1.0 + std::exp(-x)); }

struct FunctionCase {
    const char* name;
    FloatFunction function;
    double (*reference)(double);
    float low, high;      // the swept range
    double ulps;          // the bound on the error in float ulps of the exact value, or
    double relative = 0;  // when given, on the relative error instead
};

// Measured maxima over these sweeps: exp 0.96 ulp, tanh 1.27, erf 2.28, sigmoid 2.26, silu 3.06;
// the gelu forms 2.2e-6 (exact), 2.9e-6 (tanh) and 5e-7 (sigmoid) relative, where the argument of
// e^u or erfc is large enough (|x| near 5) for float's rounding of it to show.
const std::vector<FunctionCase>& approximatedFunctions() {
    static const std::vector<FunctionCase> cases{
        {"exp", FloatFunction::exp, [](double x) { return std::exp(x); }, -87.3f, 88.7f, 1.5},
        {"tanh", FloatFunction::tanh, [](double x) { return std::tanh(x); }, -12, 12, 2},
        {"erf", FloatFunction::erf, [](double x) { return std::erf(x); }, -5, 5, 3},
        {"sigmoid", FloatFunction::sigmoid, sigmoidReference, -80, 30, 3},
        {"silu", FloatFunction::silu, [](double x) { return x * sigmoidReference(x); }, -80, 30, 3.5},
        {"gelu exact", FloatFunction::geluExact, [](double x) { return 0.5 * x * std::erfc(-x / std::sqrt(2.0)); }, -5.5f,
         12, 0, 4e-6},
        // 1 + tanh(u) written as 2 · sigmoid(2u), so the reference keeps its digits where tanh is near −1.
        {"gelu tanh", FloatFunction::geluTanh,
         [](double x) { return x * sigmoidReference(2 * std::sqrt(2 / M_PI) * (x + 0.044715 * x * x * x)); }, -5.5f, 12, 0,
         4e-6},
        {"gelu sigmoid", FloatFunction::geluSigmoid, [](double x) { return x * sigmoidReference(1.702 * x); }, -5.5f, 12, 0,
         1e-6},
    };
    return cases;
}

// The distance between the float nearest `value` and the next one away from zero.
double ulpAt(double value) {
    const auto rounded = std::fabs(static_cast<float>(value));
    return double(std::nextafter(rounded, std::numeric_limits<float>::infinity())) - double(rounded);
}

TEST(VectorLoops, ApproximatedFunctionsStayWithinTheirBounds) {
    constexpr std::size_t kPoints = 200001;
    for (const auto& c : approximatedFunctions()) {
        SCOPED_TRACE(c.name);
        std::vector<float> in(kPoints), out(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) in[i] = c.low + (c.high - c.low) * float(double(i) / (kPoints - 1));
        applyFloatFunction(c.function, in.data(), out.data(), kPoints);
        double worst = 0;
        float worstAt = 0;
        for (std::size_t i = 0; i < kPoints; ++i) {
            const double exact = c.reference(in[i]);
            const double error = std::fabs(out[i] - exact) / (c.relative ? std::max(std::fabs(exact), 1e-30) : ulpAt(exact));
            if (error > worst) worst = error, worstAt = in[i];
        }
        EXPECT_LE(worst, c.relative ? c.relative : c.ulps) << "at " << worstAt;
    }
}

TEST(VectorLoops, SpecialValuesGiveWhatTheExactFunctionGivesInFloat) {
    const float inf = std::numeric_limits<float>::infinity();
    // Beyond ±88.7 exp overflows and e^-x underflows through the subnormals to 0.
    const std::vector<float> specials{std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.0f, -0.0f, 88.8f, -88.8f,
                                      -95, -103.5f, -110, 200, -200, 1e-20f, -1e-20f};
    for (const auto& c : approximatedFunctions()) {
        SCOPED_TRACE(c.name);
        std::vector<float> out(specials.size());
        applyFloatFunction(c.function, specials.data(), out.data(), specials.size());
        for (std::size_t i = 0; i < specials.size(); ++i) {
            const auto expected = static_cast<float>(c.reference(specials[i]));
            if (std::isnan(expected) || std::isinf(expected)) {
                EXPECT_EQ(std::isnan(out[i]), std::isnan(expected)) << specials[i];
                if (!std::isnan(expected)) {
                    EXPECT_EQ(out[i], expected) << specials[i];
                }
            } else {
                // Subnormal results may lose their last digits; otherwise within a few ulps.
                EXPECT_NEAR(out[i], expected, std::max(4 * ulpAt(expected), 1e-43) + c.relative * std::fabs(expected))
                    << specials[i];
            }
        }
    }
}

TEST(VectorLoops, PlainFunctionsMatchFloat64RoundedToFloat) {
    struct Case {
        const char* name;
        FloatFunction function;
        FunctionParameters parameters;
        double (*reference)(double, const FunctionParameters&);
        double ulps;
    };
    const std::vector<Case> cases{
        {"relu", FloatFunction::relu, {}, [](double x, const FunctionParameters&) { return x < 0 ? 0.0 : x; }, 0},
        {"relu6", FloatFunction::relu6, {}, [](double x, const FunctionParameters&) { return std::clamp(x, 0.0, 6.0); }, 0},
        {"sqrt", FloatFunction::sqrt, {}, [](double x, const FunctionParameters&) { return std::sqrt(x); }, 0},
        {"square", FloatFunction::square, {}, [](double x, const FunctionParameters&) { return x * x; }, 0},
        {"abs", FloatFunction::abs, {}, [](double x, const FunctionParameters&) { return std::fabs(x); }, 0},
        {"inverse", FloatFunction::inverse, {.epsilon = 0.25f},
         [](double x, const FunctionParameters& p) { return 1 / double(float(x) + p.epsilon); }, 0},
        {"rsqrt", FloatFunction::rsqrt, {.epsilon = 0.25f},
         [](double x, const FunctionParameters& p) { return 1 / std::sqrt(double(float(x) + p.epsilon)); }, 2},
        {"softsign", FloatFunction::softsign, {}, [](double x, const FunctionParameters&) { return x / (1 + std::fabs(x)); }, 1.5},
        {"leaky relu", FloatFunction::leakyRelu, {.alpha = 0.125f},
         [](double x, const FunctionParameters& p) { return x >= 0 ? x : p.alpha * x; }, 0},
        {"linear", FloatFunction::linear, {.alpha = 1.5f, .beta = -0.25f},
         // Rounded after the product as float arithmetic is, which matters where the sum nearly cancels.
         [](double x, const FunctionParameters& p) { return double(float(p.alpha * float(x)) + p.beta); }, 0},
        {"scaled tanh", FloatFunction::scaledTanh, {.alpha = 1.5f, .beta = 0.75f},
         [](double x, const FunctionParameters& p) { return p.alpha * std::tanh(double(float(p.beta * float(x)))); }, 3},
    };
    std::vector<float> in;
    for (int i = -300; i <= 300; ++i) in.push_back(float(i) / 37.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sqrt of negatives, the rsqrt and inverse below −epsilon are NaN or negative alike.
        std::vector<float> out(in.size());
        applyFloatFunction(c.function, in.data(), out.data(), in.size(), c.parameters);
        for (std::size_t i = 0; i < in.size(); ++i) {
            const double expected = c.reference(in[i], c.parameters);
            if (std::isnan(expected)) EXPECT_TRUE(std::isnan(out[i])) << in[i];
            else EXPECT_NEAR(out[i], expected, c.ulps * ulpAt(expected) + (c.ulps ? 0 : 0.5 * ulpAt(expected))) << in[i];
        }
    }
}

// sin and cos give the double functions rounded to float, bit for bit but where the exact value
// lies a few parts in 10^16 from a rounding boundary (then one ulp away): over a dense sweep, the
// phases of a harmonic source (up to 10^5 radians), the floats beside multiples of π/2 up to
// 10^6, tiny and subnormal arguments, and beyond the reduction's bound (there the double
// functions themselves), infinities and NaN.
TEST(VectorLoops, SineAndCosineAreTheDoubleFunctionsRoundedToFloat) {
    std::vector<float> in;
    for (int i = -200000; i <= 200000; ++i) in.push_back(float(i) / 1997.0f);
    for (int k = 0; k < 300000; ++k) in.push_back(float(k) * 0.3371f);
    for (int k = 1; k < 660000; k += 7) {
        const float nearest = float(k * (M_PI / 2));
        for (const float x : {nearest, std::nextafter(nearest, 0.0f), std::nextafter(nearest, 2e6f)}) in.push_back(x), in.push_back(-x);
    }
    // A run with values beyond the bound takes each value's own road; the others run vectorized.
    const std::size_t swept = in.size();
    for (const float x : {1e-8f, -3e-20f, 1e-40f, -1e-45f, 0.0f, -0.0f, 1048575.9f, 1048576.0f, 2e6f, -1e30f, 3.4e38f,
                          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()})
        in.push_back(x);
    for (const auto& [function, reference] :
         {std::pair{FloatFunction::sin, static_cast<double (*)(double)>(std::sin)}, std::pair{FloatFunction::cos, static_cast<double (*)(double)>(std::cos)}}) {
        SCOPED_TRACE(function == FloatFunction::sin ? "sin" : "cos");
        std::vector<float> out(in.size());
        applyFloatFunction(function, in.data(), out.data(), swept);
        applyFloatFunction(function, in.data() + swept, out.data() + swept, in.size() - swept);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < in.size(); ++i) {
            const auto expected = static_cast<float>(reference(double(in[i])));
            if (std::isnan(expected)) {
                ASSERT_TRUE(std::isnan(out[i])) << in[i];
                continue;
            }
            if (out[i] == expected && std::signbit(out[i]) == std::signbit(expected)) continue;
            ++differing;
            ASSERT_LE(std::fabs(double(out[i]) - expected), ulpAt(expected)) << in[i];
        }
        EXPECT_LE(differing, 2u) << "of " << in.size();
    }
}

TEST(VectorLoops, SumsKeepDoublePrecisionAndExtremesLetNaNWin) {
    // 2^24 + 1 ones after one 2^24: a float accumulator would stop growing at 2^24.
    std::vector<float> values(1000003, 1.0f);
    values[0] = 16777216.0f;
    EXPECT_EQ(sumOfFloats(values.data(), values.size()), 16777216.0 + 1000002.0);
    EXPECT_EQ(sumOfSquares(values.data(), 3), 16777216.0 * 16777216.0 + 2);
    const std::vector<float> signs{-1.5f, 2.0f, -3.0f, 0.25f, 4.0f, -0.5f, 1.0f, 7.0f, -9.0f, 0.5f, 3.0f, -2.0f,
                                   6.0f, -7.0f, 8.0f, -8.0f, 5.5f, -4.5f};
    double magnitudes = 0, deviations = 0;
    for (float v : signs) magnitudes += std::fabs(v), deviations += (v - 0.5) * (v - 0.5);
    EXPECT_EQ(sumOfMagnitudes(signs.data(), signs.size()), magnitudes);
    EXPECT_DOUBLE_EQ(sumOfSquaredDeviations(signs.data(), signs.size(), 0.5), deviations);
    EXPECT_EQ(largestFloat(signs.data(), signs.size()), 8.0f);
    EXPECT_EQ(smallestFloat(signs.data(), signs.size()), -9.0f);
    EXPECT_EQ(largestFloat(signs.data(), 0), -std::numeric_limits<float>::infinity());
    // A NaN in a lane's run and one in the tail both win.
    for (std::size_t at : {std::size_t{3}, std::size_t{17}}) {
        std::vector<float> withNaN = signs;
        withNaN[at] = std::numeric_limits<float>::quiet_NaN();
        EXPECT_TRUE(std::isnan(largestFloat(withNaN.data(), withNaN.size()))) << at;
        EXPECT_TRUE(std::isnan(smallestFloat(withNaN.data(), withNaN.size()))) << at;
    }
    // Over a softmax row's length (eleven blocks of sixteen lanes and a tail) the extreme is found
    // at every position, each lane of both halves of a block, and so is a NaN.
    std::vector<float> row(188);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = float(i % 23) - 11.0f;
    for (std::size_t at = 0; at < row.size(); ++at) {
        std::vector<float> extremes = row;
        extremes[at] = 100.0f;
        extremes[(at + 94) % row.size()] = -100.0f;
        ASSERT_EQ(largestFloat(extremes.data(), extremes.size()), 100.0f) << at;
        ASSERT_EQ(smallestFloat(extremes.data(), extremes.size()), -100.0f) << at;
        extremes[at] = std::numeric_limits<float>::quiet_NaN();
        ASSERT_TRUE(std::isnan(largestFloat(extremes.data(), extremes.size()))) << at;
        ASSERT_TRUE(std::isnan(smallestFloat(extremes.data(), extremes.size()))) << at;
    }
}

// The first value past, below, equal to a bound or unordered, found in a block, at a block's
// first or last lane, in the tail after the last block, or not at all.
TEST(VectorLoops, FirstComparingFindsTheFirstMatchInAnyBlockOrTheTail) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::size_t count, at;  // the match placed at `at` (none when at >= count)
        FloatComparison comparison;
        float placed;
    };
    // 150 values: two blocks of 64 and a tail of 22.
    const std::vector<Case> cases{
        {"greater, in the first block", 150, 5, FloatComparison::greater, 9.0f},
        {"greater, at a block's last lane", 150, 127, FloatComparison::greater, 9.0f},
        {"greater, at the second block's first lane", 150, 64, FloatComparison::greater, 9.0f},
        {"greater, in the tail", 150, 140, FloatComparison::greater, 9.0f},
        {"greater, none", 150, 150, FloatComparison::greater, 9.0f},
        {"greater, a row shorter than a block", 40, 36, FloatComparison::greater, 9.0f},
        {"less, in the second block", 150, 70, FloatComparison::less, -9.0f},
        {"equal, negative zero to zero", 150, 100, FloatComparison::equal, -0.0f},
        {"unordered, in the tail", 150, 145, FloatComparison::unordered, nan},
        {"nothing to scan", 0, 0, FloatComparison::greater, 9.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values never past ±3 or zero, so that only the placed one (and a second after it) match.
        std::vector<float> values(c.count);
        for (std::size_t i = 0; i < c.count; ++i) values[i] = float(i % 5) * 0.5f + 0.5f;
        for (std::size_t i = 1; i < c.count; i += 2) values[i] = -values[i];
        if (c.at < c.count) values[c.at] = c.placed;
        if (c.at + 2 < c.count) values[c.at + 2] = c.placed;
        const float bound = c.comparison == FloatComparison::greater ? 3.0f : c.comparison == FloatComparison::less ? -3.0f : 0.0f;
        const std::size_t expected = c.at < c.count ? c.at : c.count;
        EXPECT_EQ(firstComparing(values.data(), c.count, c.comparison, bound), expected);
    }
}

TEST(VectorLoops, CombinedOperandsMayRepeatAndMatchDoubleRoundedToFloat) {
    const std::vector<float> a{1.5f, -2.25f, 3.1f, 0.0f, -0.7f, 1e30f, 5.0f, -6.5f, 0.1f, 2.0f, 7.0f, -8.0f, 9.5f, 10.0f,
                               -11.0f, 12.0f, 0.3f};
    std::vector<float> b(a.rbegin(), a.rend());
    b[4] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<FloatOperation, double (*)(double, double)>> operations{
        {FloatOperation::add, [](double x, double y) { return x + y; }},
        {FloatOperation::sub, [](double x, double y) { return x - y; }},
        {FloatOperation::mul, [](double x, double y) { return x * y; }},
        {FloatOperation::div, [](double x, double y) { return x / y; }},
        {FloatOperation::maximum, [](double x, double y) { return std::isnan(x) || x >= y ? x : y; }},
        {FloatOperation::minimum, [](double x, double y) { return std::isnan(x) || x <= y ? x : y; }},
    };
    for (const auto& [operation, reference] : operations)
        for (int layout = 0; layout < 4; ++layout) {
            const bool aRepeated = layout & 1, bRepeated = layout & 2;
            SCOPED_TRACE(std::to_string(int(operation)) + " layout " + std::to_string(layout));
            std::vector<float> out(a.size());
            combineFloats(operation, a.data(), aRepeated, b.data(), bRepeated, out.data(), a.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                const auto expected = static_cast<float>(reference(a[aRepeated ? 0 : i], b[bRepeated ? 0 : i]));
                if (std::isnan(expected)) EXPECT_TRUE(std::isnan(out[i])) << i;
                else EXPECT_EQ(out[i], expected) << i;
            }
        }
}

TEST(VectorLoops, SoftmaxRowsMatchTheReference) {
    for (std::size_t width : {std::size_t{1}, std::size_t{188}, std::size_t{375}})
        for (bool logarithm : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (logarithm ? " log" : ""));
            std::vector<float> in(width);
            for (std::size_t i = 0; i < width; ++i) in[i] = float(std::sin(double(i) * 0.37) * 30.0 - 10.0);
            double peak = -INFINITY, sum = 0;
            for (float v : in) peak = std::max(peak, double(v));
            for (float v : in) sum += std::exp(v - peak);
            std::vector<float> out(width);
            softmaxRow(in.data(), out.data(), width, logarithm);
            for (std::size_t i = 0; i < width; ++i) {
                const double expected = logarithm ? in[i] - peak - std::log(sum) : std::exp(in[i] - peak) / sum;
                // The shift by the maximum is rounded to float: e^(x − max) is off by up to |x − max| · 2^-24.
                EXPECT_NEAR(out[i], expected, 4 * ulpAt(expected) + 2.5e-6 * std::fabs(expected)) << i;
            }
            // In place gives the same.
            std::vector<float> inPlace = in;
            softmaxRow(inPlace.data(), inPlace.data(), width, logarithm);
            EXPECT_EQ(inPlace, out);
        }
    // A row of −inf (all masked) gives NaN, as e^(−inf − (−inf)) does.
    std::vector<float> masked(20, -std::numeric_limits<float>::infinity());
    softmaxRow(masked.data(), masked.data(), masked.size(), false);
    EXPECT_TRUE(std::isnan(masked[0]));
    (void)kLoopNaN;
}

}  // namespace
}  // namespace coreml::mlprogram
