// Binary elementwise operations: floating arithmetic against a float64 reference written from
// the definitions, integer arithmetic and comparisons against hand-computed exact values (chosen
// where a detour through float would round), logic, and the faults, each in both dialects.
#include "Platform/CoreML/MLProgram/testdata/KernelChecks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace coreml::mlprogram {
namespace {

using namespace testing;
using ::testing::HasSubstr;

constexpr double kElementwiseNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// z = op(x, y), x an input; y an input too, or a constant when `constantY` holds its values.
Description binary(const std::string& op, DType xType, const Shape& xShape, DType yType, const Shape& yShape,
                   DType zType, const Shape& zShape, const std::vector<double>* constantY = nullptr) {
    // The closure copies its arguments, but of `constantY` it copies only the pointer. The vector
    // must therefore outlive every run of the description, which is why callers pass the address
    // of a named vector and never of a temporary.
    return [=](mlbundle::BundleBuilder& b) {
        const auto x = b.input("x", builderTypeOf(xType), xShape);
        // A constant y is written into the program itself, so the caller must then leave "y" out
        // of the inputs it runs with.
        const auto y = constantY ? b.constant("y", builderTypeOf(yType), yShape, *constantY)
                                 : b.input("y", builderTypeOf(yType), yShape);
        b.output(b.op(op, {{"x", x}, {"y", y}}, {"z", builderTypeOf(zType), zShape}));
    };
}

// out[r][c] = f(x[r][c], y broadcast onto [rows, columns]); y is [columns], [rows, 1] or [].
std::vector<double> broadcastReference(const std::vector<double>& x, std::size_t columns, const std::vector<double>& y,
                                       const Shape& yShape, double (*f)(double, double)) {
    std::vector<double> out;
    for (std::size_t k = 0; k < x.size(); ++k) {
        // x is laid out row by row: with 3 columns, k = 4 is row 1, column 1.
        const std::size_t row = k / columns, column = k % columns;
        // Stays 0 for a scalar y, whose shape is empty, so each element of x meets the same value.
        std::size_t j = 0;
        // The rank alone decides how y is read. A shape of rank 2 is taken as [rows, 1], so a [1,
        // columns] y would be indexed wrongly here.
        if (yShape.size() == 1) j = column;
        else if (yShape.size() == 2) j = row;
        out.push_back(f(x[k], y[j]));
    }
    return out;
}

// A plain function pointer is enough because the lambdas in the table capture nothing.
struct RealCase {
    const char* op;
    double (*reference)(double, double);
};

// Runs each operation with each layout of y in each precision, so a failure is traced by all three
// names.
TEST(ElementwiseKernels, FloatingArithmeticBroadcastsAndMatchesTheReference) {
    const std::vector<RealCase> cases{
        {"add", [](double a, double b) { return a + b; }},
        {"sub", [](double a, double b) { return a - b; }},
        {"mul", [](double a, double b) { return a * b; }},
        {"real_div", [](double a, double b) { return a / b; }},
        {"floor_div", [](double a, double b) { return std::floor(a / b); }},
        // Python's %: the remainder of floored division, with the divisor's sign.
        {"mod", [](double a, double b) { return a - b * std::floor(a / b); }},
        {"pow", [](double a, double b) { return std::pow(a, b); }},
        {"maximum", [](double a, double b) { return a > b ? a : b; }},
        {"minimum", [](double a, double b) { return a < b ? a : b; }},
    };
    // Negative and fractional values separate flooring from truncation: -7.5 / 2 is -3.75, so
    // floor_div gives -4 and mod gives -7.5 + 8 = 0.5. With the first layout, pow also meets -0.5
    // to the power 0.25, which is NaN in the reference too.
    const std::vector<double> x{-7.5, -2, -0.5, 0.75, 3, 7};
    // `constant` chooses whether y is part of the program or an input given at run time.
    struct Layout {
        const char* name;
        Shape yShape;
        std::vector<double> y;
        bool constant;
    };
    // The three layouts match the three shapes broadcastReference understands: rank 1, [rows, 1]
    // and scalar.
    const std::vector<Layout> layouts{
        {"y [3] along the rows", {3}, {2, -3, 0.25}, false},
        {"constant y [2, 1] along the columns", {2, 1}, {-4, 1.5}, true},
        {"constant scalar y", {}, {2}, true},
    };
    for (const auto& c : cases)
        for (const auto& layout : layouts)
            for (const auto& precision : bothPrecisions()) {
                SCOPED_TRACE(std::string(c.op) + ", " + layout.name + ", " + precision.name);
                const Tensor xs = floatTensor({2, 3}, x, precision.dtype), ys = floatTensor(layout.yShape, layout.y, precision.dtype);
                // The reference reads its operands back from the tensors, so it starts from the
                // values the precision actually holds and the tolerance covers the operation
                // alone.
                const auto expected = broadcastReference(elements(xs), 3, elements(ys), layout.yShape, c.reference);
                // `layout` is a reference into `layouts`, so the address of its y stays valid
                // while the description is used.
                const auto describe = binary(c.op, precision.dtype, {2, 3}, precision.dtype, layout.yShape, precision.dtype,
                                             {2, 3}, layout.constant ? &layout.y : nullptr);
                std::map<std::string, Tensor> inputs{{"x", xs}};
                // Only a y that the program declares as an input may be given as one.
                if (!layout.constant) inputs["y"] = ys;
                for (const auto& z : outputsInBothDialects(describe, inputs)) expectElementsNear(z, expected, precision.tolerance);
            }
}

// The expected values are written by hand because the references of the previous test do not fit
// NaN: `a > b ? a : b` with a = NaN and b = 2 yields 2.
TEST(ElementwiseKernels, MaximumAndMinimumPassNotANumberThrough) {
    // NaN stands in x at the first place, in y at the second and in neither at the third, so
    // handling just one operand is not enough to pass.
    const Tensor x = floatTensor({3}, {kElementwiseNaN, 1, 3}), y = floatTensor({3}, {2, kElementwiseNaN, 2});
    const std::vector<std::pair<const char*, std::vector<double>>> cases{{"maximum", {kElementwiseNaN, kElementwiseNaN, 3}},
                                                                         {"minimum", {kElementwiseNaN, kElementwiseNaN, 2}}};
    for (const auto& [op, expected] : cases) {
        SCOPED_TRACE(op);
        const auto describe = binary(op, DType::float32, {3}, DType::float32, {3}, DType::float32, {3});
        for (const auto& z : outputsInBothDialects(describe, {{"x", x}, {"y", y}})) expectElementsNear(z, expected, 0);
    }
}

// A factor of ones broadcast over the other gives the other's values untouched (signs,
// infinities, NaN and subnormals kept); one that is not all ones, or that the other is broadcast
// over, multiplies as usual.
TEST(ElementwiseKernels, MultiplyingByBroadcastOnesGivesTheOtherFactor) {
    // Each value is one that a careless shortcut could change. The cases use the first
    // elementCount(xShape) of them, so the one with x [3] sees only -0, 1.5 and infinity.
    const std::vector<double> x{-0.0, 1.5, std::numeric_limits<double>::infinity(), kElementwiseNaN, 1e-40, -3.25};
    // `xShape` and `y` keep their meaning whatever the operand order; `yFirst` only swaps which of
    // the two the program calls x.
    struct Case {
        const char* name;
        Shape xShape, yShape;
        std::vector<double> y;
        bool yFirst;
        Shape zShape;
    };
    const std::vector<Case> cases{
        {"ones [1, 3, 1] over x [2, 3, 1]", {2, 3, 1}, {1, 3, 1}, {1, 1, 1}, false, {2, 3, 1}},
        {"ones [3, 1] as x over y [2, 3, 1]", {2, 3, 1}, {3, 1}, {1, 1, 1}, true, {2, 3, 1}},
        {"a zero in the last of [1, 3, 1]", {2, 3, 1}, {1, 3, 1}, {1, 1, 0}, false, {2, 3, 1}},
        {"x [3] broadcast over ones [2, 3]", {3}, {2, 3}, {1, 1, 1, 1, 1, 1}, false, {2, 3}},
    };
    for (const auto& c : cases)
        for (const DType type : {DType::float32, DType::float16}) {
            SCOPED_TRACE(std::string(c.name) + ", " + dtypeName(type));
            const std::vector<double> xs(x.begin(), x.begin() + std::ptrdiff_t(elementCount(c.xShape)));
            const Tensor xt = floatTensor(c.xShape, xs, type), yt = floatTensor(c.yShape, c.y, type);
            // The expectation starts from the stored values: 1e-40 is a subnormal in float32 but
            // below the smallest fp16 subnormal, so it becomes zero there.
            const auto described = elements(xt);
            std::vector<double> expected;
            for (std::size_t k = 0; k < elementCount(c.zShape); ++k) {
                // Works out both flat positions for result place k. In the [2, 3, 1] cases the
                // ones run along the middle axis, so k = 4 takes x[4] and y[1]; for x [3] over [2,
                // 3] it is x[1] and y[4].
                const std::size_t i = c.xShape.size() == 1 ? k % 3 : k, j = c.yShape == Shape{2, 3} ? k : k % 3;
                // This is a true multiplication, not a copy, so the case with a zero expects
                // infinity · 0 = NaN at k = 2 and -3.25 · 0 = -0 at k = 5.
                expected.push_back(described[i] * c.y[j]);
            }
            // The shapes swap here and the tensors swap in `inputs` below; the two choices must
            // agree or the program is given inputs of the wrong shape.
            const auto describe = c.yFirst ? binary("mul", type, c.yShape, type, c.xShape, type, c.zShape)
                                           : binary("mul", type, c.xShape, type, c.yShape, type, c.zShape);
            const std::map<std::string, Tensor> inputs =
                c.yFirst ? std::map<std::string, Tensor>{{"x", yt}, {"y", xt}} : std::map<std::string, Tensor>{{"x", xt}, {"y", yt}};
            for (const auto& z : outputsInBothDialects(describe, inputs)) {
                expectElementsNear(z, expected, 0);
                // A tolerance of 0 cannot tell -0 from 0, because they compare equal, so the sign
                // bits are checked separately. The sign of a NaN is left free.
                const auto got = elements(z);
                for (std::size_t k = 0; k < got.size(); ++k)
                    EXPECT_TRUE(std::isnan(expected[k]) || std::signbit(got[k]) == std::signbit(expected[k])) << k;
            }
        }
}

// pow by a scalar gives float(pow(double(x), y)) bit for bit over more elements than one task,
// from the vector loop's square for y = 2 (extremes, subnormals, signed zeros, infinities and NaN
// included) as from the double road for other exponents.
TEST(ElementwiseKernels, PowerOfAScalarIsTheDoublePowerRoundedToFloat) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Edge values for the square: 3.4e38 overflows float to infinity, while -1.8e19 gives about
    // 3.24e38, just below float's maximum. -1e-45 is stored as the smallest negative subnormal.
    const std::vector<double> special{-0.0, 0.0, 1e-40, -1e-45, 3.4e38, -1.8e19, kInfinity, -kInfinity, kElementwiseNaN, 0.7071};
    std::vector<double> x(20000);
    // The special values fill the first ten places. The rest swing between signs with a size that
    // grows to 96 and starts again, so the fractional exponent meets many negative bases, whose
    // power is NaN.
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = k < special.size() ? special[k] : std::sin(double(k)) * double(k % 97);
    for (const double exponent : {2.0, 3.0, 0.5}) {
        SCOPED_TRACE(exponent);
        // Named so that it outlives `describe`, which keeps only its address.
        const std::vector<double> y{exponent};
        const Tensor xs = floatTensor({2, 10000}, x);
        const auto describe = binary("pow", DType::float32, {2, 10000}, DType::float32, {}, DType::float32, {2, 10000}, &y);
        for (const auto& z : outputsInBothDialects(describe, {{"x", xs}})) {
            // Must stop the test on a mismatch, since the loop below indexes the output by x's
            // size.
            ASSERT_EQ(z.count(), x.size());
            for (std::size_t k = 0; k < x.size(); ++k) {
                // x is narrowed to float first, as the tensor holds it, then raised in double, and
                // the result is rounded once.
                const float expected = static_cast<float>(std::pow(double(float(x[k])), exponent));
                // Comparing bits distinguishes -0 from 0, which == would not. NaN is accepted with
                // any payload, as its bits are not fixed by the definition.
                ASSERT_TRUE(std::bit_cast<std::uint32_t>(z.floats()[k]) == std::bit_cast<std::uint32_t>(expected) ||
                            (std::isnan(expected) && std::isnan(z.floats()[k])))
                    << k << ": " << z.floats()[k] << " against " << expected;
            }
        }
    }
}

// `expected` is in double, which holds every int32 exactly, so it can be compared with == against
// the elements read back.
struct ExactCase {
    const char* op;
    std::vector<std::int32_t> x, y;
    Shape xShape, yShape;
    std::vector<double> expected;
};

// Each case holds a value float cannot hold (above 2^24) or a sign rule of integer division.
TEST(ElementwiseKernels, IntegerArithmeticIsExact) {
    // Division by sign is where the operations part: for -7 and 2, real_div expects -3 and
    // floor_div -4, while mod of -7 by 3 is -7 - 3 · (-3) = 2. The mul pair 46341 · 46340 =
    // 2147441940 lies just under the int32 limit, and (-2)^31 is exactly its minimum.
    const std::vector<ExactCase> cases{
        {"add", {16777216, -2147483647}, {1, -1}, {2}, {2}, {16777217, kInt32Min}},
        {"sub", {kInt32Max, 16777217}, {2147483646, 16777218}, {2}, {2}, {1, -1}},
        {"mul", {46341, 4097}, {46340, 4097}, {2}, {2}, {2147441940, 16785409}},
        // Rounded toward zero, an integer result, as real_div on integers is defined.
        {"real_div", {7, -7, 7, 2147483645}, {2, 2, -2, 1}, {4}, {4}, {3, -3, -3, 2147483645}},
        {"floor_div", {7, -7, 7, -7, 16777217}, {2, 2, -2, -2, 1}, {5}, {5}, {3, -4, -4, 3, 16777217}},
        {"mod", {7, -7, 7, -7, 16777217}, {3, 3, -3, -3, 16777216}, {5}, {5}, {1, 2, -2, -1, 1}},
        {"pow", {3, -2, 5, 0, -1, 16777217}, {19, 31, 0, 0, kInt32Max, 1}, {6}, {6},
         {1162261467, kInt32Min, 1, 1, -1, 16777217}},
        {"maximum", {16777217, -3}, {16777216, -2}, {2}, {2}, {16777217, -2}},
        {"minimum", {16777217, -3}, {16777216, -2}, {2}, {2}, {16777216, -3}},
        // [2, 2] with [2]: y along each row.
        {"add", {16777216, 0, 16777216, 5}, {1, -1}, {2, 2}, {2}, {16777217, -1, 16777217, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + shapeText(c.xShape));
        // The result takes x's shape, so a case may broadcast y onto x but not the other way
        // round.
        const auto describe = binary(c.op, DType::int32, c.xShape, DType::int32, c.yShape, DType::int32, c.xShape);
        for (const auto& z : outputsInBothDialects(describe, {{"x", intTensor(c.xShape, c.x)}, {"y", intTensor(c.yShape, c.y)}})) {
            // The type is checked on its own because the elements are compared as doubles, where
            // an int32 and a float32 result of equal value look the same.
            EXPECT_EQ(z.dtype(), DType::int32);
            EXPECT_EQ(elements(z), c.expected);
        }
    }
}

TEST(ElementwiseKernels, ComparisonsAreExactAndFalseForNotANumber) {
    // Floating: (1, 2), (2, 0), (3, 2), (NaN, 2), (-0, 0), (5, 2), y [3] broadcast onto x [2, 3].
    const Tensor xf = floatTensor({2, 3}, {1, 2, 3, kElementwiseNaN, -0.0, 5}), yf = floatTensor({3}, {2, 0, 2});
    // Integer: 16777217 and 16777216 are one float apart from being equal.
    const Tensor xi = intTensor({3}, {16777217, -5, 7}), yi = intTensor({3}, {16777216, -5, 8});
    // Expected results per operation, 1 for true: `floating` has six places for the [2, 3] pairs,
    // `integer` three.
    struct Case {
        const char* op;
        std::vector<double> floating, integer;
    };
    // In the fourth floating place, where x is NaN, only not_equal expects 1. In the fifth, -0 and
    // 0 count as equal, so equal, less_equal and greater_equal expect 1. The first integer place
    // would turn equal if the operands were narrowed to float, where 16777217 becomes 16777216.
    const std::vector<Case> cases{
        {"equal", {0, 0, 0, 0, 1, 0}, {0, 1, 0}},       {"not_equal", {1, 1, 1, 1, 0, 1}, {1, 0, 1}},
        {"less", {1, 0, 0, 0, 0, 0}, {0, 0, 1}},        {"less_equal", {1, 0, 0, 0, 1, 0}, {0, 1, 1}},
        {"greater", {0, 1, 1, 0, 0, 1}, {1, 0, 0}},     {"greater_equal", {0, 1, 1, 0, 1, 1}, {1, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        for (const auto& z : outputsInBothDialects(binary(c.op, DType::float32, {2, 3}, DType::float32, {3}, DType::boolean, {2, 3}),
                                                   {{"x", xf}, {"y", yf}})) {
            EXPECT_EQ(z.dtype(), DType::boolean);
            EXPECT_EQ(elements(z), c.floating);
        }
        // The same operations on int32 operands of equal shape, so no broadcasting is involved
        // here.
        for (const auto& z : outputsInBothDialects(binary(c.op, DType::int32, {3}, DType::int32, {3}, DType::boolean, {3}),
                                                   {{"x", xi}, {"y", yi}}))
            EXPECT_EQ(elements(z), c.integer);
    }
}

TEST(ElementwiseKernels, LogicalOperationsBroadcast) {
    // x [2, 2] = (F, F), (T, T) with y [2] = (F, T): every pair once.
    const Tensor x = intTensor({2, 2}, {0, 0, 1, 1}, DType::boolean), y = intTensor({2}, {0, 1}, DType::boolean);
    // Read each row as the pairs (F, F), (F, T), (T, F), (T, T), in that order.
    const std::vector<std::pair<const char*, std::vector<double>>> cases{
        {"logical_and", {0, 0, 0, 1}}, {"logical_or", {0, 1, 1, 1}}, {"logical_xor", {0, 1, 1, 0}}};
    for (const auto& [op, expected] : cases) {
        SCOPED_TRACE(op);
        const auto describe = binary(op, DType::boolean, {2, 2}, DType::boolean, {2}, DType::boolean, {2, 2});
        for (const auto& z : outputsInBothDialects(describe, {{"x", x}, {"y", y}})) EXPECT_EQ(elements(z), expected);
    }
    // Written out by hand because `binary` always adds a y, and logical_not has a single operand.
    const Description negation = [](mlbundle::BundleBuilder& b) {
        b.output(b.op("logical_not", {{"x", b.input("x", mlbundle::DataType::boolean, {2, 2})}},
                      {"z", mlbundle::DataType::boolean, {2, 2}}));
    };
    for (const auto& z : outputsInBothDialects(negation, {{"x", x}})) EXPECT_EQ(elements(z), (std::vector<double>{1, 1, 0, 0}));
}

// Two groups: faults that depend on the values, then shapes that cannot be broadcast. Both check
// that the message begins its location with the operation and its output name.
TEST(ElementwiseKernels, FaultsNameTheOperationAndTheValue) {
    struct Case {
        const char* op;
        std::vector<std::int32_t> x, y;
        const char* fault;
    };
    // The overflow cases sit at the edge of int32: 65536 · 32768 is 2^31, one above the maximum,
    // and 46341² = 2147488281 is the first square past it. Dividing the minimum by -1 overflows as
    // well, as its negation does not fit.
    const std::vector<Case> cases{
        {"add", {kInt32Max}, {1}, "the result 2147483648 does not fit int32."},
        {"sub", {kInt32Min}, {1}, "the result -2147483649 does not fit int32."},
        {"mul", {65536}, {32768}, "the result 2147483648 does not fit int32."},
        {"real_div", {kInt32Min}, {-1}, "the result 2147483648 does not fit int32."},
        {"real_div", {1}, {0}, "divides an integer by zero."},
        {"floor_div", {-1}, {0}, "divides an integer by zero."},
        {"mod", {5}, {0}, "divides an integer by zero."},
        {"pow", {2}, {-1}, "cannot raise an integer to a negative power (2 to the power -1)."},
        {"pow", {2}, {31}, "2 to the power 31 does not fit int32."},
        {"pow", {46341}, {2}, "46341 to the power 2 does not fit int32."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.fault);
        const auto describe = binary(c.op, DType::int32, {1}, DType::int32, {1}, DType::int32, {1});
        // Each dialect is run on its own, so that a fault raised in only one of them shows which.
        for (const auto& opset : bothOpsets()) {
            const auto failure = failureIn(opset, describe, {{"x", intTensor({1}, c.x)}, {"y", intTensor({1}, c.y)}});
            // Has to end the test when no fault came, because the next lines dereference
            // `failure`.
            ASSERT_TRUE(failure) << opset;
            // The match stops before the line number, so a change in how the program text is laid
            // out does not break the test.
            EXPECT_THAT(*failure, HasSubstr(std::string(c.op) + " (z, model.mil line "));
            EXPECT_THAT(*failure, HasSubstr(c.fault));
        }
    }
    // The result type is kept apart from the operands' because a comparison of floats returns
    // booleans.
    struct Mismatch {
        const char* op;
        DType operands, result;
    };
    // One entry for floating arithmetic, integer arithmetic, comparison and logic each, so that
    // every family is seen to refuse the shapes.
    const std::vector<Mismatch> mismatches{
        {"add", DType::float32, DType::float32}, {"add", DType::int32, DType::int32},
        {"less", DType::float32, DType::boolean}, {"logical_or", DType::boolean, DType::boolean}};
    for (const auto& m : mismatches) {
        SCOPED_TRACE(std::string(m.op) + " " + dtypeName(m.operands));
        // Broadcasting aligns the last axes: 3 against 2, neither of them 1, cannot match, even
        // though y's 2 equals x's first axis.
        const auto describe = binary(m.op, m.operands, {2, 3}, m.operands, {2}, m.result, {2, 3});
        // Zeros are enough, since the expected fault depends on the shapes and not on the values.
        const std::map<std::string, Tensor> inputs{{"x", Tensor::zeros(m.operands, {2, 3})}, {"y", Tensor::zeros(m.operands, {2})}};
        for (const auto& opset : bothOpsets()) {
            const auto failure = failureIn(opset, describe, inputs);
            ASSERT_TRUE(failure) << opset;
            EXPECT_THAT(*failure, HasSubstr(std::string(m.op) + " (z, model.mil line "));
            EXPECT_THAT(*failure, HasSubstr("shapes [2, 3] and [2] do not broadcast."));
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
