// lstm and gru, one layer each. Gates are stacked in the definitions' orders: lstm input,
// forget, output, cell; gru reset, new (output), update. A forward or reverse run lists its
// hidden states in the order it made them (a reverse run's first is the last input's); the
// backward half of a bidirectional lstm lines its states up with the inputs instead, next to the
// forward half's, so step t of its output holds both directions' states at input t.
#include "Platform/CoreML/MLProgram/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/MatrixProduct.hpp"
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace coreml::mlprogram {
namespace {

using Activation = double (*)(double);

std::int64_t dimension(std::size_t size) { return static_cast<std::int64_t>(size); }

// The activations the recurrent definitions list, their parameters at the defaults (scaled_tanh
// α = β = 1, hard_sigmoid α = 0.2, β = 0.5); names in any case, as the definitions read them.
Activation activationNamed(const OpInputs& op, const char* argument, const char* fallback) {
    const std::string name = op.text(argument, fallback);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower == "sigmoid") return [](double x) { return 1.0 / (1.0 + std::exp(-x)); };
    if (lower == "tanh" || lower == "scaled_tanh") return [](double x) { return std::tanh(x); };
    if (lower == "hard_sigmoid") return [](double x) { return std::fmin(std::fmax(0.2 * x + 0.5, 0.0), 1.0); };
    if (lower == "relu") return [](double x) { return x > 0 ? x : 0.0; };
    if (lower == "linear") return [](double x) { return x; };
    op.fail(std::string(argument) + " \"" + name +
            "\" is none of tanh, scaled_tanh, sigmoid, hard_sigmoid, relu and linear.");
}

// x as [steps, batch, features].
struct Sequence {
    Tensor x;
    std::size_t steps = 0, batch = 0, features = 0;
};

Sequence sequenceArgument(const OpInputs& op) {
    Sequence sequence{asFloats(op.tensor("x"))};
    if (sequence.x.rank() != 3) op.fail("x must be [steps, batch, features], not " + shapeText(sequence.x.shape()) + ".");
    sequence.steps = static_cast<std::size_t>(sequence.x.shape()[0]);
    sequence.batch = static_cast<std::size_t>(sequence.x.shape()[1]);
    sequence.features = static_cast<std::size_t>(sequence.x.shape()[2]);
    return sequence;
}

// The hidden size a [gates·H, H] recurrent weight has.
std::size_t hiddenSizeOf(const OpInputs& op, const Tensor& weightHidden, const std::string& name) {
    if (weightHidden.rank() != 2) op.fail(name + " must be of rank 2, not " + shapeText(weightHidden.shape()) + ".");
    return static_cast<std::size_t>(weightHidden.shape()[1]);
}

// One direction's weights, x·W_ihᵀ and h·W_hhᵀ giving every gate at once.
struct GateWeights {
    Tensor input, hidden;
};

GateWeights gateWeights(const OpInputs& op, const std::string& inputName, const std::string& hiddenName,
                        std::size_t gates, std::size_t features, std::size_t hidden) {
    GateWeights weights{asFloats(op.tensor(inputName)), asFloats(op.tensor(hiddenName))};
    const std::int64_t rows = dimension(gates * hidden);
    if (weights.input.shape() != Shape{rows, dimension(features)} || weights.hidden.shape() != Shape{rows, dimension(hidden)})
        op.fail(inputName + " " + shapeText(weights.input.shape()) + " and " + hiddenName + " " +
                shapeText(weights.hidden.shape()) + " must be [" + std::to_string(gates) + "·H, " +
                std::to_string(features) + "] and [" + std::to_string(gates) + "·H, H] for x of " +
                std::to_string(features) + " features and H = " + std::to_string(hidden) + ".");
    return weights;
}

// An optional vector of `count` values (biases, peepholes); zeros when absent.
std::vector<float> vectorArgument(const OpInputs& op, const std::string& name, std::size_t count) {
    std::vector<float> values(count, 0.0f);
    if (const Tensor* given = op.optionalTensor(name)) {
        const Tensor vector = asFloats(*given);
        if (vector.shape() != Shape{dimension(count)})
            op.fail(name + " must be [" + std::to_string(count) + "], not " + shapeText(vector.shape()) + ".");
        std::copy(vector.floats(), vector.floats() + count, values.begin());
    }
    return values;
}

// An initial state [batch, width].
Tensor stateArgument(const OpInputs& op, const std::string& name, std::size_t batch, std::size_t width) {
    Tensor state = asFloats(op.tensor(name));
    if (state.shape() != Shape{dimension(batch), dimension(width)})
        op.fail(name + " must be [" + std::to_string(batch) + ", " + std::to_string(width) + "], not " +
                shapeText(state.shape()) + ".");
    return state;
}

// x·W_ihᵀ for every step and batch row at once: [steps·batch, rows of W_ih].
std::vector<float> projectedInputs(const Sequence& sequence, const Tensor& weightInput) {
    const auto gateRows = static_cast<std::size_t>(weightInput.shape()[0]);
    std::vector<float> projected(limitedElementCount(
        Shape{dimension(sequence.steps), dimension(sequence.batch), dimension(gateRows)}, sizeof(float)));
    multiplyMatrices(sequence.x.floats(), false, weightInput.floats(), true, projected.data(),
                     sequence.steps * sequence.batch, sequence.features, gateRows);
    return projected;
}

// The columns [offset, offset + hidden) of a [batch, width] state.
std::vector<float> stateColumns(const Tensor& state, std::size_t batch, std::size_t width, std::size_t offset,
                                std::size_t hidden) {
    std::vector<float> columns(batch * hidden);
    for (std::size_t b = 0; b < batch; ++b)
        std::copy_n(state.floats() + b * width + offset, hidden, columns.begin() + b * hidden);
    return columns;
}

// The outputs of a layer: the hidden states of every step (or of the last one only), [steps or
// 1, batch, width], and the final states [batch, width]; each run fills its columns.
struct LayerOutputs {
    std::size_t batch = 0, width = 0;
    bool sequence = false;
    Tensor states;
    std::vector<Tensor> finals;

    LayerOutputs(const OpInputs& op, const Sequence& x, std::size_t columns, bool everyStep, std::size_t finalCount)
        : batch(x.batch), width(columns), sequence(everyStep) {
        states = Tensor::zeros(op.outputType(0), {dimension(sequence ? x.steps : 1), dimension(batch), dimension(width)});
        for (std::size_t k = 0; k < finalCount; ++k)
            finals.push_back(Tensor::zeros(op.outputType(1 + k), {dimension(batch), dimension(width)}));
    }
    // Writes a run's [batch, hidden] values at `offset` into `target` ([.., batch, width] at row 0).
    void put(float* target, const float* values, std::size_t offset, std::size_t hidden) const {
        for (std::size_t b = 0; b < batch; ++b) std::copy_n(values + b * hidden, hidden, target + b * width + offset);
    }
    void putStep(std::size_t position, const float* values, std::size_t offset, std::size_t hidden) {
        if (sequence) put(states.mutableFloats() + position * batch * width, values, offset, hidden);
    }
    void putFinal(std::size_t index, const float* values, std::size_t offset, std::size_t hidden) {
        if (index == 0 && !sequence) put(states.mutableFloats(), values, offset, hidden);
        put(finals.at(index).mutableFloats(), values, offset, hidden);
    }
    std::vector<Tensor> results() const {
        std::vector<Tensor> all{states};
        all.insert(all.end(), finals.begin(), finals.end());
        return all;
    }
};

// ---- lstm

struct LstmOptions {
    Activation gate = nullptr, cell = nullptr, output = nullptr;
    std::optional<double> clip;
};

struct LstmRun {
    GateWeights weights;
    std::vector<float> bias, peephole;  // [4H] (i, f, o, z) and [3H] (i, f, o)
    bool backward = false;
    bool alignedToInputs = false;  // where its step s goes in the sequence output
    std::size_t offset = 0;        // its first column in the outputs
    // Made before the runs start, so nothing in a run throws: x·W_ihᵀ, h·W_hhᵀ, h and c.
    std::vector<float> projected = {}, recurrent = {}, h = {}, c = {};
};

void prepareLstm(const Sequence& x, LstmRun& run, const Tensor& h0, const Tensor& c0, std::size_t hidden,
                 std::size_t width) {
    run.projected = projectedInputs(x, run.weights.input);
    run.recurrent.resize(limitedElementCount(Shape{dimension(x.batch), dimension(4 * hidden)}, sizeof(float)));
    run.h = stateColumns(h0, x.batch, width, run.offset, hidden);
    run.c = stateColumns(c0, x.batch, width, run.offset, hidden);
}

void runLstm(const Sequence& x, LstmRun& run, const LstmOptions& options, std::size_t hidden, LayerOutputs& outputs) {
    const std::size_t batch = x.batch, gates = 4 * hidden;
    const std::vector<float>& projected = run.projected;
    std::vector<float>& h = run.h;
    std::vector<float>& c = run.c;
    std::vector<float>& recurrent = run.recurrent;
    const float* bias = run.bias.data();
    const float* peephole = run.peephole.data();
    for (std::size_t s = 0; s < x.steps; ++s) {
        const std::size_t t = run.backward ? x.steps - 1 - s : s;
        multiplyMatrices(h.data(), false, run.weights.hidden.floats(), true, recurrent.data(), batch, hidden, gates);
        for (std::size_t b = 0; b < batch; ++b) {
            const float* in = projected.data() + (t * batch + b) * gates;
            const float* rec = recurrent.data() + b * gates;
            for (std::size_t j = 0; j < hidden; ++j) {
                auto sum = [&](std::size_t g) {
                    return double(in[g * hidden + j]) + rec[g * hidden + j] + bias[g * hidden + j];
                };
                const double previous = c[b * hidden + j];
                const double input = options.gate(sum(0) + peephole[j] * previous);
                const double forget = options.gate(sum(1) + peephole[hidden + j] * previous);
                const double candidate = options.cell(sum(3));
                double cell = forget * previous + input * candidate;
                if (options.clip) cell = std::fmin(std::fmax(cell, -*options.clip), *options.clip);
                const double out = options.gate(sum(2) + peephole[2 * hidden + j] * cell);
                c[b * hidden + j] = static_cast<float>(cell);
                h[b * hidden + j] = static_cast<float>(out * options.output(cell));
            }
        }
        outputs.putStep(run.alignedToInputs ? t : s, h.data(), run.offset, hidden);
    }
    outputs.putFinal(0, h.data(), run.offset, hidden);
    outputs.putFinal(1, c.data(), run.offset, hidden);
}

std::vector<Tensor> lstm(const OpInputs& op) {
    const Sequence x = sequenceArgument(op);
    const auto direction = op.text("direction", "forward");
    if (direction != "forward" && direction != "reverse" && direction != "bidirectional")
        op.fail("direction \"" + direction + "\" is none of forward, reverse and bidirectional.");
    const bool bidirectional = direction == "bidirectional";
    const std::size_t hidden = hiddenSizeOf(op, op.tensor("weight_hh"), "weight_hh");
    const std::size_t width = (bidirectional ? 2 : 1) * hidden;

    std::vector<LstmRun> runs;
    runs.push_back({gateWeights(op, "weight_ih", "weight_hh", 4, x.features, hidden),
                    vectorArgument(op, "bias", 4 * hidden), vectorArgument(op, "peephole", 3 * hidden),
                    direction == "reverse", false, 0});
    // The backward weights belong to a bidirectional layer; any other leaves them unused.
    const char* backNames[] = {"weight_ih_back", "weight_hh_back", "bias_back", "peephole_back"};
    if (bidirectional) {
        for (const char* name : {"weight_ih_back", "weight_hh_back"})
            if (!op.has(name)) op.fail("a bidirectional lstm needs " + std::string(name) + ".");
        runs.push_back({gateWeights(op, "weight_ih_back", "weight_hh_back", 4, x.features, hidden),
                        vectorArgument(op, "bias_back", 4 * hidden), vectorArgument(op, "peephole_back", 3 * hidden),
                        true, true, hidden});
    } else {
        for (const char* name : backNames) op.optionalTensor(name);
    }

    LstmOptions options;
    options.gate = activationNamed(op, "recurrent_activation", "sigmoid");
    options.cell = activationNamed(op, "cell_activation", "tanh");
    options.output = activationNamed(op, "activation", "tanh");
    if (op.has("clip")) {
        options.clip = op.real("clip");
        if (!(*options.clip >= 0)) op.fail("clip is " + numberText(*options.clip) + ", not a bound of zero or more.");
    }
    const Tensor h0 = stateArgument(op, "initial_h", x.batch, width);
    const Tensor c0 = stateArgument(op, "initial_c", x.batch, width);
    LayerOutputs outputs(op, x, width, op.flag("output_sequence", false), 2);
    for (auto& run : runs) prepareLstm(x, run, h0, c0, hidden, width);
    // The directions write apart (their own columns), so they run side by side.
    parallelFor(runs.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) runLstm(x, runs[k], options, hidden, outputs);
    });
    return outputs.results();
}

// ---- gru

struct GruRun {
    GateWeights weights;
    std::vector<float> bias, inputBias;  // [3H] each (r, o, z)
    bool backward = false;
    bool resetAfter = false;  // r·(W_ho·h + b_ho) rather than W_ho·(r·h) + b_ho
    Activation gate = nullptr, activation = nullptr;
};

void runGru(const Sequence& x, const GruRun& run, const Tensor& h0, std::size_t hidden, LayerOutputs& outputs) {
    enum Gate : std::size_t { reset = 0, fresh = 1, update = 2 };
    const std::size_t batch = x.batch, gates = 3 * hidden;
    const std::vector<float> projected = projectedInputs(x, run.weights.input);
    std::vector<float> h = stateColumns(h0, batch, hidden, 0, hidden);
    std::vector<float> resetGate(batch * hidden), resetState(batch * hidden);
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
        const std::size_t t = run.backward ? x.steps - 1 - s : s;
        auto fromInput = [&](std::size_t b, Gate g, std::size_t j) {
            return double(projected[(t * batch + b) * gates + g * hidden + j]) + inputBias[g * hidden + j];
        };
        hiddenProduct(h, reset);
        hiddenProduct(h, update);
        for (std::size_t i = 0; i < batch * hidden; ++i) {
            const std::size_t b = i / hidden, j = i % hidden;
            const double r = run.gate(fromInput(b, reset, j) + recurrent[reset][i] + bias[reset * hidden + j]);
            resetGate[i] = static_cast<float>(r);
            resetState[i] = static_cast<float>(r * h[i]);
        }
        hiddenProduct(run.resetAfter ? h : resetState, fresh);
        for (std::size_t i = 0; i < batch * hidden; ++i) {
            const std::size_t b = i / hidden, j = i % hidden;
            const double z = run.gate(fromInput(b, update, j) + recurrent[update][i] + bias[update * hidden + j]);
            const double fromHidden = double(recurrent[fresh][i]) + bias[fresh * hidden + j];
            const double candidate =
                run.activation(fromInput(b, fresh, j) + (run.resetAfter ? resetGate[i] * fromHidden : fromHidden));
            h[i] = static_cast<float>((1 - z) * candidate + z * h[i]);
        }
        outputs.putStep(s, h.data(), 0, hidden);
    }
    outputs.putFinal(0, h.data(), 0, hidden);
}

std::vector<Tensor> gru(const OpInputs& op) {
    const Sequence x = sequenceArgument(op);
    const auto direction = op.text("direction", "forward");
    if (direction != "forward" && direction != "reverse")
        op.fail("direction \"" + direction + "\" is neither forward nor reverse.");
    const std::size_t hidden = hiddenSizeOf(op, op.tensor("weight_hh"), "weight_hh");
    GruRun run{gateWeights(op, "weight_ih", "weight_hh", 3, x.features, hidden),
               vectorArgument(op, "bias", 3 * hidden),
               vectorArgument(op, "input_bias", 3 * hidden),
               direction == "reverse",
               op.flag("reset_after", false),
               activationNamed(op, "recurrent_activation", "sigmoid"),
               activationNamed(op, "activation", "tanh")};
    const Tensor h0 = stateArgument(op, "initial_h", x.batch, hidden);
    LayerOutputs outputs(op, x, hidden, op.flag("output_sequence", false), 1);
    runGru(x, run, h0, hidden, outputs);
    return outputs.results();
}

}  // namespace

void addRecurrentKernels(KernelTable& table) {
    table["lstm"] = lstm;
    table["gru"] = gru;
}

}  // namespace coreml::mlprogram
