// Activations and other functions applied element by element, and the softmax family. Each
// computes in double and gives float; abs, sign and square also take integers, exactly.
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kElementsPerTask = 1 << 16;

template <typename Function> std::vector<Tensor> mapFloats(const OpInputs& op, const Tensor& input, Function function) {
    const Tensor x = asFloats(input);
    Tensor result = Tensor::zeros(floatingResultType(op), x.shape());
    const float* in = x.floats();
    float* out = result.mutableFloats();
    parallelFor(x.count(), kElementsPerTask, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) out[i] = static_cast<float>(function(double(in[i])));
    });
    return {result};
}

template <typename Function> Kernel unary(Function function) {
    return [function](const OpInputs& op) { return mapFloats(op, op.tensor("x"), function); };
}

// `function` is called with an int64 for integer x (the result must fit int32), else a double.
template <typename Function> Kernel unaryWithIntegers(Function function) {
    return [function](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        if (isFloating(x.dtype())) return mapFloats(op, x, function);
        Tensor result = Tensor::zeros(DType::int32, x.shape());
        const std::int32_t* in = x.ints();
        std::int32_t* out = result.mutableInts();
        for (std::size_t i = 0; i < x.count(); ++i) out[i] = int32Result(op, function(std::int64_t{in[i]}));
        return std::vector<Tensor>{result};
    };
}

// `value` as an element of `type` holds it.
double heldAs(DType type, double value) {
    return type == DType::float16 ? double(static_cast<_Float16>(value)) : double(static_cast<float>(value));
}

// function(x + epsilon), the sum taken in float. The default epsilon is `fallback` held in x's
// type, as the compiler writes it: 1e-45 becomes 2^-149 for an fp32 x and 0 for an fp16 one.
Kernel withEpsilon(double fallback, double (*function)(double)) {
    return [fallback, function](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        const auto epsilon = static_cast<float>(op.real("epsilon", heldAs(x.dtype(), fallback)));
        return mapFloats(op, x, [&](double value) { return function(double(static_cast<float>(value) + epsilon)); });
    };
}

// function(x, alpha) with the required scalar alpha.
Kernel withAlpha(double (*function)(double, double)) {
    return [function](const OpInputs& op) {
        const double alpha = op.real("alpha");
        return mapFloats(op, op.tensor("x"), [&](double value) { return function(value, alpha); });
    };
}

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

std::vector<Tensor> gelu(const OpInputs& op) {
    const auto mode = op.text("mode", "EXACT");
    const Tensor& x = op.tensor("x");
    if (mode == "EXACT") return mapFloats(op, x, [](double v) { return 0.5 * v * (1.0 + std::erf(v / std::sqrt(2.0))); });
    if (mode == "TANH_APPROXIMATION")
        return mapFloats(op, x, [](double v) {
            return 0.5 * v * (1.0 + std::tanh(std::sqrt(2.0 / M_PI) * (v + 0.044715 * v * v * v)));
        });
    if (mode == "SIGMOID_APPROXIMATION") return mapFloats(op, x, [](double v) { return v * sigmoid(1.702 * v); });
    op.fail("unknown mode \"" + mode + "\".");
}

// x where it is positive, else alpha[c] × x, c the index along axis 1 (the channels).
std::vector<Tensor> prelu(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const Tensor alpha = asFloats(op.tensor("alpha"));
    if (x.rank() < 3) op.fail("x has rank " + std::to_string(x.rank()) + "; it needs rank 3 or more.");
    if (alpha.rank() != 1 || alpha.shape()[0] != x.shape()[1])
        op.fail("alpha of shape " + shapeText(alpha.shape()) + " does not match the " + std::to_string(x.shape()[1]) +
                " channels of x.");
    const AxisSplit split = splitAt(x.shape(), 1);
    Tensor result = Tensor::zeros(floatingResultType(op), x.shape());
    const float *in = x.floats(), *slopes = alpha.floats();
    float* out = result.mutableFloats();
    const std::size_t rows = split.outer * split.extent;
    parallelFor(rows, std::max<std::size_t>(1, kElementsPerTask / std::max<std::size_t>(1, split.inner)),
                [&](std::size_t begin, std::size_t end) {
                    for (std::size_t row = begin; row < end; ++row) {
                        const double slope = slopes[row % split.extent];
                        for (std::size_t i = row * split.inner; i < (row + 1) * split.inner; ++i)
                            out[i] = in[i] > 0 ? in[i] : static_cast<float>(slope * in[i]);
                    }
                });
    return {result};
}

// Softmax (or its logarithm) along one axis, computed stably from the maximum.
Kernel softmax(bool logarithm) {
    return [logarithm](const OpInputs& op) {
        const Tensor x = asFloats(op.tensor("x"));
        const auto axis = normalizedAxis(op, op.integer("axis", -1), x.rank());
        const AxisSplit split = splitAt(x.shape(), axis);
        Tensor result = Tensor::zeros(floatingResultType(op), x.shape());
        const float* in = x.floats();
        float* out = result.mutableFloats();
        for (std::size_t o = 0; o < split.outer; ++o)
            for (std::size_t i = 0; i < split.inner; ++i) {
                const std::size_t base = o * split.extent * split.inner + i;
                double largest = -INFINITY;
                for (std::size_t k = 0; k < split.extent; ++k) largest = std::max(largest, double(in[base + k * split.inner]));
                double sum = 0;
                for (std::size_t k = 0; k < split.extent; ++k) sum += std::exp(in[base + k * split.inner] - largest);
                for (std::size_t k = 0; k < split.extent; ++k) {
                    const double shifted = in[base + k * split.inner] - largest;
                    out[base + k * split.inner] =
                        static_cast<float>(logarithm ? shifted - std::log(sum) : std::exp(shifted) / sum);
                }
            }
        return std::vector<Tensor>{result};
    };
}

}  // namespace

void addActivationKernels(KernelTable& table) {
    // Comparisons written so that not-a-number passes through, as numpy's maximum and minimum do.
    table["relu"] = unary([](double x) { return x < 0 ? 0.0 : x; });
    table["relu6"] = unary([](double x) { return x < 0 ? 0.0 : x > 6 ? 6.0 : x; });
    table["elu"] = withAlpha([](double x, double alpha) { return x > 0 ? x : alpha * std::expm1(x); });
    table["leaky_relu"] = withAlpha([](double x, double alpha) { return x >= 0 ? x : alpha * x; });
    table["prelu"] = prelu;
    table["sigmoid"] = unary(sigmoid);
    table["tanh"] = unary([](double x) { return std::tanh(x); });
    table["silu"] = unary([](double x) { return x * sigmoid(x); });
    table["softplus"] = unary([](double x) { return std::log1p(std::exp(-std::fabs(x))) + std::fmax(x, 0.0); });
    table["gelu"] = gelu;
    table["softmax"] = softmax(false);
    table["log_softmax"] = softmax(true);

    table["exp"] = unary([](double x) { return std::exp(x); });
    table["log"] = withEpsilon(1e-45, [](double x) { return std::log(x); });
    table["sqrt"] = unary([](double x) { return std::sqrt(x); });
    table["rsqrt"] = withEpsilon(1e-12, [](double x) { return 1.0 / std::sqrt(x); });
    table["inverse"] = withEpsilon(1e-4, [](double x) { return 1.0 / x; });
    table["erf"] = unary([](double x) { return std::erf(x); });
    table["sin"] = unary([](double x) { return std::sin(x); });
    table["cos"] = unary([](double x) { return std::cos(x); });
    table["floor"] = unary([](double x) { return std::floor(x); });
    table["ceil"] = unary([](double x) { return std::ceil(x); });
    // Halves go to the even neighbour (0.5 to 0, 1.5 to 2), as numpy's round does.
    table["round"] = unary([](double x) { return std::nearbyint(x); });
    table["abs"] = unaryWithIntegers([](auto x) { return std::abs(x); });
    table["sign"] = unaryWithIntegers([](auto x) { return x > 0 ? decltype(x)(1) : x < 0 ? decltype(x)(-1) : x; });
    table["square"] = unaryWithIntegers([](auto x) { return x * x; });
}

}  // namespace coreml::mlprogram
