// gru: one layer, forward or reverse, gates stacked reset (r), new (o), update (z). By default
// the reset gate scales the state before its product (W_ho·(r·h) + b_ho); with reset_after it
// scales the product (r·(W_ho·h + b_ho)). input_bias is added on the input side of every gate.
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Kernels/RecurrentLayer.hpp"
#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"

namespace coreml::mlprogram {
namespace {

using namespace recurrent;

// What runGru reads but never changes. It indexes both bias vectors up to 3H - 1 and calls both
// function pointers without a null check, so all of them must be filled in before the run.
struct GruRun {
    GateWeights weights;
    std::vector<float> bias, inputBias;  // [3H] each (r, o, z)
    bool backward = false;
    bool resetAfter = false;
    Activation gate = nullptr, activation = nullptr;
};

// Projects the inputs of every step onto the three gates up front, then walks the steps in order,
// carrying the state h from one to the next as a batch × hidden array.
void runGru(const Sequence& x, const GruRun& run, const Tensor& h0, std::size_t hidden, LayerOutputs& outputs) {
    enum Gate : std::size_t { reset = 0, fresh = 1, update = 2 };
    const std::size_t batch = x.batch, gates = 3 * hidden;
    const std::vector<float> projected = projectedInputs(x, run.weights.input);
    std::vector<float> h = stateColumns(h0, batch, hidden, 0, hidden);
    std::vector<float> resetGate(batch * hidden), resetState(batch * hidden);
    // One product buffer per gate: the update product is made before the new gate's but read after
    // it, so they cannot share one.
    std::vector<std::vector<float>> recurrent(
        3, std::vector<float>(limitedElementCount(Shape{dimension(batch), dimension(hidden)}, sizeof(float))));
    // state·W_hgᵀ for one gate g: its H rows of W_hh.
    auto hiddenProduct = [&](const std::vector<float>& state, Gate g) {
        multiplyMatrices(state.data(), false, run.weights.hidden.floats() + g * hidden * hidden, true,
                         recurrent[g].data(), batch, hidden, hidden);
    };
    const float* bias = run.bias.data();
    const float* inputBias = run.inputBias.data();
    for (std::size_t s = 0; s < x.steps; ++s) {
        // Of 5 steps, a reverse run reads input 4 first and input 0 last.
        const std::size_t t = run.backward ? x.steps - 1 - s : s;
        auto fromInput = [&](std::size_t b, Gate g, std::size_t j) {
            return double(projected[(t * batch + b) * gates + g * hidden + j]) + inputBias[g * hidden + j];
        };
        // Both gates read the previous step's state, so their products come before the last loop
        // overwrites h.
        hiddenProduct(h, reset);
        hiddenProduct(h, update);
        for (std::size_t i = 0; i < batch * hidden; ++i) {
            // The flat index splits into batch row and unit: with hidden 4, i = 6 is unit 2 of row
            // 1.
            const std::size_t b = i / hidden, j = i % hidden;
            const double r = run.gate(fromInput(b, reset, j) + recurrent[reset][i] + bias[reset * hidden + j]);
            resetGate[i] = static_cast<float>(r);
            resetState[i] = static_cast<float>(r * h[i]);
        }
        // Has to follow the loop above, which fills resetState for this step.
        hiddenProduct(run.resetAfter ? h : resetState, fresh);
        for (std::size_t i = 0; i < batch * hidden; ++i) {
            const std::size_t b = i / hidden, j = i % hidden;
            const double z = run.gate(fromInput(b, update, j) + recurrent[update][i] + bias[update * hidden + j]);
            // This bias is summed apart from the input side because with resetAfter the reset gate
            // scales it too, while inputBias stays unscaled.
            const double fromHidden = double(recurrent[fresh][i]) + bias[fresh * hidden + j];
            const double candidate =
                run.activation(fromInput(b, fresh, j) + (run.resetAfter ? resetGate[i] * fromHidden : fromHidden));
            // z is the share of the old state kept: z = 0.25, candidate 0.8 and h 0.4 give 0.6 +
            // 0.1 = 0.7. Overwriting in place works since each element reads only its own old
            // value here.
            h[i] = static_cast<float>((1 - z) * candidate + z * h[i]);
        }
        // Passes s, not t: in a reverse run step 0 is the state made from the last input.
        outputs.putStep(s, h.data(), 0, hidden);
    }
    outputs.putFinal(0, h.data(), 0, hidden);
}

}  // namespace

std::vector<Tensor> gruKernel(const OpInputs& op) {
    const Sequence x = sequenceArgument(op);
    const auto direction = op.text("direction", "forward");
    if (direction != "forward" && direction != "reverse")
        op.fail("direction \"" + direction + "\" is neither forward nor reverse.");
    const std::size_t hidden = hiddenSizeOf(op, "weight_hh");
    // Values are matched to GruRun's fields by position, so the two orders must change together.
    const GruRun run{gateWeights(op, "weight_ih", "weight_hh", 3, x.features, hidden),
                     vectorArgument(op, "bias", 3 * hidden),
                     vectorArgument(op, "input_bias", 3 * hidden),
                     direction == "reverse",
                     op.flag("reset_after", false),
                     activationArgument(op, "recurrent_activation", "sigmoid"),
                     activationArgument(op, "activation", "tanh")};
    const Tensor h0 = stateArgument(op, "initial_h", x.batch, hidden);
    LayerOutputs outputs(op, x, hidden, op.flag("output_sequence", false), 1);
    runGru(x, run, h0, hidden, outputs);
    return outputs.results();
}

}  // namespace coreml::mlprogram
