#pragma once
// What lstm, gru and rnn share: their activations, the checked reading of a layer's input, weights
// and states, the input projection for every step at once, and the layer's outputs. A forward or
// reverse run lists its hidden states in the order it made them (a reverse run's first is the
// last input's); the backward half of a bidirectional layer lines its states up with the inputs
// instead, next to the forward half's, so step t of the output holds both directions' states at
// input t.
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"

namespace coreml::mlprogram::recurrent {

using Activation = double (*)(double);

inline std::int64_t dimension(std::size_t size) { return static_cast<std::int64_t>(size); }

// One of the activations the recurrent definitions list (tanh, scaled_tanh, sigmoid,
// hard_sigmoid, which rnn's definition spells sigmoid_hard, relu, linear; in any case), read from
// `argument` or its default.
Activation activationArgument(const OpInputs& op, const char* argument, const char* fallback);

// x as [steps, batch, features].
struct Sequence {
    Tensor x;
    std::size_t steps = 0, batch = 0, features = 0;
};
Sequence sequenceArgument(const OpInputs& op);

// The hidden size H of a [gates·H, H] recurrent weight.
std::size_t hiddenSizeOf(const OpInputs& op, const std::string& weightHidden);

// One direction's weights: x·W_ihᵀ and h·W_hhᵀ give every gate at once.
struct GateWeights {
    Tensor input, hidden;
};
// Reads both, checked to be [gates·H, features] and [gates·H, H].
GateWeights gateWeights(const OpInputs& op, const std::string& inputName, const std::string& hiddenName,
                        std::size_t gates, std::size_t features, std::size_t hidden);

// An optional vector of `count` values (biases, peepholes); zeros when absent.
std::vector<float> vectorArgument(const OpInputs& op, const std::string& name, std::size_t count);
// An initial state, checked to be [batch, width].
Tensor stateArgument(const OpInputs& op, const std::string& name, std::size_t batch, std::size_t width);

// x·W_ihᵀ for every step and batch row: [steps·batch, rows of W_ih].
std::vector<float> projectedInputs(const Sequence& sequence, const Tensor& weightInput);
// out[b · rows + r] = Σ_i h[b · hidden + i] · weight[r · hidden + i] for b < batch, r < rows: a
// step's recurrent sums over some of the weight's rows, on the caller. Each sum is taken in 16
// fixed lanes, then the lanes in order, whatever the instruction set (a step's few hundred
// thousand multiply-adds cost a matrix product's dispatch several times over).
void recurrentSums(const float* h, std::size_t batch, std::size_t hidden, const float* weight, std::size_t rows, float* out);

// The columns [offset, offset + hidden) of a [batch, width] state.
std::vector<float> stateColumns(const Tensor& state, std::size_t batch, std::size_t width, std::size_t offset,
                                std::size_t hidden);

// The outputs of a layer: the hidden states of every step (or of the last one only), [steps or
// 1, batch, width], then its final states, [batch, width] each. Each run of the layer fills its
// own columns [offset, offset + hidden), so the runs of two directions may write at once.
class LayerOutputs {
public:
    LayerOutputs(const OpInputs& op, const Sequence& x, std::size_t width, bool everyStep, std::size_t finalCount);
    // A run's [batch, hidden] states after a step, kept at `position` when every step is output.
    void putStep(std::size_t position, const float* values, std::size_t offset, std::size_t hidden);
    // A run's final state number `index` (the hidden state first, which is also the output
    // when only the last step is).
    void putFinal(std::size_t index, const float* values, std::size_t offset, std::size_t hidden);
    std::vector<Tensor> results() const;

private:
    void put(float* target, const float* values, std::size_t offset, std::size_t hidden) const;

    std::size_t batch_ = 0, width_ = 0;
    bool everyStep_ = false;
    Tensor states_;
    std::vector<Tensor> finals_;
};

}  // namespace coreml::mlprogram::recurrent

namespace coreml::mlprogram {

std::vector<Tensor> lstmKernel(const OpInputs& op);
std::vector<Tensor> gruKernel(const OpInputs& op);
std::vector<Tensor> rnnKernel(const OpInputs& op);

}  // namespace coreml::mlprogram
