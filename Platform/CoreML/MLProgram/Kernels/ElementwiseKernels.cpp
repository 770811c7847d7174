// Binary elementwise operations with broadcasting: arithmetic, comparisons and logic. Floating
// operands compute in float in the vector loops for add, sub, mul, real_div, maximum and minimum
// (exactly what double would give, rounded to float), and pow by a scalar 2, the other operations
// in double on all cores, and give float. Integer operands compute exactly, in int64, and give int32: a result outside int32 or an
// integer division by zero fails the operation.
#include "Platform/CoreML/MLProgram/Kernels/BroadcastRows.hpp"
#include "Platform/CoreML/MLProgram/Kernels/ElementwiseMap.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace coreml::mlprogram {
namespace {

using Integer = std::int64_t;

bool holdsIntegers(const Tensor& tensor) { return !isFloating(tensor.dtype()); }

// `real` computes on floating operands, or the vector loops' `vectorized` where given; `exact`
// (given the operation, for its faults) on integers.
template <typename Real, typename Exact>
Kernel arithmetic(Real real, Exact exact, std::optional<FloatOperation> vectorized = std::nullopt) {
    return [real, exact, vectorized](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        const Tensor& y = op.tensor("y");
        const Shape shape = broadcastShapes(op, x.shape(), y.shape());
        if (holdsIntegers(x) && holdsIntegers(y)) {
            Tensor result = Tensor::zeros(DType::int32, shape);
            const std::int32_t *a = x.ints(), *b = y.ints();
            std::int32_t* out = result.mutableInts();
            forEachBroadcast(shape, x.shape(), y.shape(), [&](std::size_t o, std::size_t i, std::size_t j) {
                out[o] = int32Result(op, exact(op, Integer{a[i]}, Integer{b[j]}));
            });
            return std::vector<Tensor>{result};
        }
        const Tensor a = asFloats(x), b = asFloats(y);
        // An operand of the result's shape that nothing reads afterwards may take the result.
        const DType type = floatingResultType(op);
        Tensor result = a.shape() == shape   ? op.resultOver(a, type)
                        : b.shape() == shape ? op.resultOver(b, type)
                                             : Tensor::uninitialized(type, shape);
        if (vectorized) {
            // A half result is rounded row by row as it is made, in the same parallel region.
            combineBroadcastFloats(*vectorized, a, b, result);
            return std::vector<Tensor>{result};
        }
        const float *pa = a.floats(), *pb = b.floats();
        float* out = result.mutableFloats();
        forEachBroadcastRow(shape, a.shape(), b.shape(), [&](const BroadcastRow& row) {
            for (std::size_t k = 0; k < row.length; ++k)
                out[row.out + k] = static_cast<float>(
                    real(double(pa[row.aRepeated ? row.a : row.a + k]), double(pb[row.bRepeated ? row.b : row.b + k])));
        });
        return std::vector<Tensor>{result};
    };
}

// The same expression for both kinds of operand (add, sub, mul: exact in int64 for int32 values).
template <typename Both> Kernel arithmetic(Both both, FloatOperation vectorized) {
    return arithmetic(both, [both](const OpInputs&, Integer a, Integer b) { return both(a, b); }, vectorized);
}

// `compare` is called with two Integers when both operands hold integers, else with two doubles.
template <typename Comparison> Kernel comparison(Comparison compare) {
    return [compare](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        const Tensor& y = op.tensor("y");
        const Shape shape = broadcastShapes(op, x.shape(), y.shape());
        Tensor result = Tensor::uninitialized(DType::boolean, shape);
        std::int32_t* out = result.mutableInts();
        // Integers compare exactly, floats and an integer beside a float as doubles; operands of
        // one kind are read straight from their elements.
        const auto compareRows = [&](const auto& a, const auto& b) {
            forEachBroadcastRow(shape, x.shape(), y.shape(), [&](const BroadcastRow& row) {
                for (std::size_t k = 0; k < row.length; ++k) {
                    const std::size_t i = row.aRepeated ? row.a : row.a + k, j = row.bRepeated ? row.b : row.b + k;
                    out[row.out + k] = compare(a(i), b(j)) ? 1 : 0;
                }
            });
        };
        if (holdsIntegers(x) && holdsIntegers(y)) {
            const std::int32_t *a = x.ints(), *b = y.ints();
            compareRows([a](std::size_t i) { return Integer{a[i]}; }, [b](std::size_t j) { return Integer{b[j]}; });
        } else if (!holdsIntegers(x) && !holdsIntegers(y)) {
            const Tensor floatsOfX = asFloats(x), floatsOfY = asFloats(y);
            const float *a = floatsOfX.floats(), *b = floatsOfY.floats();
            compareRows([a](std::size_t i) { return double{a[i]}; }, [b](std::size_t j) { return double{b[j]}; });
        } else {
            compareRows([&x](std::size_t i) { return x.number(i); }, [&y](std::size_t j) { return y.number(j); });
        }
        return std::vector<Tensor>{result};
    };
}

// A value is true when it is not zero.
template <typename Logic> Kernel logical(Logic logic) {
    return [logic](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        const Tensor& y = op.tensor("y");
        const Shape shape = broadcastShapes(op, x.shape(), y.shape());
        Tensor result = Tensor::zeros(DType::boolean, shape);
        std::int32_t* out = result.mutableInts();
        forEachBroadcast(shape, x.shape(), y.shape(), [&](std::size_t o, std::size_t i, std::size_t j) {
            out[o] = logic(x.number(i) != 0, y.number(j) != 0) ? 1 : 0;
        });
        return std::vector<Tensor>{result};
    };
}

std::vector<Tensor> logicalNot(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    Tensor result = Tensor::zeros(DType::boolean, x.shape());
    std::int32_t* out = result.mutableInts();
    for (std::size_t i = 0; i < x.count(); ++i) out[i] = x.number(i) == 0 ? 1 : 0;
    return {result};
}

Integer divisor(const OpInputs& op, Integer b) {
    if (b == 0) op.fail("divides an integer by zero.");
    return b;
}

// Division rounded toward zero, as integer real_div is defined.
Integer truncatedQuotient(const OpInputs& op, Integer a, Integer b) { return a / divisor(op, b); }

Integer flooredQuotient(const OpInputs& op, Integer a, Integer b) {
    const Integer quotient = a / divisor(op, b);
    return a % b != 0 && (a < 0) != (b < 0) ? quotient - 1 : quotient;
}

// The remainder of floored division: it takes the divisor's sign.
Integer flooredRemainder(const OpInputs& op, Integer a, Integer b) {
    const Integer remainder = a % divisor(op, b);
    return remainder != 0 && (remainder < 0) != (b < 0) ? remainder + b : remainder;
}

double flooredRealRemainder(double a, double b) {
    const double remainder = std::fmod(a, b);
    if (remainder == 0) return std::copysign(0.0, b);
    return (remainder < 0) != (b < 0) ? remainder + b : remainder;
}

bool fitsInt32(Integer value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// Exact by squaring; every partial product is checked against int32, so none overflows int64.
Integer integerPower(const OpInputs& op, Integer base, Integer exponent) {
    const auto power = [&] { return std::to_string(base) + " to the power " + std::to_string(exponent); };
    if (exponent < 0) op.fail("cannot raise an integer to a negative power (" + power() + ").");
    Integer result = 1, factor = base;
    for (Integer rest = exponent; rest > 0; rest >>= 1) {
        if (rest & 1) result *= factor;
        if (rest > 1) factor *= factor;
        if (!fitsInt32(result) || (rest > 1 && !fitsInt32(factor))) op.fail(power() + " does not fit int32.");
    }
    return result;
}

// The most elements of a broadcast factor looked at for being all ones: a mask over a window's
// frames is a few thousand at most, and looking costs a pass over it alone.
constexpr std::size_t kLargestOnesLookedAt = std::size_t(1) << 16;

bool allOnes(const Tensor& tensor) {
    const float* values = tensor.floats();
    return std::all_of(values, values + tensor.count(), [](float value) { return value == 1.0f; });
}

// x · y where one factor is broadcast over the other and all ones (the mask over the frames of a
// window run at its own length, where every frame is valid): the other factor as it is, sharing
// its storage, with no pass over it; x · 1 is x for every float, signs, infinities and NaN
// included. Otherwise `multiply`.
Kernel skippingOnes(Kernel multiply) {
    return [multiply](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        const Tensor& y = op.tensor("y");
        const DType type = floatingResultType(op);
        for (const auto& [whole, factor] : {std::pair{&x, &y}, std::pair{&y, &x}}) {
            if (whole->dtype() != type || !isFloating(factor->dtype()) || factor->count() >= whole->count() ||
                factor->count() > kLargestOnesLookedAt || broadcastShapes(op, x.shape(), y.shape()) != whole->shape() ||
                !allOnes(*factor))
                continue;
            return std::vector<Tensor>{*whole};  // rounded to half precision already where it was
        }
        return multiply(op);
    };
}

// x to the power of a scalar 2 (a snake activation's sin², a variance's square) as x · x in
// float, in the vector loops: the square of a float is exact in double, so pow's double result
// rounds to that very float, infinities, NaN and the sign of zero included. To the power of a
// scalar 3 (a tanh GELU's cube) as x · x · x in double, elementwise on all cores instead of the
// library's pow: x · x is exact there, so the one rounding of its product by x gives the double
// nearest the cube, which is pow's own result rounded to float but where the cube lies within a
// double's rounding of a float boundary. Otherwise `power`.
Kernel smallPowers(Kernel power) {
    return [power](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        const Tensor& y = op.tensor("y");
        if (isFloating(x.dtype()) && isFloating(y.dtype()) && y.count() == 1 &&
            broadcastShapes(op, x.shape(), y.shape()) == x.shape()) {
            if (y.number(0) == 2) return mapFloats(op, x, FloatFunction::square);
            if (y.number(0) == 3) return mapFloats(op, x, [](double value) { return value * value * value; });
        }
        return power(op);
    };
}

}  // namespace

void addElementwiseKernels(KernelTable& table) {
    table["add"] = arithmetic([](auto a, auto b) { return a + b; }, FloatOperation::add);
    table["sub"] = arithmetic([](auto a, auto b) { return a - b; }, FloatOperation::sub);
    table["mul"] = skippingOnes(arithmetic([](auto a, auto b) { return a * b; }, FloatOperation::mul));
    table["real_div"] = arithmetic([](double a, double b) { return a / b; }, truncatedQuotient, FloatOperation::div);
    table["floor_div"] = arithmetic([](double a, double b) { return std::floor(a / b); }, flooredQuotient);
    table["mod"] = arithmetic(flooredRealRemainder, flooredRemainder);
    table["pow"] = smallPowers(arithmetic([](double a, double b) { return std::pow(a, b); }, integerPower));
    table["maximum"] = arithmetic(largest, [](const OpInputs&, Integer a, Integer b) { return std::max(a, b); },
                                  FloatOperation::maximum);
    table["minimum"] = arithmetic(smallest, [](const OpInputs&, Integer a, Integer b) { return std::min(a, b); },
                                  FloatOperation::minimum);
    table["equal"] = comparison([](auto a, auto b) { return a == b; });
    table["not_equal"] = comparison([](auto a, auto b) { return a != b; });
    table["less"] = comparison([](auto a, auto b) { return a < b; });
    table["less_equal"] = comparison([](auto a, auto b) { return a <= b; });
    table["greater"] = comparison([](auto a, auto b) { return a > b; });
    table["greater_equal"] = comparison([](auto a, auto b) { return a >= b; });
    table["logical_and"] = logical([](bool a, bool b) { return a && b; });
    table["logical_or"] = logical([](bool a, bool b) { return a || b; });
    table["logical_xor"] = logical([](bool a, bool b) { return a != b; });
    table["logical_not"] = logicalNot;
}

}  // namespace coreml::mlprogram
