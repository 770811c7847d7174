// Activations and other functions applied element by element, and the softmax family.
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <algorithm>
#include <cmath>

namespace coreml::mlprogram {
namespace {

template <typename Function> Kernel unary(Function function) {
    return [function](const OpInputs& op) {
        const Tensor x = asFloats(op.tensor("x"));
        Tensor result = Tensor::zeros(op.outputType(0), x.shape());
        const float* in = x.floats();
        float* out = result.mutableFloats();
        parallelFor(x.count(), 1 << 16, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) out[i] = static_cast<float>(function(double(in[i])));
        });
        return std::vector<Tensor>{result};
    };
}

double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

std::vector<Tensor> gelu(const OpInputs& op) {
    const auto mode = op.text("mode", "EXACT");
    if (mode != "EXACT" && mode != "TANH_APPROXIMATION" && mode != "SIGMOID_APPROXIMATION")
        op.fail("unknown mode \"" + mode + "\".");
    auto kernel = unary([mode](double x) {
        if (mode == "TANH_APPROXIMATION")
            return 0.5 * x * (1.0 + std::tanh(std::sqrt(2.0 / M_PI) * (x + 0.044715 * x * x * x)));
        if (mode == "SIGMOID_APPROXIMATION") return x * sigmoid(1.702 * x);
        return 0.5 * x * (1.0 + std::erf(x / std::sqrt(2.0)));
    });
    return kernel(op);
}

// Softmax (or its logarithm) along one axis, computed stably from the maximum.
Kernel softmax(bool logarithm) {
    return [logarithm](const OpInputs& op) {
        const Tensor x = asFloats(op.tensor("x"));
        const auto axis = normalizedAxis(op, op.integer("axis", -1), x.rank());
        const AxisSplit split = splitAt(x.shape(), axis);
        Tensor result = Tensor::zeros(op.outputType(0), x.shape());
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
    table["relu"] = unary([](double x) { return x > 0 ? x : 0.0; });
    table["sigmoid"] = unary(sigmoid);
    table["tanh"] = unary([](double x) { return std::tanh(x); });
    table["silu"] = unary([](double x) { return x * sigmoid(x); });
    table["softplus"] = unary([](double x) { return std::log1p(std::exp(-std::fabs(x))) + std::fmax(x, 0.0); });
    table["gelu"] = gelu;
    table["exp"] = unary([](double x) { return std::exp(x); });
    table["log"] = unary([](double x) { return std::log(x); });
    table["sqrt"] = unary([](double x) { return std::sqrt(x); });
    table["rsqrt"] = unary([](double x) { return 1.0 / std::sqrt(x); });
    table["abs"] = unary([](double x) { return std::fabs(x); });
    table["softmax"] = softmax(false);
    table["log_softmax"] = softmax(true);
}

}  // namespace coreml::mlprogram
