// Mathematical functions applied element by element: exponentials and logarithms, roots,
// trigonometric and hyperbolic functions, rounding, and threshold. exp, sqrt, rsqrt, inverse,
// erf, abs and square compute in float in the vector loops, sin and cos in double there, the
// others in double; each gives float. abs, sign, square, exp2 and threshold also take integers, exactly.
#include "Platform/CoreML/MLProgram/Kernels/ElementwiseMap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace coreml::mlprogram {
namespace {

// function(x + epsilon), the sum taken in float. The default epsilon is `fallback` held in x's
// type, as the compiler writes it: 1e-45 becomes 2^-149 for an fp32 x and 0 for an fp16 one.
float epsilonOf(const OpInputs& op, const Tensor& x, double fallback) {
    return static_cast<float>(op.real("epsilon", heldAs(x.dtype(), fallback)));
}

Kernel withEpsilon(double fallback, double (*function)(double)) {
    return [fallback, function](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        const float epsilon = epsilonOf(op, x, fallback);
        return mapFloats(op, x, [&](double value) { return function(double(static_cast<float>(value) + epsilon)); });
    };
}

// The vector loop's function of x, given the epsilon the same way.
Kernel withEpsilon(double fallback, FloatFunction function) {
    return [fallback, function](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        return mapFloats(op, x, function, {.epsilon = epsilonOf(op, x, fallback)});
    };
}

// Powers of two of integers are exact up to 2^30; 2^31 and above do not fit int32, and a
// negative power is no integer.
constexpr std::int64_t kLargestInt32PowerOfTwo = 30;

std::vector<Tensor> exp2(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    if (isFloating(x.dtype())) return mapFloats(op, x, [](double power) { return std::exp2(power); });
    return mapIntegers(op, x, [&op](std::int64_t power) {
        const auto text = [&] { return "2 to the power " + std::to_string(power); };
        if (power < 0) op.fail(text() + " is not an integer.");
        if (power > kLargestInt32PowerOfTwo) op.fail(text() + " does not fit int32.");
        return std::int64_t{1} << power;
    });
}

// max(x, alpha), alpha a scalar of x's kind: exact on integers; not-a-number (in x or alpha)
// passes through, as in numpy's maximum.
std::vector<Tensor> threshold(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    if (isFloating(x.dtype())) {
        const double alpha = op.real("alpha");
        return mapFloats(op, x, [alpha](double value) { return std::isnan(value) || value >= alpha ? value : alpha; });
    }
    const DType alphaType = op.tensor("alpha").dtype();
    if (isFloating(alphaType)) op.fail("alpha is " + dtypeName(alphaType) + "; an integer x needs an integer alpha.");
    const std::int64_t alpha = op.integer("alpha");
    return mapIntegers(op, x, [alpha](std::int64_t value) { return std::max(value, alpha); });
}

}  // namespace

void addUnaryKernels(KernelTable& table) {
    table["exp"] = unaryKernel(FloatFunction::exp);
    table["exp2"] = exp2;
    table["log"] = withEpsilon(1e-45, [](double x) { return std::log(x); });
    table["sqrt"] = unaryKernel(FloatFunction::sqrt);
    table["rsqrt"] = withEpsilon(1e-12, FloatFunction::rsqrt);
    table["inverse"] = withEpsilon(1e-4, FloatFunction::inverse);
    table["erf"] = unaryKernel(FloatFunction::erf);

    table["sin"] = unaryKernel(FloatFunction::sin);
    table["cos"] = unaryKernel(FloatFunction::cos);
    table["tan"] = unaryKernel([](double x) { return std::tan(x); });
    // Outside [-1, 1] (or (-1, 1) for atanh) these give not-a-number, as numpy's do.
    table["asin"] = unaryKernel([](double x) { return std::asin(x); });
    table["acos"] = unaryKernel([](double x) { return std::acos(x); });
    table["atan"] = unaryKernel([](double x) { return std::atan(x); });
    table["sinh"] = unaryKernel([](double x) { return std::sinh(x); });
    table["cosh"] = unaryKernel([](double x) { return std::cosh(x); });
    table["atanh"] = unaryKernel([](double x) { return std::atanh(x); });

    table["floor"] = unaryKernel([](double x) { return std::floor(x); });
    table["ceil"] = unaryKernel([](double x) { return std::ceil(x); });
    // Halves go to the even neighbour (0.5 to 0, 1.5 to 2), as numpy's round does.
    table["round"] = unaryKernel([](double x) { return std::nearbyint(x); });
    table["abs"] = unaryKernelWithIntegers(FloatFunction::abs, [](std::int64_t x) { return std::abs(x); });
    table["sign"] = unaryKernelWithIntegers([](auto x) { return x > 0 ? decltype(x)(1) : x < 0 ? decltype(x)(-1) : x; });
    table["square"] = unaryKernelWithIntegers(FloatFunction::square, [](std::int64_t x) { return x * x; });
    table["threshold"] = threshold;
}

}  // namespace coreml::mlprogram
