#pragma once
// Layers of neural networks written into a BundleBuilder's function: the builder knows each
// value's shape and type, the weights come from a WeightSource by the writer's names. A layer
// named "n" declares its output "n", its weights "n_weight", "n_bias", ... and its options
// "n_axes", "n_epsilon", ..., as the compiler names the constants of an operation after it. A
// model made from a checkpoint gives the checkpoint's tensors by those names; the tests'
// generated networks draw them.
#include "Platform/CoreML/ProgramWriter/BundleBuilder.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace coreml::programwriter {

struct Value {
    std::string name;
    Shape shape;
    DType type = DType::float32;
};

// Options of a 1-D or 2-D convolution: one entry per spatial axis (strides default to 1), and
// explicit zeros before and after each axis (none: valid).
struct ConvOptions {
    std::vector<std::int64_t> strides = {};
    std::vector<std::int64_t> pads = {};  // begin₀, end₀, begin₁, end₁
    std::int64_t groups = 1;
};

struct LstmOutputs {
    Value sequence, hidden, cell;
};

// Where a writer's weights come from.
class WeightSource {
public:
    virtual ~WeightSource() = default;
    // The row-major values of the weight `name` of `shape`. `spread` and `center` are how a
    // network that draws its weights draws it: uniform in [center − spread, center + spread].
    virtual std::vector<float> values(const std::string& name, const Shape& shape, double spread, double center) = 0;
    // Whether stored() wants each weight as it was stored (a network that lists its weights, for
    // a reference to recompute it): its values rounded to the stored type, an int8 weight's
    // dequantized.
    virtual bool wantsStored() const { return false; }
    virtual void stored(const std::string& /*name*/, const Shape& /*shape*/, std::vector<double> /*values*/) {}
};

class NetworkWriter {
public:
    // Weights, constants and results take `computeType`.
    NetworkWriter(BundleBuilder& builder, DType computeType, WeightSource& weights);

    DType type() const noexcept { return type_; }
    BundleBuilder& builder() noexcept { return builder_; }

    // fp32 function inputs and outputs.
    Value input(const std::string& name, const Shape& shape);
    void output(const Value& value);

    // A weight of the source (drawn with `spread` and `center`).
    Value weight(const std::string& name, const Shape& shape, double spread, double center = 0);
    // A weight of fixed values (rounded to the compute type).
    Value weight(const std::string& name, const Shape& shape, const std::vector<double>& values);
    // From now on the weights of linear() and conv() are written as int8 per output channel,
    // as a quantized model's are.
    void writeProductWeightsInInt8(bool int8) noexcept { int8ProductWeights_ = int8; }

    // One operation with one output, of the compute type unless `type` says otherwise.
    Value op(const std::string& type, const std::vector<Arg>& arguments, const std::string& name, const Shape& shape,
             std::optional<DType> outputType = std::nullopt);
    // A scalar constant of the compute type.
    std::string real(const std::string& name, double value);

    Value cast(const Value& x, DType to, const std::string& name);
    Value unary(const std::string& type, const Value& x, const std::string& name);
    // x op y with broadcasting.
    Value binary(const std::string& type, const Value& x, const Value& y, const std::string& name);
    // x op scalar.
    Value withScalar(const std::string& type, const Value& x, double scalar, const std::string& name);
    // A size of -1 in `shape` is whatever the rest leaves, as the program finds it when it runs.
    Value reshape(const Value& x, const Shape& shape, const std::string& name);
    // Reshaped to `shape`, a value the program computes (int32 [rank]); `declared` is what it is
    // at the program's declared shapes.
    Value reshape(const Value& x, const Value& shape, const Shape& declared, const std::string& name);
    Value transpose(const Value& x, const std::vector<std::int64_t>& perm, const std::string& name);
    Value sliceByIndex(const Value& x, const std::vector<std::int64_t>& begin, const std::vector<std::int64_t>& end,
                       const std::string& name);
    // x[begin:end] with begin and end values the program computes (int32 [rank]).
    Value sliceByIndex(const Value& x, const Value& begin, const Value& end, const Shape& declared,
                       const std::string& name);

    // Sizes read off a value when the program runs, and arithmetic on them (int32), so that a
    // program keeps its meaning at whatever length its input has: x's size along `axis` ([1]).
    Value sizeOf(const Value& x, std::int64_t axis, const std::string& name);
    Value integers(const std::string& name, const std::vector<std::int64_t>& values);
    // x op the integer `scalar`, or x op y (both int32).
    Value withInteger(const std::string& type, const Value& x, std::int64_t scalar, const std::string& name);
    // The int32 vectors one after another.
    Value joined(const std::vector<Value>& parts, const std::string& name);

    // linear(x, name_weight [out, in], name_bias [out]), drawn with spread 1/√in.
    Value linear(const Value& x, std::int64_t outFeatures, const std::string& name, bool bias = true);
    // conv with a weight [out, in / groups, kernel...] (spread 1/√fan-in) and bias.
    Value conv(const Value& x, std::int64_t outChannels, const std::vector<std::int64_t>& kernel,
               const ConvOptions& options, const std::string& name, bool bias = true);
    // conv with a given weight and no bias.
    Value conv(const Value& x, const Value& weight, const ConvOptions& options, const std::string& name);
    Value layerNorm(const Value& x, double epsilon, const std::string& name);
    // Over the channels of x [N, C, ...]: mean (spread 0.1), variance (1 ± 0.5), gamma (1 ± 0.2),
    // beta (spread 0.1).
    Value batchNorm(const Value& x, double epsilon, const std::string& name);
    // With gamma (1 ± 0.2) and beta (spread 0.1) per channel, or neither.
    Value instanceNorm(const Value& x, double epsilon, bool affine, const std::string& name);
    // Windows of `size` taken every `size` along each spatial axis, no padding.
    Value maxPool(const Value& x, const std::vector<std::int64_t>& size, const std::string& name);
    Value leakyRelu(const Value& x, double slope, const std::string& name);
    // x [T, N, I] through an lstm of `hidden` (bias, all steps out), from zero states or the
    // given ones; bidirectional doubles the output's last axis.
    LstmOutputs lstm(const Value& x, std::int64_t hidden, bool bidirectional, const std::string& name,
                     const std::optional<Value>& initialHidden = std::nullopt,
                     const std::optional<Value>& initialCell = std::nullopt);

private:
    Value convolution(const Value& x, const Value& weight, const std::optional<Value>& bias, const ConvOptions& options,
                      const std::string& name);
    // A weight of a product: int8 when writeProductWeightsInInt8 says so.
    Value productWeight(const std::string& name, const Shape& shape, double spread);

    BundleBuilder& builder_;
    DType type_;
    WeightSource& weights_;
    bool int8ProductWeights_ = false;
};

}  // namespace coreml::programwriter
