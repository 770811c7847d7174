// lstm: one layer, forward, reverse or bidirectional, gates stacked input, forget, output, cell
// (z). Peepholes (input, forget, output) see the previous cell state for the input and forget
// gates and the new one for the output gate; `clip` bounds the cell state after each update.
// The directions run side by side, and each step's hidden units in bands on all cores.
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Kernels/RecurrentLayer.hpp"
#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <cmath>
#include <optional>

namespace coreml::mlprogram {
namespace {

using namespace recurrent;

struct LstmOptions {
    Activation gate = nullptr, cell = nullptr, output = nullptr;
    std::optional<double> clip;
};

// The hidden units a task of a step takes: its band of each gate's rows of the recurrent weight
// (64 rows of 4 gates by 256 units: 256 KB) stays in its core's cache from step to step, where the
// whole weight (a megabyte) streamed past one core every step.
constexpr std::size_t kBandUnits = 64;

std::size_t bandsOf(std::size_t hidden) { return (hidden + kBandUnits - 1) / kBandUnits; }

struct LstmRun {
    GateWeights weights;
    std::vector<float> bias, peephole;  // [4H] (i, f, o, z) and [3H] (i, f, o)
    bool backward = false;
    bool alignedToInputs = false;  // where its step s goes in the sequence output
    std::size_t offset = 0;        // its first column in the outputs
    // Made before the runs start, so nothing in a run throws: x·W_ihᵀ, each band's h·W_hhᵀ (its
    // four gates' rows, batch by batch), h before and after the step, and c.
    std::vector<float> projected = {}, recurrent = {}, h = {}, next = {}, c = {};
};

void prepare(const Sequence& x, LstmRun& run, const Tensor& h0, const Tensor& c0, std::size_t hidden,
             std::size_t width) {
    run.projected = projectedInputs(x, run.weights.input);
    run.recurrent.resize(
        limitedElementCount(Shape{dimension(bandsOf(hidden)), 4, dimension(x.batch), dimension(kBandUnits)}, sizeof(float)));
    run.h = stateColumns(h0, x.batch, width, run.offset, hidden);
    run.next = run.h;
    run.c = stateColumns(c0, x.batch, width, run.offset, hidden);
}

// Units [first, end) of step t: their gates' recurrent sums from the h before the step, then c
// and the new h of those units.
void stepUnits(const Sequence& x, LstmRun& run, const LstmOptions& options, std::size_t hidden, std::size_t t,
               std::size_t first, std::size_t end) {
    const std::size_t batch = x.batch, gates = 4 * hidden, units = end - first;
    float* rec = run.recurrent.data() + first / kBandUnits * 4 * batch * kBandUnits;
    for (std::size_t g = 0; g < 4; ++g)
        recurrentSums(run.h.data(), batch, hidden, run.weights.hidden.floats() + (g * hidden + first) * hidden, units,
                      rec + g * batch * units);
    const float* bias = run.bias.data();
    const float* peephole = run.peephole.data();
    for (std::size_t b = 0; b < batch; ++b) {
        const float* in = run.projected.data() + (t * batch + b) * gates;
        for (std::size_t j = first; j < end; ++j) {
            auto sum = [&](std::size_t g) {
                return double(in[g * hidden + j]) + rec[(g * batch + b) * units + (j - first)] + bias[g * hidden + j];
            };
            const double previous = run.c[b * hidden + j];
            const double input = options.gate(sum(0) + peephole[j] * previous);
            const double forget = options.gate(sum(1) + peephole[hidden + j] * previous);
            const double candidate = options.cell(sum(3));
            double cell = forget * previous + input * candidate;
            if (options.clip) cell = std::fmin(std::fmax(cell, -*options.clip), *options.clip);
            const double out = options.gate(sum(2) + peephole[2 * hidden + j] * cell);
            run.c[b * hidden + j] = static_cast<float>(cell);
            run.next[b * hidden + j] = static_cast<float>(out * options.output(cell));
        }
    }
}

// Step by step; a step's bands of units on all cores, each from the h before the step.
void runLstm(const Sequence& x, LstmRun& run, const LstmOptions& options, std::size_t hidden, LayerOutputs& outputs) {
    for (std::size_t s = 0; s < x.steps; ++s) {
        const std::size_t t = run.backward ? x.steps - 1 - s : s;
        parallelForLargeChunks(bandsOf(hidden), 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t band = begin; band < end; ++band)
                stepUnits(x, run, options, hidden, t, band * kBandUnits, std::min(hidden, (band + 1) * kBandUnits));
        });
        std::swap(run.h, run.next);
        outputs.putStep(run.alignedToInputs ? t : s, run.h.data(), run.offset, hidden);
    }
    outputs.putFinal(0, run.h.data(), run.offset, hidden);
    outputs.putFinal(1, run.c.data(), run.offset, hidden);
}

}  // namespace

std::vector<Tensor> lstmKernel(const OpInputs& op) {
    const Sequence x = sequenceArgument(op);
    const auto direction = op.text("direction", "forward");
    if (direction != "forward" && direction != "reverse" && direction != "bidirectional")
        op.fail("direction \"" + direction + "\" is none of forward, reverse and bidirectional.");
    const bool bidirectional = direction == "bidirectional";
    const std::size_t hidden = hiddenSizeOf(op, "weight_hh");
    const std::size_t width = (bidirectional ? 2 : 1) * hidden;

    std::vector<LstmRun> runs;
    runs.push_back({gateWeights(op, "weight_ih", "weight_hh", 4, x.features, hidden),
                    vectorArgument(op, "bias", 4 * hidden), vectorArgument(op, "peephole", 3 * hidden),
                    direction == "reverse", false, 0});
    if (bidirectional) {
        for (const char* name : {"weight_ih_back", "weight_hh_back"})
            if (!op.has(name)) op.fail("a bidirectional lstm needs " + std::string(name) + ".");
        runs.push_back({gateWeights(op, "weight_ih_back", "weight_hh_back", 4, x.features, hidden),
                        vectorArgument(op, "bias_back", 4 * hidden), vectorArgument(op, "peephole_back", 3 * hidden),
                        true, true, hidden});
    } else {
        // The backward weights belong to a bidirectional layer; any other leaves them unused.
        for (const char* name : {"weight_ih_back", "weight_hh_back", "bias_back", "peephole_back"}) op.optionalTensor(name);
    }

    LstmOptions options;
    options.gate = activationArgument(op, "recurrent_activation", "sigmoid");
    options.cell = activationArgument(op, "cell_activation", "tanh");
    options.output = activationArgument(op, "activation", "tanh");
    if (op.has("clip")) {
        options.clip = op.real("clip");
        if (!(*options.clip >= 0)) op.fail("clip is " + numberText(*options.clip) + ", not a bound of zero or more.");
    }
    const Tensor h0 = stateArgument(op, "initial_h", x.batch, width);
    const Tensor c0 = stateArgument(op, "initial_c", x.batch, width);
    LayerOutputs outputs(op, x, width, op.flag("output_sequence", false), 2);
    for (auto& run : runs) prepare(x, run, h0, c0, hidden, width);
    // The directions write apart (their own columns), so they run side by side.
    parallelForLargeChunks(runs.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) runLstm(x, runs[k], options, hidden, outputs);
    });
    return outputs.results();
}

}  // namespace coreml::mlprogram
