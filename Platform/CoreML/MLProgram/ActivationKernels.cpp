// Activations applied element by element, those with a parameter per channel, and the softmax
// family. Each computes in double and gives float.
#include "Platform/CoreML/MLProgram/ElementwiseMap.hpp"

#include <algorithm>
#include <cmath>

namespace coreml::mlprogram {
namespace {

// function(x, alpha) with the required scalar alpha.
Kernel withAlpha(double (*function)(double, double)) {
    // The returned kernel holds only the function pointer. Alpha is read from the operation at
    // each run, so one table entry serves operations with different alphas. A function passed in
    // as a lambda must capture nothing, or it does not convert to the pointer type.
    return [function](const OpInputs& op) {
        const double alpha = op.real("alpha");
        return mapFloats(op, op.tensor("x"), [&](double value) { return function(value, alpha); });
    };
}

// function(x, alpha, beta) with the required scalars alpha and beta.
Kernel withAlphaAndBeta(double (*function)(double, double, double)) {
    return [function](const OpInputs& op) {
        const double alpha = op.real("alpha"), beta = op.real("beta");
        return mapFloats(op, op.tensor("x"), [&](double value) { return function(value, alpha, beta); });
    };
}

// Both tails are defined: for x = -1000 the exponential overflows to infinity and the quotient is
// 0, and for x = 1000 it underflows to 0 and the quotient is 1.
double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// log(1 + e^x), without overflow for large x.
double softplus(double x) { return std::log1p(std::exp(-std::fabs(x))) + std::fmax(x, 0.0); }

std::vector<Tensor> gelu(const OpInputs& op) {
    // The mode is compared once per run, outside the element loop; leaving it out selects the
    // error-function form.
    const auto mode = op.text("mode", "EXACT");
    const Tensor& x = op.tensor("x");
    if (mode == "EXACT") return mapFloats(op, x, [](double v) { return 0.5 * v * (1.0 + std::erf(v / std::sqrt(2.0))); });
    if (mode == "TANH_APPROXIMATION")
        return mapFloats(op, x, [](double v) {
            return 0.5 * v * (1.0 + std::tanh(std::sqrt(2.0 / M_PI) * (v + 0.044715 * v * v * v)));
        });
    if (mode == "SIGMOID_APPROXIMATION") return mapFloats(op, x, [](double v) { return v * sigmoid(1.702 * v); });
    // Nothing is returned after this call, so op.fail must not come back to the caller.
    op.fail("unknown mode \"" + mode + "\".");
}

// The parameter `name` with one value per channel of x (its axis 1; x has rank 3 or more).
Tensor channelParameter(const OpInputs& op, const std::string& name, const Tensor& x) {
    const Tensor parameter = asFloats(op.tensor(name));
    // The rank is checked before shape()[1] is read below, since an x of rank 1 has no such axis.
    if (x.rank() < 3) op.fail("x has rank " + std::to_string(x.rank()) + "; it needs rank 3 or more.");
    // The lengths must be equal: a single value is not spread over several channels. The rank test
    // comes first so that shape()[0] is not read from a scalar.
    if (parameter.rank() != 1 || parameter.shape()[0] != x.shape()[1])
        op.fail(name + " of shape " + shapeText(parameter.shape()) + " does not match the " +
                std::to_string(x.shape()[1]) + " channels of x.");
    return parameter;
}

// function(x[i], c) for every element, c the channel (the index along axis 1) it lies in.
template <typename Function> std::vector<Tensor> mapChannels(const OpInputs& op, const Tensor& x, Function function) {
    const AxisSplit split = splitAt(x.shape(), 1);
    Tensor result = Tensor::zeros(floatingResultType(op), x.shape());
    const float* in = x.floats();
    float* out = result.mutableFloats();
    // A row here is a run of split.inner neighbouring elements that share one channel. An x of
    // shape [2, 3, 2] has 2 × 3 = 6 rows of 2 elements.
    const std::size_t rows = split.outer * split.extent;
    // The grain is counted in rows, not elements. The inner max avoids dividing by zero when a
    // trailing axis is empty; the outer one keeps the grain at 1 when a single row is longer than
    // kElementsPerTask.
    parallelFor(rows, std::max<std::size_t>(1, kElementsPerTask / std::max<std::size_t>(1, split.inner)),
                [&](std::size_t begin, std::size_t end) {
                    for (std::size_t row = begin; row < end; ++row) {
                        // Rows run through all channels before the next outer index. With 3
                        // channels, row 4 is channel 1 of the second outer block, and with 2
                        // elements per row it covers elements 8 and 9.
                        const std::size_t channel = row % split.extent;
                        for (std::size_t i = row * split.inner; i < (row + 1) * split.inner; ++i)
                            out[i] = static_cast<float>(function(double(in[i]), channel));
                    }
                });
    return {result};
}

// x where it is positive, else alpha[c] × x.
std::vector<Tensor> prelu(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const Tensor alpha = channelParameter(op, "alpha", x);
    const float* slopes = alpha.floats();
    // Not-a-number fails the comparison and goes through the product, so it stays not-a-number.
    return mapChannels(op, x, [slopes](double value, std::size_t c) { return value > 0 ? value : slopes[c] * value; });
}

// alpha[c] × log(1 + e^(beta[c] × x)).
std::vector<Tensor> softplusParametric(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    // Alpha is checked before beta, so if both are wrong the fault names alpha.
    const Tensor alpha = channelParameter(op, "alpha", x), beta = channelParameter(op, "beta", x);
    const float *scales = alpha.floats(), *slopes = beta.floats();
    // Going through softplus keeps large products finite: beta[c] × x = 1000 gives alpha[c] ×
    // 1000, where e^1000 would overflow.
    return mapChannels(op, x, [&](double value, std::size_t c) { return scales[c] * softplus(slopes[c] * value); });
}

// Softmax (or its logarithm) along one axis, computed stably from the maximum.
Kernel softmax(bool logarithm) {
    return [logarithm](const OpInputs& op) {
        const Tensor x = asFloats(op.tensor("x"));
        // The default is the last axis, and negative axes count from the end: for rank 2, -1
        // becomes 1.
        const auto axis = normalizedAxis(op, op.integer("axis", -1), x.rank());
        const AxisSplit split = splitAt(x.shape(), axis);
        Tensor result = Tensor::zeros(floatingResultType(op), x.shape());
        const float* in = x.floats();
        float* out = result.mutableFloats();
        for (std::size_t o = 0; o < split.outer; ++o)
            for (std::size_t i = 0; i < split.inner; ++i) {
                // The elements of one softmax group start at base and lie split.inner apart. For
                // shape [2, 3] and axis 0, i = 1 gives elements 1 and 4.
                const std::size_t base = o * split.extent * split.inner + i;
                double largest = -INFINITY;
                for (std::size_t k = 0; k < split.extent; ++k) largest = std::max(largest, double(in[base + k * split.inner]));
                double sum = 0;
                // With finite input every exponent is at most 0 and the largest element adds
                // exactly 1, so the sum cannot overflow or be zero. The group {1000, 1000} gives a
                // sum of 2 and results of 0.5.
                for (std::size_t k = 0; k < split.extent; ++k) sum += std::exp(in[base + k * split.inner] - largest);
                for (std::size_t k = 0; k < split.extent; ++k) {
                    const double shifted = in[base + k * split.inner] - largest;
                    // The logarithm is taken of the sum alone, not of the quotient. An element
                    // 1000 below the maximum gives about -1000, whereas its probability underflows
                    // to 0 and would give minus infinity.
                    out[base + k * split.inner] =
                        static_cast<float>(logarithm ? shifted - std::log(sum) : std::exp(shifted) / sum);
                }
            }
        // The type is spelled out because a lambda's return type cannot be deduced from a braced
        // list.
        return std::vector<Tensor>{result};
    };
}

}  // namespace

void addActivationKernels(KernelTable& table) {
    // Comparisons written so that not-a-number passes through, as numpy's maximum and minimum do.
    table["relu"] = unaryKernel([](double x) { return x < 0 ? 0.0 : x; });
    table["relu6"] = unaryKernel([](double x) { return x < 0 ? 0.0 : x > 6 ? 6.0 : x; });
    // expm1 keeps precision near zero, where e^x rounds to 1 and subtracting 1 would leave
    // nothing.
    table["elu"] = withAlpha([](double x, double alpha) { return x > 0 ? x : alpha * std::expm1(x); });
    table["leaky_relu"] = withAlpha([](double x, double alpha) { return x >= 0 ? x : alpha * x; });
    table["thresholded_relu"] = withAlpha([](double x, double alpha) { return x < alpha ? 0.0 : x; });
    // min(beta, x) for x >= 0, else min(beta, alpha × x).
    table["clamped_relu"] = withAlphaAndBeta([](double x, double alpha, double beta) {
        // The cap comes after the slope, so it also holds for negative x: alpha = -2, beta = 3 and
        // x = -2.5 give 5, then 3.
        const double slope = x >= 0 ? x : alpha * x;
        return slope > beta ? beta : slope;
    });
    table["linear_activation"] = withAlphaAndBeta([](double x, double alpha, double beta) { return alpha * x + beta; });
    table["scaled_tanh"] = withAlphaAndBeta([](double x, double alpha, double beta) { return alpha * std::tanh(beta * x); });
    table["sigmoid_hard"] = withAlphaAndBeta([](double x, double alpha, double beta) {
        // With alpha = 0.2 and beta = 0.5 the line reaches 0 at x = -2.5 and 1 at x = 2.5, and is
        // clamped outside that range.
        const double line = alpha * x + beta;
        return line < 0 ? 0.0 : line > 1 ? 1.0 : line;
    });
    table["prelu"] = prelu;
    table["sigmoid"] = unaryKernel(sigmoid);
    table["tanh"] = unaryKernel([](double x) { return std::tanh(x); });
    table["silu"] = unaryKernel([](double x) { return x * sigmoid(x); });
    table["softplus"] = unaryKernel(softplus);
    table["softplus_parametric"] = softplusParametric;
    table["softsign"] = unaryKernel([](double x) { return x / (1.0 + std::fabs(x)); });
    table["gelu"] = gelu;
    table["softmax"] = softmax(false);
    table["log_softmax"] = softmax(true);
}

}  // namespace coreml::mlprogram
