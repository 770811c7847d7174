// lstm, gru and rnn against float64 loops of their recurrences, each written from the op's
// definition: gate orders (lstm i, f, o, z; gru r, o, z), activations with their default parameters,
// peepholes on the previous cell (input, forget gates) and the new one (output gate), clipping of
// the cell state, directions, and where each step's state goes in the output: in the order made
// for forward and reverse layers, at its input's time for the backward half of a bidirectional
// lstm, whose final states sit after the forward half's.
#include "Platform/CoreML/MLProgram/testdata/KernelChecks.hpp"
#include "Platform/Foundation/ComputePool.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>

namespace coreml::mlprogram {
namespace {

using namespace testing;
using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;
using ::testing::HasSubstr;

// Shapes are written as braced lists of signed 64-bit extents while the cases count in
// std::size_t. The conversion has to be explicit, since a braced list refuses the narrowing of a
// non-constant value.
std::int64_t dim(std::size_t size) { return static_cast<std::int64_t>(size); }

// Names are matched exactly, in lower case. An unknown name records a non-fatal failure and yields
// 0, so the comparison goes on and the log shows the bad name beside the mismatches it causes.
double activation(const std::string& name, double x) {
    if (name == "sigmoid") return 1 / (1 + std::exp(-x));
    if (name == "tanh" || name == "scaled_tanh") return std::tanh(x);  // scaled_tanh: α = β = 1
    // One curve under two spellings, since rnn spells it differently from lstm and gru. With slope
    // 0.2 and offset 0.5, x = 1 gives 0.7, and the result is clamped to 0 from x = -2.5 down and
    // to 1 from x = 2.5 up.
    if (name == "hard_sigmoid" || name == "sigmoid_hard") return std::min(std::max(0.2 * x + 0.5, 0.0), 1.0);
    if (name == "relu") return std::max(x, 0.0);
    if (name == "linear") return x;
    ADD_FAILURE() << "no activation " << name;
    return 0;
}

// Σ_k w[row, k] · v[k] for a row-major matrix of `width` columns.
double dot(const std::vector<double>& w, std::size_t row, const double* v, std::size_t width) {
    double sum = 0;
    // Stacked gate matrices are read through `row` alone: gate g's unit j is row g·H + j. With H =
    // 2 and width 3, gate 1's unit 0 is row 2, so its weights start at element 6.
    for (std::size_t k = 0; k < width; ++k) sum += w[row * width + k] * v[k];
    return sum;
}

// Replaces the argument `name` (or adds it).
void setArgument(std::vector<Arg>& arguments, const std::string& name, const std::string& value) {
    for (auto& argument : arguments)
        if (argument.name == name) {
            // Replacing in place keeps the argument's position in the list and leaves one argument
            // of that name, which is how a fault case swaps a valid weight for a misshapen one.
            argument = Arg(name, value);
            return;
        }
    // Reached by faults on arguments that the plain case leaves out, such as direction, clip, bias
    // or initial_c.
    arguments.emplace_back(name, value);
}

// Removes whatever carries the name and does nothing if the name is absent, so a misspelt name
// would leave the description valid and the fault case would report "ran".
void dropArgument(std::vector<Arg>& arguments, const std::string& name) {
    std::erase_if(arguments, [&](const Arg& argument) { return argument.name == name; });
}

using Change = std::function<void(BundleBuilder&, std::vector<Arg>&)>;

// ---- lstm

struct LstmCase {
    const char* name;
    // The fault cases below are built on these defaults: 3 features and H = 2 are what make an
    // lstm's weight_ih [8, 3], its weight_hh [8, 2] and its bias [8] in the expected messages.
    // Changing a default means changing those texts too.
    std::size_t steps = 3, batch = 2, features = 3, hidden = 2;
    // An empty optional leaves the argument out of the op altogether, so the kernel's own default
    // is exercised, while the reference supplies the same default through value_or. Setting a
    // value, even the default one, tests the explicit argument instead.
    std::optional<std::string> direction = std::nullopt;
    std::optional<bool> sequence = std::nullopt;
    bool bias = false, peephole = false;
    std::optional<double> clip = std::nullopt;
    std::optional<std::string> gate = std::nullopt, cell = std::nullopt, output = std::nullopt;
    // One type serves the whole case: the samples, the constants, the input x, the declared
    // outputs and the tolerance.
    DType type = DType::float32;
};

struct LstmWeights {
    std::vector<double> input, hidden, bias, peephole;
};

// The initial states hold both directions side by side: a batch row is `width` values, the forward
// layer's H first and then the backward layer's H, if there is one.
struct LstmValues {
    std::vector<double> x, h0, c0;
    std::vector<LstmWeights> directions;  // forward, then backward
};

// An empty optional compares unequal to the string, so a case without a direction counts as
// one-directional.
bool bidirectional(const LstmCase& c) { return c.direction == "bidirectional"; }
std::size_t widthOf(const LstmCase& c) { return (bidirectional(c) ? 2 : 1) * c.hidden; }

// Both the described function and the reference loops read the values made here, so any difference
// between their results comes from the computation and not from the data.
LstmValues lstmValues(const LstmCase& c) {
    const std::size_t H = c.hidden, width = widthOf(c);
    LstmValues v{sampleValues(c.steps * c.batch * c.features, 1, c.type), sampleValues(c.batch * width, 2, c.type),
                 sampleValues(c.batch * width, 3, c.type, -2, 2), {}};
    // A reverse layer has a single set of weights, like a forward one; a second set exists just
    // for the bidirectional form. An absent bias or peephole becomes zeros, which lets the
    // reference add the terms without asking whether the argument is there.
    for (std::uint32_t d = 0; d < (bidirectional(c) ? 2u : 1u); ++d)
        v.directions.push_back({sampleValues(4 * H * c.features, 10 + d, c.type), sampleValues(4 * H * H, 20 + d, c.type),
                                c.bias ? sampleValues(4 * H, 30 + d, c.type) : std::vector<double>(4 * H),
                                c.peephole ? sampleValues(3 * H, 40 + d, c.type) : std::vector<double>(3 * H)});
    return v;
}

// `output` is [steps or 1, batch, width] and the states are [batch, width], all flattened in
// row-major order. The gru and rnn references leave `c` empty, having no cell state.
struct LayerResult {
    std::vector<double> output, h, c;
};

// Runs the directions and batch rows one after the other as independent recurrences, each from its
// own slice of the initial states. They share nothing but the result, where each writes its own H
// columns of its own batch row.
LayerResult referenceLstm(const LstmCase& c, const LstmValues& v) {
    const std::size_t S = c.steps, B = c.batch, I = c.features, H = c.hidden, W = widthOf(c);
    const bool sequence = c.sequence.value_or(false);
    const std::string gate = c.gate.value_or("sigmoid"), cellActivation = c.cell.value_or("tanh"),
                      outputActivation = c.output.value_or("tanh");
    LayerResult result{std::vector<double>((sequence ? S : 1) * B * W), std::vector<double>(B * W),
                       std::vector<double>(B * W)};
    for (std::size_t d = 0; d < v.directions.size(); ++d) {
        const LstmWeights& w = v.directions[d];
        // Reads the input from the end either for the second set of weights of a bidirectional
        // layer or for the one set of a reverse layer.
        const bool backward = d == 1 || c.direction == "reverse";
        for (std::size_t b = 0; b < B; ++b) {
            // The slice of this batch row and direction. For H = 2 and W = 4, row b = 1 of the
            // backward half starts at 1·4 + 1·2 = 6 and takes elements 6 and 7.
            std::vector<double> h(v.h0.begin() + b * W + d * H, v.h0.begin() + b * W + d * H + H);
            std::vector<double> cell(v.c0.begin() + b * W + d * H, v.c0.begin() + b * W + d * H + H);
            for (std::size_t s = 0; s < S; ++s) {
                // s counts the steps in the order computed and t is the time read from x: with S =
                // 4 a backward pass visits t = 3, 2, 1, 0.
                const std::size_t t = backward ? S - 1 - s : s;
                const double* x = v.x.data() + (t * B + b) * I;
                // The new state goes into separate vectors because `pre` multiplies by the whole
                // of h. Writing h[j] in place would let unit 1 see unit 0's new value within the
                // same step.
                std::vector<double> next(H), nextCell(H);
                for (std::size_t j = 0; j < H; ++j) {
                    // The sum a gate has before its peephole and activation: input product,
                    // recurrent product and bias, all at row g·H + j. For H = 2, gate 3's unit 1
                    // reads row 7 of the weights and element 7 of the bias.
                    auto pre = [&](std::size_t g) {
                        return dot(w.input, g * H + j, x, I) + dot(w.hidden, g * H + j, h.data(), H) + w.bias[g * H + j];
                    };
                    const double i = activation(gate, pre(0) + w.peephole[j] * cell[j]);
                    const double f = activation(gate, pre(1) + w.peephole[H + j] * cell[j]);
                    const double z = activation(cellActivation, pre(3));
                    double updated = f * cell[j] + i * z;
                    // The bound applies before anything else uses the new cell, so it reaches the
                    // output gate's peephole, the hidden state, the next step and the final c.
                    // With clip = 0.375 an update of 0.9 becomes 0.375 and one of -0.9 becomes
                    // -0.375.
                    if (c.clip) updated = std::max(-*c.clip, std::min(*c.clip, updated));
                    // Computed after the other gates because its peephole needs the finished cell;
                    // its weights are the third block of H, starting at 2·H.
                    const double o = activation(gate, pre(2) + w.peephole[2 * H + j] * updated);
                    nextCell[j] = updated;
                    next[j] = o * activation(outputActivation, updated);
                }
                h = next;
                cell = nextCell;
                // Where the step lands in a sequence. With S = 4, the first step of a backward
                // pass reads t = 3: a bidirectional layer stores it in row 3, beside the forward
                // state of the same time, but a reverse layer stores it in row 0.
                const std::size_t position = bidirectional(c) ? t : s;
                if (sequence)
                    for (std::size_t j = 0; j < H; ++j) result.output[(position * B + b) * W + d * H + j] = h[j];
            }
            // Here h and cell are the state after the last step computed, which for a backward
            // pass is the one that read t = 0. Without a sequence, y is the same values as h under
            // a leading dimension of 1.
            for (std::size_t j = 0; j < H; ++j) {
                if (!sequence) result.output[b * W + d * H + j] = h[j];
                result.h[b * W + d * H + j] = h[j];
                result.c[b * W + d * H + j] = cell[j];
            }
        }
    }
    return result;
}

// Builds the argument list of a valid lstm. x is the function's one input; states, weights and
// settings are constants of the model. Optional arguments are added just when the case sets them,
// so an omitted one is truly absent from the op.
std::vector<Arg> lstmArguments(BundleBuilder& b, const LstmCase& c, const LstmValues& v) {
    const std::size_t B = c.batch, H = c.hidden, W = widthOf(c);
    const DataType type = builderTypeOf(c.type);
    std::vector<Arg> arguments{{"x", b.input("x", type, {dim(c.steps), dim(B), dim(c.features)})},
                               {"initial_h", b.constant("h0", type, {dim(B), dim(W)}, v.h0)},
                               {"initial_c", b.constant("c0", type, {dim(B), dim(W)}, v.c0)}};
    for (std::size_t d = 0; d < v.directions.size(); ++d) {
        // The backward half's arguments carry the suffix, as do the names of their constants,
        // which keeps the two sets apart in one builder. A reverse layer has one set, at d = 0,
        // and so uses the plain names.
        const std::string suffix = d ? "_back" : "";
        const LstmWeights& w = v.directions[d];
        arguments.emplace_back("weight_ih" + suffix, b.constant("w_ih" + suffix, type, {dim(4 * H), dim(c.features)}, w.input));
        arguments.emplace_back("weight_hh" + suffix, b.constant("w_hh" + suffix, type, {dim(4 * H), dim(H)}, w.hidden));
        if (c.bias) arguments.emplace_back("bias" + suffix, b.constant("b" + suffix, type, {dim(4 * H)}, w.bias));
        if (c.peephole) arguments.emplace_back("peephole" + suffix, b.constant("p" + suffix, type, {dim(3 * H)}, w.peephole));
    }
    if (c.direction) arguments.emplace_back("direction", b.text("direction", *c.direction));
    if (c.sequence) arguments.emplace_back("output_sequence", b.flag("sequence", *c.sequence));
    if (c.clip) arguments.emplace_back("clip", b.real("clip", *c.clip, type));
    if (c.gate) arguments.emplace_back("recurrent_activation", b.text("gate", *c.gate));
    if (c.cell) arguments.emplace_back("cell_activation", b.text("cell", *c.cell));
    if (c.output) arguments.emplace_back("activation", b.text("output", *c.output));
    return arguments;
}

Description describeLstm(const LstmCase& c, const LstmValues& v, const Change& change = {}) {
    // The case and its values are captured by reference, so both must outlive the description; the
    // tests keep them as locals around its use. `change` is copied, since it may be the temporary
    // made for the default argument.
    return [&c, &v, change](BundleBuilder& b) {
        std::vector<Arg> arguments = lstmArguments(b, c, v);
        // Runs once the valid arguments are complete and before the op takes them, so a change can
        // replace, add or drop any of them. An empty std::function tests false and is skipped.
        if (change) change(b, arguments);
        const std::int64_t B = dim(c.batch), W = dim(widthOf(c));
        const DataType type = builderTypeOf(c.type);
        // The output shapes come from the case and not from the possibly changed arguments, so a
        // fault case differs from a valid one in its arguments alone. The first output's name, y,
        // is what the fault messages cite.
        const auto outputs = b.op("lstm", arguments,
                                  std::vector<mlbundle::Output>{{"y", type, {c.sequence.value_or(false) ? dim(c.steps) : 1, B, W}},
                                                                {"h", type, {B, W}},
                                                                {"c", type, {B, W}}});
        for (const auto& output : outputs) b.output(output);
    };
}

std::map<std::string, Tensor> lstmInputs(const LstmCase& c, const LstmValues& v) {
    return {{"x", floatTensor({dim(c.steps), dim(c.batch), dim(c.features)}, v.x, c.type)}};
}

// The reference works in float64, so the bound has to cover the rounding of the tested type. Near
// 1 a float16 rounds by up to about 0.0005, so 2e-3 leaves room for only a few such errors, while
// float32 is held far tighter.
double toleranceFor(DType type) { return type == DType::float16 ? 2e-3 : 1e-5; }

// Each case is computed once by the reference and run in each opset, then compared on the sequence
// or final output and on both final states. The cases vary one or two features at a time and then
// combine them.
TEST(RecurrentKernels, LstmFollowsItsRecurrence) {
    const std::vector<LstmCase> cases{
        {.name = "defaults: forward, final step only, no bias"},
        {.name = "forward sequence with bias", .direction = "forward", .sequence = true, .bias = true},
        {.name = "reverse sequence in the order made", .steps = 4, .direction = "reverse", .sequence = true, .bias = true},
        {.name = "reverse final step", .steps = 4, .direction = "reverse", .sequence = false},
        {.name = "bidirectional sequence", .steps = 4, .direction = "bidirectional", .sequence = true, .bias = true,
         .peephole = true},
        {.name = "bidirectional final steps", .steps = 4, .hidden = 3, .direction = "bidirectional", .bias = true},
        {.name = "peepholes and a clipped cell", .steps = 5, .sequence = true, .bias = true, .peephole = true, .clip = 0.375},
        {.name = "hard_sigmoid, scaled_tanh and relu", .sequence = true, .bias = true, .gate = "hard_sigmoid",
         .cell = "scaled_tanh", .output = "relu"},
        {.name = "tanh, sigmoid and linear, named in capitals", .sequence = true, .gate = "TANH", .cell = "Sigmoid",
         .output = "LINEAR"},
        {.name = "one step, one row", .steps = 1, .batch = 1, .features = 1, .hidden = 1, .bias = true, .peephole = true},
        {.name = "fp16 bidirectional", .direction = "bidirectional", .sequence = true, .bias = true, .peephole = true,
         .clip = 0.75, .type = DType::float16},
        // Two bands of 64 units and a part one, each a task of a step.
        {.name = "bidirectional, 130 units", .steps = 4, .features = 5, .hidden = 130, .direction = "bidirectional",
         .sequence = true, .bias = true, .peephole = true},
    };
    for (const auto& c : cases) {
        LstmCase lowered = c;  // the reference reads activation names in lower case
        // Only the reference's copy is lowered. The op is described from `c` itself, so the case
        // with "TANH", "Sigmoid" and "LINEAR" passes just if the kernel accepts names in any case.
        // Unset names are skipped, as there is no string to transform.
        for (auto* name : {&lowered.gate, &lowered.cell, &lowered.output})
            if (*name) std::transform((*name)->begin(), (*name)->end(), (*name)->begin(), ::tolower);
        const LstmValues values = lstmValues(c);
        const LayerResult expected = referenceLstm(lowered, values);
        const std::int64_t B = dim(c.batch), W = dim(widthOf(c));
        for (const auto& opset : bothOpsets()) {
            SCOPED_TRACE(std::string(c.name) + ", " + opset);
            const auto out = DescribedFunction(describeLstm(c, values), opset).run(lstmInputs(c, values));
            const double tolerance = toleranceFor(c.type);
            EXPECT_EQ(out.at("y").shape(), (Shape{c.sequence.value_or(false) ? dim(c.steps) : 1, B, W}));
            EXPECT_EQ(out.at("h").shape(), (Shape{B, W}));
            EXPECT_EQ(out.at("c").shape(), (Shape{B, W}));
            expectElementsNear(out.at("y"), expected.output, tolerance);
            expectElementsNear(out.at("h"), expected.h, tolerance);
            expectElementsNear(out.at("c"), expected.c, tolerance);
        }
    }
}

// A step's bands of units read the state before the step: the same bits on one core as on eight.
TEST(RecurrentKernels, LstmGivesTheSameBitsOnOneCoreAsOnEight) {
    const LstmCase c{.name = "bidirectional, 200 units", .steps = 6, .features = 7, .hidden = 200,
                     .direction = "bidirectional", .sequence = true, .bias = true};
    const LstmValues values = lstmValues(c);
    // Built once and run under both settings, so the concurrency of the pool is the one thing that
    // differs between the two results.
    const DescribedFunction function(describeLstm(c, values), "ios18");
    foundation::ComputePool& pool = foundation::ComputePool::shared();
    // The pool is shared by the whole process, so its setting is kept here and put back after the
    // loop; otherwise the tests that follow would run with eight.
    const std::size_t concurrency = pool.concurrency();
    std::vector<std::vector<double>> results;
    for (const std::size_t cores : {std::size_t{1}, std::size_t{8}}) {
        pool.setConcurrency(cores);
        const auto out = function.run(lstmInputs(c, values));
        // y holds the hidden state of all six steps in both directions, so a difference at any
        // step shows, not just one that lasts to the end. The comparison below is exact, with no
        // tolerance.
        results.push_back(elements(out.at("y")));
    }
    pool.setConcurrency(concurrency);
    EXPECT_EQ(results[0], results[1]);
}

// ---- gru

struct GruCase {
    const char* name;
    // The same default sizes as the lstm cases. With three gates they give weight_ih [6, 3],
    // weight_hh [6, 2] and a bias of [6], the shapes the gru fault messages are written for.
    std::size_t steps = 3, batch = 2, features = 3, hidden = 2;
    std::optional<std::string> direction = std::nullopt;
    std::optional<bool> sequence = std::nullopt;
    bool bias = false;
    std::optional<std::string> gate = std::nullopt, output = std::nullopt;
    std::optional<bool> resetAfter = std::nullopt;  // with input_bias: ios18 only
    bool inputBias = false;
    DType type = DType::float32;
};

// One set of weights is enough, as a gru runs in one direction. `bias` and `inputBias` are both
// 3·H long but act at different places: the first with the recurrent product, the second with the
// input product.
struct GruValues {
    std::vector<double> x, h0, input, hidden, bias, inputBias;
};

GruValues gruValues(const GruCase& c) {
    const std::size_t H = c.hidden;
    return {sampleValues(c.steps * c.batch * c.features, 1, c.type), sampleValues(c.batch * H, 2, c.type),
            sampleValues(3 * H * c.features, 3, c.type), sampleValues(3 * H * H, 4, c.type),
            c.bias ? sampleValues(3 * H, 5, c.type) : std::vector<double>(3 * H),
            c.inputBias ? sampleValues(3 * H, 6, c.type) : std::vector<double>(3 * H)};
}

// Each step takes two passes over the units. The first finishes the reset gate and the reset state
// of all units; the second needs them whole, because a candidate's recurrent product runs over
// every unit's reset state.
LayerResult referenceGru(const GruCase& c, const GruValues& v) {
    const std::size_t S = c.steps, B = c.batch, I = c.features, H = c.hidden;
    const bool sequence = c.sequence.value_or(false), resetAfter = c.resetAfter.value_or(false);
    const std::string gate = c.gate.value_or("sigmoid"), outputActivation = c.output.value_or("tanh");
    // The order in which the gates' blocks are stacked in weights and biases: block g covers rows
    // g·H to g·H + H - 1.
    enum { r = 0, o = 1, z = 2 };
    LayerResult result{std::vector<double>((sequence ? S : 1) * B * H), std::vector<double>(B * H), {}};
    for (std::size_t b = 0; b < B; ++b) {
        std::vector<double> h(v.h0.begin() + b * H, v.h0.begin() + (b + 1) * H);
        for (std::size_t s = 0; s < S; ++s) {
            const std::size_t t = c.direction == "reverse" ? S - 1 - s : s;
            const double* x = v.x.data() + (t * B + b) * I;
            // input_bias belongs to the input's share of the sum, so the reset gate never scales
            // it, even when the reset comes after the product.
            auto fromInput = [&](std::size_t g, std::size_t j) { return dot(v.input, g * H + j, x, I) + v.inputBias[g * H + j]; };
            std::vector<double> reset(H), resetState(H), next(H);
            for (std::size_t j = 0; j < H; ++j) {
                reset[j] = activation(gate, fromInput(r, j) + dot(v.hidden, r * H + j, h.data(), H) + v.bias[r * H + j]);
                resetState[j] = reset[j] * h[j];
            }
            for (std::size_t j = 0; j < H; ++j) {
                const double update =
                    activation(gate, fromInput(z, j) + dot(v.hidden, z * H + j, h.data(), H) + v.bias[z * H + j]);
                // The two forms differ in what the reset scales. With one unit, weight 2, h = 0.5,
                // bias 1 and reset 0.5, resetting after gives 0.5·(2·0.5 + 1) = 1, scaling the
                // bias too; resetting before gives 2·(0.5·0.5) + 1 = 1.5, with the bias whole.
                const double fromHidden = resetAfter ? reset[j] * (dot(v.hidden, o * H + j, h.data(), H) + v.bias[o * H + j])
                                                     : dot(v.hidden, o * H + j, resetState.data(), H) + v.bias[o * H + j];
                const double candidate = activation(outputActivation, fromInput(o, j) + fromHidden);
                // The update gate weighs the old state, not the candidate: an update of 0.75 with
                // candidate 0.4 and h = 0.8 gives 0.25·0.4 + 0.75·0.8 = 0.7. Swapping the two
                // weights would still give plausible values.
                next[j] = (1 - update) * candidate + update * h[j];
            }
            h = next;
            // Stored by s and not by t, so a reverse layer's first row is the state made from the
            // last input.
            if (sequence) std::copy(h.begin(), h.end(), result.output.begin() + (s * B + b) * H);
        }
        if (!sequence) std::copy(h.begin(), h.end(), result.output.begin() + b * H);
        std::copy(h.begin(), h.end(), result.h.begin() + b * H);
    }
    return result;
}

// The gru counterpart of lstmArguments, with three blocks of H rows per weight and no direction
// suffix. reset_after is passed whenever the case sets it, true or false.
std::vector<Arg> gruArguments(BundleBuilder& b, const GruCase& c, const GruValues& v) {
    const std::int64_t B = dim(c.batch), H = dim(c.hidden);
    const DataType type = builderTypeOf(c.type);
    std::vector<Arg> arguments{{"x", b.input("x", type, {dim(c.steps), B, dim(c.features)})},
                               {"initial_h", b.constant("h0", type, {B, H}, v.h0)},
                               {"weight_ih", b.constant("w_ih", type, {3 * H, dim(c.features)}, v.input)},
                               {"weight_hh", b.constant("w_hh", type, {3 * H, H}, v.hidden)}};
    if (c.bias) arguments.emplace_back("bias", b.constant("b", type, {3 * H}, v.bias));
    if (c.inputBias) arguments.emplace_back("input_bias", b.constant("ib", type, {3 * H}, v.inputBias));
    if (c.resetAfter) arguments.emplace_back("reset_after", b.flag("reset_after", *c.resetAfter));
    if (c.direction) arguments.emplace_back("direction", b.text("direction", *c.direction));
    if (c.sequence) arguments.emplace_back("output_sequence", b.flag("sequence", *c.sequence));
    if (c.gate) arguments.emplace_back("recurrent_activation", b.text("gate", *c.gate));
    if (c.output) arguments.emplace_back("activation", b.text("output", *c.output));
    return arguments;
}

Description describeGru(const GruCase& c, const GruValues& v, const Change& change = {}) {
    // Holds the case and values by reference, like describeLstm, so they must live until the
    // description has been used.
    return [&c, &v, change](BundleBuilder& b) {
        std::vector<Arg> arguments = gruArguments(b, c, v);
        if (change) change(b, arguments);
        const std::int64_t B = dim(c.batch), H = dim(c.hidden);
        const DataType type = builderTypeOf(c.type);
        const auto outputs = b.op("gru", arguments,
                                  std::vector<mlbundle::Output>{{"y", type, {c.sequence.value_or(false) ? dim(c.steps) : 1, B, H}},
                                                                {"h", type, {B, H}}});
        for (const auto& output : outputs) b.output(output);
    };
}

// reset_after and input_bias came with ios18; the rest runs in both dialects.
std::vector<std::string> opsetsFor(const GruCase& c) {
    // Asks whether resetAfter is set, not whether it is true: passing reset_after = false still
    // puts the argument in the op, which needs ios18.
    if (c.resetAfter || c.inputBias) return {"ios18"};
    return bothOpsets();
}

// Covers both directions, both places of the reset and several activation pairs. The reset cases
// come with a bias, without which scaling the bias or leaving it whole would give the same result.
TEST(RecurrentKernels, GruFollowsItsRecurrence) {
    const std::vector<GruCase> cases{
        {.name = "defaults: forward, final step only, sigmoid and tanh"},
        {.name = "forward sequence with bias", .direction = "forward", .sequence = true, .bias = true},
        {.name = "reverse sequence in the order made", .steps = 4, .direction = "reverse", .sequence = true, .bias = true},
        {.name = "tanh gates, sigmoid output", .sequence = true, .bias = true, .gate = "tanh", .output = "sigmoid"},
        {.name = "hard_sigmoid gates, linear output", .sequence = true, .bias = true, .gate = "hard_sigmoid",
         .output = "linear"},
        {.name = "relu output, scaled_tanh gates", .bias = true, .gate = "scaled_tanh", .output = "relu"},
        {.name = "reset before the product, with input_bias", .sequence = true, .bias = true, .resetAfter = false,
         .inputBias = true},
        {.name = "reset after the product", .steps = 4, .hidden = 3, .sequence = true, .bias = true, .resetAfter = true,
         .inputBias = true},
        {.name = "reset after, reverse, hidden bias only", .direction = "reverse", .sequence = true, .bias = true,
         .resetAfter = true},
        {.name = "fp16", .sequence = true, .bias = true, .type = DType::float16},
    };
    for (const auto& c : cases) {
        const GruValues values = gruValues(c);
        const LayerResult expected = referenceGru(c, values);
        const std::int64_t B = dim(c.batch), H = dim(c.hidden);
        for (const auto& opset : opsetsFor(c)) {
            SCOPED_TRACE(std::string(c.name) + ", " + opset);
            const auto out = DescribedFunction(describeGru(c, values), opset)
                                 .run({{"x", floatTensor({dim(c.steps), B, dim(c.features)}, values.x, c.type)}});
            const double tolerance = toleranceFor(c.type);
            EXPECT_EQ(out.at("y").shape(), (Shape{c.sequence.value_or(false) ? dim(c.steps) : 1, B, H}));
            EXPECT_EQ(out.at("h").shape(), (Shape{B, H}));
            expectElementsNear(out.at("y"), expected.output, tolerance);
            expectElementsNear(out.at("h"), expected.h, tolerance);
        }
    }
}

// ---- rnn

struct RnnCase {
    const char* name;
    // Sizes match the lstm and gru cases. With a single block of rows the weights are [2, 3] and
    // [2, 2] and the bias is [2].
    std::size_t steps = 3, batch = 2, features = 3, hidden = 2;
    std::optional<std::string> direction = std::nullopt;
    std::optional<bool> sequence = std::nullopt;
    bool bias = false;
    std::optional<std::string> activation = std::nullopt;
    DType type = DType::float32;
};

struct RnnValues {
    std::vector<double> x, h0, input, hidden, bias;
};

// As for the other layers, a bias the case leaves out becomes zeros for the reference while
// describeRnn omits the argument.
RnnValues rnnValues(const RnnCase& c) {
    const std::size_t H = c.hidden;
    return {sampleValues(c.steps * c.batch * c.features, 1, c.type, -2, 2), sampleValues(c.batch * H, 2, c.type),
            sampleValues(H * c.features, 3, c.type), sampleValues(H * H, 4, c.type),
            c.bias ? sampleValues(H, 5, c.type) : std::vector<double>(H)};
}

// The plainest of the three recurrences: the new state is the activation of input product,
// recurrent product and bias. There are no gates, so nothing of the old state passes through
// except by way of the recurrent product.
LayerResult referenceRnn(const RnnCase& c, const RnnValues& v) {
    const std::size_t S = c.steps, B = c.batch, I = c.features, H = c.hidden;
    const bool sequence = c.sequence.value_or(false);
    const std::string function = c.activation.value_or("tanh");
    LayerResult result{std::vector<double>((sequence ? S : 1) * B * H), std::vector<double>(B * H), {}};
    for (std::size_t b = 0; b < B; ++b) {
        std::vector<double> h(v.h0.begin() + b * H, v.h0.begin() + (b + 1) * H);
        for (std::size_t s = 0; s < S; ++s) {
            const std::size_t t = c.direction == "reverse" ? S - 1 - s : s;
            const double* x = v.x.data() + (t * B + b) * I;
            // Filled for all units before it replaces h, since each unit's product reads the whole
            // previous state.
            std::vector<double> next(H);
            for (std::size_t j = 0; j < H; ++j)
                next[j] = activation(function, dot(v.input, j, x, I) + dot(v.hidden, j, h.data(), H) + v.bias[j]);
            h = next;
            if (sequence) std::copy(h.begin(), h.end(), result.output.begin() + (s * B + b) * H);
        }
        if (!sequence) std::copy(h.begin(), h.end(), result.output.begin() + b * H);
        std::copy(h.begin(), h.end(), result.h.begin() + b * H);
    }
    return result;
}

// Builds arguments and op in one place. The captured case and values must outlive the description,
// and `change` sees the full argument list before the op is made.
Description describeRnn(const RnnCase& c, const RnnValues& v, const Change& change = {}) {
    return [&c, &v, change](BundleBuilder& b) {
        const std::int64_t B = dim(c.batch), H = dim(c.hidden);
        const DataType type = builderTypeOf(c.type);
        std::vector<Arg> arguments{{"x", b.input("x", type, {dim(c.steps), B, dim(c.features)})},
                                   {"initial_h", b.constant("h0", type, {B, H}, v.h0)},
                                   {"weight_ih", b.constant("w_ih", type, {H, dim(c.features)}, v.input)},
                                   {"weight_hh", b.constant("w_hh", type, {H, H}, v.hidden)}};
        if (c.bias) arguments.emplace_back("bias", b.constant("b", type, {H}, v.bias));
        if (c.direction) arguments.emplace_back("direction", b.text("direction", *c.direction));
        if (c.sequence) arguments.emplace_back("output_sequence", b.flag("sequence", *c.sequence));
        if (c.activation) arguments.emplace_back("activation", b.text("activation", *c.activation));
        if (change) change(b, arguments);
        const auto outputs = b.op("rnn", arguments,
                                  std::vector<mlbundle::Output>{{"y", type, {c.sequence.value_or(false) ? dim(c.steps) : 1, B, H}},
                                                                {"h", type, {B, H}}});
        for (const auto& output : outputs) b.output(output);
    };
}

// Runs the whole table in both opsets, comparing y and h. Sequence cases check where each step is
// stored; final-step cases check that y is reduced to the last state computed.
TEST(RecurrentKernels, RnnFollowsItsRecurrence) {
    const std::vector<RnnCase> cases{
        {.name = "defaults: forward, final step only, tanh, no bias"},
        {.name = "forward sequence with bias", .steps = 4, .direction = "forward", .sequence = true, .bias = true},
        {.name = "reverse sequence in the order made", .steps = 4, .direction = "reverse", .sequence = true, .bias = true},
        {.name = "reverse final step", .steps = 4, .hidden = 3, .direction = "reverse", .bias = true},
        {.name = "relu", .sequence = true, .bias = true, .activation = "relu"},
        {.name = "sigmoid_hard, as rnn's definition spells it", .sequence = true, .bias = true, .activation = "sigmoid_hard"},
        {.name = "sigmoid", .bias = true, .activation = "sigmoid"},
        {.name = "scaled_tanh", .sequence = true, .activation = "scaled_tanh"},
        {.name = "linear", .steps = 5, .sequence = true, .bias = true, .activation = "linear"},
        {.name = "fp16", .sequence = true, .bias = true, .type = DType::float16},
    };
    for (const auto& c : cases) {
        const RnnValues values = rnnValues(c);
        const LayerResult expected = referenceRnn(c, values);
        const std::int64_t B = dim(c.batch), H = dim(c.hidden);
        for (const auto& opset : bothOpsets()) {
            SCOPED_TRACE(std::string(c.name) + ", " + opset);
            const auto out = DescribedFunction(describeRnn(c, values), opset)
                                 .run({{"x", floatTensor({dim(c.steps), B, dim(c.features)}, values.x, c.type)}});
            const double tolerance = toleranceFor(c.type);
            EXPECT_EQ(out.at("y").shape(), (Shape{c.sequence.value_or(false) ? dim(c.steps) : 1, B, H}));
            EXPECT_EQ(out.at("h").shape(), (Shape{B, H}));
            expectElementsNear(out.at("y"), expected.output, tolerance);
            expectElementsNear(out.at("h"), expected.h, tolerance);
        }
    }
}

// ---- faults

enum class Layer { lstm, gru, rnn };

// One broken description and the text its failure must contain. `direction` is part of the valid
// case, so "bidirectional" here gives the lstm both sets of weights before `change` breaks one of
// them; a direction set through `change` alters the argument and nothing else.
struct RecurrentFaultCase {
    const char* name;
    Layer layer;
    std::optional<std::string> direction;
    Change change;
    const char* message;
};

// Starts from a valid layer of default sizes, spoils one argument and checks that running it fails
// with the layer's name and the particular complaint, so a failure for some other reason does not
// pass.
TEST(RecurrentKernels, FaultsNameTheOperationAndWhatIsWrong) {
    auto set = [](const char* argument, std::function<std::string(BundleBuilder&)> make) -> Change {
        // The value is made when the change runs, because a builder exists only while a
        // description is being built. Argument name and maker are copied into the lambda, which
        // outlives this call.
        return [argument, make](BundleBuilder& b, std::vector<Arg>& arguments) { setArgument(arguments, argument, make(b)); };
    };
    auto text = [&](const char* argument, const char* value) {
        // The prefix keeps the new value's name apart from the constant already built for the same
        // argument, which stays in the builder after the argument list stops using it.
        return set(argument, [argument, value](BundleBuilder& b) { return b.text(std::string("bad_") + argument, value); });
    };
    auto zeros = [&](const char* argument, Shape shape) {
        // Zeros suffice because these cases are about shape; float32 matches the cases' default
        // type, so the type does not become a second fault.
        return set(argument, [argument, shape](BundleBuilder& b) {
            return b.constant(std::string("bad_") + argument, DataType::float32, shape, std::vector<double>(elementCount(shape)));
        });
    };
    // The expected numbers follow from 3 steps, batch 2, 3 features and H = 2. An lstm bias must
    // be 4·2 = 8 and its peephole 3·2 = 6, a gru's input_bias 3·2 = 6, and a bidirectional
    // initial_h [2, 2·2] = [2, 4].
    const std::vector<RecurrentFaultCase> cases{
        {"lstm direction", Layer::lstm, std::nullopt, text("direction", "sideways"),
         "direction \"sideways\" is none of forward, reverse and bidirectional"},
        {"gru has no bidirectional form", Layer::gru, std::nullopt, text("direction", "bidirectional"),
         "direction \"bidirectional\" is neither forward nor reverse"},
        {"lstm activation", Layer::lstm, std::nullopt, text("cell_activation", "softsign"),
         "cell_activation \"softsign\" is none of tanh, scaled_tanh, sigmoid, hard_sigmoid, relu and linear"},
        {"gru activation", Layer::gru, std::nullopt, text("recurrent_activation", "swish"), "recurrent_activation \"swish\""},
        {"bidirectional without backward weights", Layer::lstm, "bidirectional",
         [](BundleBuilder&, std::vector<Arg>& arguments) { dropArgument(arguments, "weight_hh_back"); },
         "a bidirectional lstm needs weight_hh_back"},
        {"backward weights of another hidden size", Layer::lstm, "bidirectional", zeros("weight_hh_back", {12, 3}),
         "weight_ih_back [8, 3] and weight_hh_back [12, 3] must be [4·H, 3] and [4·H, H] for x of 3 features and H = 2"},
        {"lstm input weight of other features", Layer::lstm, std::nullopt, zeros("weight_ih", {8, 4}),
         "weight_ih [8, 4] and weight_hh [8, 2] must be [4·H, 3]"},
        {"gru weights stacked for lstm", Layer::gru, std::nullopt, zeros("weight_hh", {8, 2}), "must be [3·H, 3] and [3·H, H]"},
        {"recurrent weight of rank 3", Layer::gru, std::nullopt, zeros("weight_hh", {6, 2, 1}), "weight_hh must be of rank 2"},
        {"initial_h of one direction for two", Layer::lstm, "bidirectional", zeros("initial_h", {2, 2}),
         "initial_h must be [2, 4], not [2, 2]"},
        {"gru initial_h", Layer::gru, std::nullopt, zeros("initial_h", {1, 2}), "initial_h must be [2, 2], not [1, 2]"},
        {"lstm bias of gru size", Layer::lstm, std::nullopt, zeros("bias", {6}), "bias must be [8], not [6]"},
        {"lstm peephole of four gates", Layer::lstm, std::nullopt, zeros("peephole", {8}), "peephole must be [6], not [8]"},
        {"gru input_bias", Layer::gru, std::nullopt, zeros("input_bias", {3, 2}), "input_bias must be [6], not [3, 2]"},
        {"negative clip", Layer::lstm, std::nullopt, set("clip", [](BundleBuilder& b) { return b.real("bad_clip", -1); }),
         "clip is -1, not a bound of zero or more"},
        {"x of rank 2", Layer::gru, std::nullopt, zeros("x", {3, 3}), "x must be [steps, batch, features], not [3, 3]"},
        {"rnn has no bidirectional form", Layer::rnn, std::nullopt, text("direction", "bidirectional"),
         "direction \"bidirectional\" is neither forward nor reverse"},
        {"rnn activation", Layer::rnn, std::nullopt, text("activation", "softplus"), "activation \"softplus\" is none of"},
        {"rnn weights stacked for gru", Layer::rnn, std::nullopt, zeros("weight_ih", {6, 3}),
         "weight_ih [6, 3] and weight_hh [2, 2] must be [1·H, 3] and [1·H, H]"},
        {"rnn bias of two products", Layer::rnn, std::nullopt, zeros("bias", {4}), "bias must be [2], not [4]"},
        {"rnn initial_h", Layer::rnn, std::nullopt, zeros("initial_h", {2, 3}), "initial_h must be [2, 2], not [2, 3]"},
        {"rnn has no cell state", Layer::rnn, std::nullopt, zeros("initial_c", {2, 2}), "does not handle the argument initial_c"},
    };
    for (const auto& fault : cases) {
        SCOPED_TRACE(fault.name);
        std::string message;
        if (fault.layer == Layer::rnn) {
            const RnnCase c{.name = fault.name, .direction = fault.direction};
            const RnnValues values = rnnValues(c);
            // If nothing fails the message becomes "ran", which holds neither of the expected
            // texts, so a layer that accepts the bad argument fails the test with a readable
            // reason. The shape {3, 2, 3} repeats the case's default steps, batch and features.
            message = failureIn("ios18", describeRnn(c, values, fault.change), {{"x", floatTensor({3, 2, 3}, values.x)}})
                          .value_or("ran");
            EXPECT_THAT(message, HasSubstr("rnn (y, model.mil line"));
        } else if (fault.layer == Layer::gru) {
            const GruCase c{.name = fault.name, .direction = fault.direction};
            const GruValues values = gruValues(c);
            message = failureIn("ios18", describeGru(c, values, fault.change), {{"x", floatTensor({3, 2, 3}, values.x)}})
                          .value_or("ran");
            EXPECT_THAT(message, HasSubstr("gru (y, model.mil line"));
        } else {
            const LstmCase c{.name = fault.name, .direction = fault.direction};
            // Values follow the case's own direction, so a bidirectional fault has valid backward
            // weights apart from what its change replaces or drops.
            const LstmValues values = lstmValues(c);
            message = failureIn("ios18", describeLstm(c, values, fault.change), lstmInputs(c, values)).value_or("ran");
            EXPECT_THAT(message, HasSubstr("lstm (y, model.mil line"));
        }
        // Matched as a substring, so a case may quote just the part that tells its fault from the
        // others.
        EXPECT_THAT(message, HasSubstr(fault.message));
    }
}

}  // namespace
}  // namespace coreml::mlprogram
