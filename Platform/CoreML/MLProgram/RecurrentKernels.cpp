// lstm: one layer, forward or reverse, gates stacked in the order input, forget, output, cell.
#include "Platform/CoreML/MLProgram/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/MatrixProduct.hpp"
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <cmath>

namespace coreml::mlprogram {
namespace {

using Activation = double (*)(double);

Activation activationNamed(const OpInputs& op, const char* argument, const char* fallback) {
    const auto name = op.text(argument, fallback);
    if (name == "sigmoid") return [](double x) { return 1.0 / (1.0 + std::exp(-x)); };
    if (name == "tanh") return [](double x) { return std::tanh(x); };
    if (name == "relu") return [](double x) { return x > 0 ? x : 0.0; };
    if (name == "linear") return [](double x) { return x; };
    op.fail("unknown activation \"" + name + "\".");
}

std::vector<Tensor> lstm(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const Tensor weightIn = asFloats(op.tensor("weight_ih")), weightHidden = asFloats(op.tensor("weight_hh"));
    const Tensor h0 = asFloats(op.tensor("initial_h")), c0 = asFloats(op.tensor("initial_c"));
    if (x.rank() != 3) op.fail("x must be [T, B, I], not " + shapeText(x.shape()) + ".");
    const auto steps = static_cast<std::size_t>(x.shape()[0]), batch = static_cast<std::size_t>(x.shape()[1]),
               inputs = static_cast<std::size_t>(x.shape()[2]);
    if (weightHidden.rank() != 2) op.fail("weight_hh must be [4H, H].");
    const auto hidden = static_cast<std::size_t>(weightHidden.shape()[1]);
    if (weightHidden.shape()[0] != static_cast<std::int64_t>(4 * hidden) ||
        weightIn.shape() != Shape{static_cast<std::int64_t>(4 * hidden), static_cast<std::int64_t>(inputs)})
        op.fail("weight_ih " + shapeText(weightIn.shape()) + " and weight_hh " + shapeText(weightHidden.shape()) +
                " do not suit x " + shapeText(x.shape()) + ".");
    if (h0.count() != batch * hidden || c0.count() != batch * hidden) op.fail("initial_h and initial_c must be [B, H].");
    const auto direction = op.text("direction", "forward");
    if (direction != "forward" && direction != "reverse") op.fail("direction \"" + direction + "\" is not supported.");
    const Tensor* biasArgument = op.optionalTensor("bias");
    const Tensor bias = biasArgument ? asFloats(*biasArgument) : Tensor::zeros(DType::float32, {static_cast<std::int64_t>(4 * hidden)});
    if (bias.count() != 4 * hidden) op.fail("bias must have 4H values.");
    const Activation gate = activationNamed(op, "recurrent_activation", "sigmoid");
    const Activation cellActivation = activationNamed(op, "cell_activation", "tanh");
    const Activation outputActivation = activationNamed(op, "activation", "tanh");
    const bool sequence = op.flag("output_sequence", false);
    const double clip = op.has("clip") ? op.real("clip") : 0.0;

    std::vector<float> h(h0.floats(), h0.floats() + batch * hidden), c(c0.floats(), c0.floats() + batch * hidden);
    const auto S = static_cast<std::int64_t>(steps), N = static_cast<std::int64_t>(batch),
               G = static_cast<std::int64_t>(4 * hidden);
    std::vector<float> projectedInput(limitedElementCount(Shape{S, N, G}, sizeof(float)));
    std::vector<float> projectedHidden(limitedElementCount(Shape{N, G}, sizeof(float)));
    multiplyMatrices(x.floats(), false, weightIn.floats(), true, projectedInput.data(), steps * batch, inputs, 4 * hidden);
    const auto H = static_cast<std::int64_t>(hidden), B = static_cast<std::int64_t>(batch);
    Tensor output = Tensor::zeros(op.outputType(0), {sequence ? static_cast<std::int64_t>(steps) : 1, B, H});
    for (std::size_t s = 0; s < steps; ++s) {
        const std::size_t t = direction == "forward" ? s : steps - 1 - s;
        multiplyMatrices(h.data(), false, weightHidden.floats(), true, projectedHidden.data(), batch, hidden, 4 * hidden);
        for (std::size_t b = 0; b < batch; ++b) {
            const float* in = projectedInput.data() + (t * batch + b) * 4 * hidden;
            const float* rec = projectedHidden.data() + b * 4 * hidden;
            for (std::size_t j = 0; j < hidden; ++j) {
                auto preactivation = [&](std::size_t g) {
                    double value = double(in[g * hidden + j]) + rec[g * hidden + j] + bias.floats()[g * hidden + j];
                    return clip > 0 ? std::fmin(std::fmax(value, -clip), clip) : value;
                };
                const double input = gate(preactivation(0)), forget = gate(preactivation(1)),
                             out = gate(preactivation(2)), candidate = cellActivation(preactivation(3));
                const double cell = forget * c[b * hidden + j] + input * candidate;
                c[b * hidden + j] = static_cast<float>(cell);
                h[b * hidden + j] = static_cast<float>(out * outputActivation(cell));
            }
        }
        if (sequence) std::copy(h.begin(), h.end(), output.mutableFloats() + t * batch * hidden);
    }
    if (!sequence) std::copy(h.begin(), h.end(), output.mutableFloats());
    Tensor finalHidden = Tensor::zeros(op.outputType(1), {B, H}), finalCell = Tensor::zeros(op.outputType(2), {B, H});
    std::copy(h.begin(), h.end(), finalHidden.mutableFloats());
    std::copy(c.begin(), c.end(), finalCell.mutableFloats());
    return {output, finalHidden, finalCell};
}

}  // namespace

void addRecurrentKernels(KernelTable& table) { table["lstm"] = lstm; }

}  // namespace coreml::mlprogram
