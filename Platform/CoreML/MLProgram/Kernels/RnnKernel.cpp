// rnn: one layer, forward or reverse, h_t = activation(W_ih·x_t + W_hh·h_{t−1} + bias), the one
// bias serving both products.
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Kernels/RecurrentLayer.hpp"
#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"

namespace coreml::mlprogram {

// Input projections for the whole sequence are computed once up front, so the time loop only adds
// the recurrent product, which depends on the previous step.
std::vector<Tensor> rnnKernel(const OpInputs& op) {
    using namespace recurrent;
    const Sequence x = sequenceArgument(op);
    const auto direction = op.text("direction", "forward");
    if (direction != "forward" && direction != "reverse")
        op.fail("direction \"" + direction + "\" is neither forward nor reverse.");
    const std::size_t hidden = hiddenSizeOf(op, "weight_hh");
    const GateWeights weights = gateWeights(op, "weight_ih", "weight_hh", 1, x.features, hidden);
    const std::vector<float> bias = vectorArgument(op, "bias", hidden);
    const Activation activation = activationArgument(op, "activation", "tanh");
    const Tensor h0 = stateArgument(op, "initial_h", x.batch, hidden);
    LayerOutputs outputs(op, x, hidden, op.flag("output_sequence", false), 1);

    const std::vector<float> projected = projectedInputs(x, weights.input);
    std::vector<float> h = stateColumns(h0, x.batch, hidden, 0, hidden);
    std::vector<float> recurrent(limitedElementCount(Shape{dimension(x.batch), dimension(hidden)}, sizeof(float)));
    const bool backward = direction == "reverse";
    for (std::size_t s = 0; s < x.steps; ++s) {
        // s counts processing order and t picks the input: with 4 steps, reverse reads t = 3, 2,
        // 1, 0. Outputs are put at s, so the state computed from the last input goes to step 0.
        const std::size_t t = backward ? x.steps - 1 - s : s;
        // The product needs its own buffer because the loop below overwrites h in place, while
        // each new element depends on a whole row of the old h.
        multiplyMatrices(h.data(), false, weights.hidden.floats(), true, recurrent.data(), x.batch, hidden, hidden);
        // i runs over batch rows of hidden units, so i % hidden is the unit: with hidden 3, i = 4
        // is unit 1 of batch row 1.
        for (std::size_t i = 0; i < x.batch * hidden; ++i)
            h[i] = static_cast<float>(activation(double(projected[t * x.batch * hidden + i]) + recurrent[i] + bias[i % hidden]));
        outputs.putStep(s, h.data(), 0, hidden);
    }
    // With zero steps this is still the initial state.
    outputs.putFinal(0, h.data(), 0, hidden);
    return outputs.results();
}

}  // namespace coreml::mlprogram
