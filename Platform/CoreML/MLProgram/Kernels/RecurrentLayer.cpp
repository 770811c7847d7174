/*
 * Reads and checks the arguments of recurrent layers, multiplies inputs and states by their
 * weights, and gathers the outputs. Shapes are compared with the sizes of x and the hidden size as
 * tensors are read, so the arithmetic can run on raw float pointers. The input products of all
 * steps are made in one multiplication, while the hidden products are made for one state at a
 * time, since each state depends on the one before. Outputs start as zeros and are filled in
 * column ranges of each batch row, so several parts can share one width.
 */
#include "Platform/CoreML/MLProgram/Kernels/RecurrentLayer.hpp"

#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"
#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>
#include <cmath>

namespace coreml::mlprogram::recurrent {

// Parameters at their defaults: scaled_tanh α = β = 1, hard_sigmoid α = 0.2, β = 0.5. The
// definitions read the names in any case.
Activation activationArgument(const OpInputs& op, const char* argument, const char* fallback) {
    const std::string name = op.text(argument, fallback);
    const std::string lower = foundation::asciiLowercased(name);
    if (lower == "sigmoid") return [](double x) { return 1.0 / (1.0 + std::exp(-x)); };
    if (lower == "tanh" || lower == "scaled_tanh") return [](double x) { return std::tanh(x); };
    // The line is clipped to [0, 1]: x = 1 gives 0.7, while x = 3 gives 1.1 and so 1. Not-a-number
    // comes out as 0, because fmax and fmin return their other operand.
    if (lower == "hard_sigmoid" || lower == "sigmoid_hard") return [](double x) { return std::fmin(std::fmax(0.2 * x + 0.5, 0.0), 1.0); };
    // Not-a-number fails the comparison and gives 0.
    if (lower == "relu") return [](double x) { return x > 0 ? x : 0.0; };
    if (lower == "linear") return [](double x) { return x; };
    op.fail(std::string(argument) + " \"" + name +
            "\" is none of tanh, scaled_tanh, sigmoid, hard_sigmoid, relu and linear.");
}

namespace {

// A different lane count groups the additions differently and can change the last bits of the
// sums.
constexpr std::size_t kSumLanes = 16;

// Cloned per instruction set by GCC only: clang's clones of a function inside a unity batch's
// anonymous namespace leave a resolver that crashes the library's load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define RECURRENT_CLONES [[gnu::target_clones("avx512f", "avx2", "default")]]
#else
#define RECURRENT_CLONES
#endif

// Σ a[i] · b[i] in kSumLanes lanes, then the lanes and the tail in order: the same additions on
// every instruction set, each lane's in turn.
RECURRENT_CLONES float laneDot(const float* a, const float* b, std::size_t count) {
    float lanes[kSumLanes] = {};
    std::size_t i = 0;
    // Only whole groups of lanes are taken here: of 35 elements, 32 go through the lanes and the
    // last 3 are added one by one below.
    for (; i + kSumLanes <= count; i += kSumLanes)
        for (std::size_t l = 0; l < kSumLanes; ++l) lanes[l] += a[i + l] * b[i + l];
    float total = 0;
    for (std::size_t l = 0; l < kSumLanes; ++l) total += lanes[l];
    for (; i < count; ++i) total += a[i] * b[i];
    return total;
}

#undef RECURRENT_CLONES

}  // namespace

// Multiplies h [batch, hidden] by the transpose of weight [rows, hidden] into out [batch, rows].
// out is overwritten, not added to.
void recurrentSums(const float* h, std::size_t batch, std::size_t hidden, const float* weight, std::size_t rows, float* out) {
    for (std::size_t b = 0; b < batch; ++b)
        for (std::size_t r = 0; r < rows; ++r) out[b * rows + r] = laneDot(h + b * hidden, weight + r * hidden, hidden);
}

Sequence sequenceArgument(const OpInputs& op) {
    Sequence sequence{asFloats(op.tensor("x"))};
    // The rank must be settled before the three dimensions are read by index.
    if (sequence.x.rank() != 3) op.fail("x must be [steps, batch, features], not " + shapeText(sequence.x.shape()) + ".");
    sequence.steps = static_cast<std::size_t>(sequence.x.shape()[0]);
    sequence.batch = static_cast<std::size_t>(sequence.x.shape()[1]);
    sequence.features = static_cast<std::size_t>(sequence.x.shape()[2]);
    return sequence;
}

// H is taken from the columns of the hidden weight; its row count is left to gateWeights, which
// knows the number of gates.
std::size_t hiddenSizeOf(const OpInputs& op, const std::string& weightHidden) {
    const Tensor& weight = op.tensor(weightHidden);
    if (weight.rank() != 2) op.fail(weightHidden + " must be of rank 2, not " + shapeText(weight.shape()) + ".");
    return static_cast<std::size_t>(weight.shape()[1]);
}

// Each matrix stacks the gates' rows in blocks of H: 4 gates with H = 8 and 3 features need [32,
// 3] and [32, 8].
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

std::vector<float> vectorArgument(const OpInputs& op, const std::string& name, std::size_t count) {
    // An argument that is not given acts as a vector of zeros.
    std::vector<float> values(count, 0.0f);
    if (const Tensor* given = op.optionalTensor(name)) {
        const Tensor vector = asFloats(*given);
        // The length must match before the copy below, which reads count elements.
        if (vector.shape() != Shape{dimension(count)})
            op.fail(name + " must be [" + std::to_string(count) + "], not " + shapeText(vector.shape()) + ".");
        std::copy(vector.floats(), vector.floats() + count, values.begin());
    }
    return values;
}

// width is the whole row of the state, from which stateColumns can cut a part of hidden columns.
Tensor stateArgument(const OpInputs& op, const std::string& name, std::size_t batch, std::size_t width) {
    Tensor state = asFloats(op.tensor(name));
    if (state.shape() != Shape{dimension(batch), dimension(width)})
        op.fail(name + " must be [" + std::to_string(batch) + ", " + std::to_string(width) + "], not " +
                shapeText(state.shape()) + ".");
    return state;
}

std::vector<float> projectedInputs(const Sequence& sequence, const Tensor& weightInput) {
    const auto gateRows = static_cast<std::size_t>(weightInput.shape()[0]);
    // The size passes through limitedElementCount before the buffer is allocated.
    std::vector<float> projected(limitedElementCount(
        Shape{dimension(sequence.steps), dimension(sequence.batch), dimension(gateRows)}, sizeof(float)));
    // Steps and batch are folded into one run of rows, so 10 steps of batch 2 make 20 rows, and
    // the sums of step t and batch entry b start at (t · batch + b) · gateRows. The weight is
    // stored as [gateRows, features] and therefore enters transposed.
    multiplyMatrices(sequence.x.floats(), false, weightInput.floats(), true, projected.data(),
                     sequence.steps * sequence.batch, sequence.features, gateRows);
    return projected;
}

// Packs a column range of each batch row densely: with width 8, offset 4 and hidden 4, row b gives
// elements 8b + 4 to 8b + 7. offset + hidden must not exceed width.
std::vector<float> stateColumns(const Tensor& state, std::size_t batch, std::size_t width, std::size_t offset,
                                std::size_t hidden) {
    std::vector<float> columns(batch * hidden);
    for (std::size_t b = 0; b < batch; ++b)
        std::copy_n(state.floats() + b * width + offset, hidden, columns.begin() + b * hidden);
    return columns;
}

LayerOutputs::LayerOutputs(const OpInputs& op, const Sequence& x, std::size_t width, bool everyStep,
                           std::size_t finalCount)
    : batch_(x.batch), width_(width), everyStep_(everyStep) {
    // Without everyStep the step axis stays, with length 1.
    states_ = Tensor::zeros(floatingResultType(op), {dimension(everyStep ? x.steps : 1), dimension(batch_), dimension(width)});
    // Output 0 is the states, so final k takes the result type of output 1 + k.
    for (std::size_t k = 0; k < finalCount; ++k)
        finals_.push_back(Tensor::zeros(floatingResultType(op, 1 + k), {dimension(batch_), dimension(width)}));
}

// The reverse of stateColumns: dense rows of hidden values go into rows of width_ from offset on.
// Other columns are left alone, so calls with offsets 0 and hidden fill a row of 2 · hidden
// between them.
void LayerOutputs::put(float* target, const float* values, std::size_t offset, std::size_t hidden) const {
    for (std::size_t b = 0; b < batch_; ++b) std::copy_n(values + b * hidden, hidden, target + b * width_ + offset);
}

// position is the place in the output, not the order of computation, so steps may be put in any
// order. When only one state is kept, the call does nothing.
void LayerOutputs::putStep(std::size_t position, const float* values, std::size_t offset, std::size_t hidden) {
    if (everyStep_) put(states_.mutableFloats() + position * batch_ * width_, values, offset, hidden);
}

void LayerOutputs::putFinal(std::size_t index, const float* values, std::size_t offset, std::size_t hidden) {
    // With a single kept state, final 0 is also the states output, which would otherwise stay
    // zero.
    if (index == 0 && !everyStep_) put(states_.mutableFloats(), values, offset, hidden);
    put(finals_[index].mutableFloats(), values, offset, hidden);
}

// The states come first and the finals follow by index, the order the constructor used for their
// types.
std::vector<Tensor> LayerOutputs::results() const {
    std::vector<Tensor> all{states_};
    all.insert(all.end(), finals_.begin(), finals_.end());
    return all;
}

}  // namespace coreml::mlprogram::recurrent
