/*
 * Builds a network one operation at a time: each method works out the result's shape, has the
 * builder declare the constants and the operation, and returns a Value (name, shape, type) to feed
 * to the next call. Layers such as linear, conv and lstm also draw their weights from the weight
 * source, under names made from the layer's name. Shapes are computed here and passed on as
 * declarations, so a wrong one is not corrected along the way. Values must exist before they are
 * used, so calls follow the order of the data flow.
 */
#include "Platform/CoreML/ProgramWriter/NetworkWriter.hpp"

#include "Platform/CoreML/ProgramWriter/Quantization.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace coreml::programwriter {
namespace {

// numpy's broadcasting of two shapes.
Shape broadcast(const Shape& a, const Shape& b) {
    // Shapes are aligned at their last axes and the shorter one is padded with ones in front: [4,
    // 1, 8] with [5, 1] gives [4, 5, 8].
    Shape shape(std::max(a.size(), b.size()), 1);
    for (std::size_t k = 0; k < shape.size(); ++k) {
        const std::int64_t da = k < shape.size() - a.size() ? 1 : a[k - (shape.size() - a.size())];
        const std::int64_t db = k < shape.size() - b.size() ? 1 : b[k - (shape.size() - b.size())];
        // A flexible dimension (-1) passes only against another -1 or a 1; against a fixed size
        // such as 4 it throws.
        if (da != db && da != 1 && db != 1) throw std::invalid_argument("shapes that do not broadcast");
        shape[k] = da == 1 ? db : da;
    }
    return shape;
}

}  // namespace

NetworkWriter::NetworkWriter(BundleBuilder& builder, DType computeType, WeightSource& weights)
    : builder_(builder), type_(computeType), weights_(weights) {}

// Inputs are fp32 whatever the compute type, so a network computing in fp16 has to cast them
// before use.
Value NetworkWriter::input(const std::string& name, const Shape& shape) {
    return {builder_.input(name, DType::float32, shape), shape, DType::float32};
}

void NetworkWriter::output(const Value& value) {
    if (value.type != DType::float32) throw std::invalid_argument("network outputs are fp32");
    builder_.output(value.name);
}

// Asks the weight source for the values, with spread and center passed through as hints, and
// declares them in the compute type. The count is checked before anything is declared, so a source
// that returns too few values cannot leave a misshapen weight behind.
Value NetworkWriter::weight(const std::string& name, const Shape& shape, double spread, double center) {
    const std::vector<float> values = weights_.values(name, shape, spread, center);
    if (values.size() != countOf(shape)) throw std::invalid_argument("the values of " + name + " do not fill its shape");
    const std::string declared = builder_.weight(name, type_, shape, values);
    // The source gets back the values as rounded to the compute type, not the ones it supplied, so
    // a reference calculation can use the same numbers. The copy is made only on request.
    if (weights_.wantsStored()) {
        std::vector<double> rounded;
        rounded.reserve(values.size());
        for (float value : values) rounded.push_back(type_ == DType::float32 ? double(value) : roundedTo(type_, value));
        weights_.stored(name, shape, std::move(rounded));
    }
    return {declared, shape, type_};
}

// Takes the caller's values instead of asking the source, but still reports them to it when it
// wants the stored ones.
Value NetworkWriter::weight(const std::string& name, const Shape& shape, const std::vector<double>& values) {
    if (values.size() != countOf(shape)) throw std::invalid_argument("the values of " + name + " do not fill its shape");
    std::vector<double> rounded;
    rounded.reserve(values.size());
    for (double value : values) rounded.push_back(type_ == DType::float32 ? double(float(value)) : roundedTo(type_, value));
    // The float copy has to be made before the move below, which leaves rounded empty.
    const std::string declared = builder_.weight(name, type_, shape, std::vector<float>(rounded.begin(), rounded.end()));
    if (weights_.wantsStored()) weights_.stored(name, shape, std::move(rounded));
    return {declared, shape, type_};
}

// Used for the weights of linear and conv, which become int8 when int8ProductWeights_ is set and
// otherwise are ordinary weights. Biases and norm parameters go through weight() and stay in the
// compute type.
Value NetworkWriter::productWeight(const std::string& name, const Shape& shape, double spread) {
    if (!int8ProductWeights_) return weight(name, shape, spread);
    const std::vector<float> values = weights_.values(name, shape, spread, 0);
    if (values.size() != countOf(shape)) throw std::invalid_argument("the values of " + name + " do not fill its shape");
    const std::string declared = builder_.affineWeight(name, type_, shape, values, 0);
    if (weights_.wantsStored()) {
        // Quantizes again with the same values, axis 0 and type that went to the builder, to
        // report the dequantized numbers rather than the originals.
        const AffineQuantization q = quantizeSymmetric(shape, values, 0, type_);
        // Axis 0 is outermost, so each channel's values are contiguous and i / perChannel finds
        // its scale. With shape [8, 16] and 8 scales, perChannel is 16 and element 35 uses scale
        // 2.
        const std::size_t perChannel = values.size() / q.scales.size();
        std::vector<double> dequantized;
        dequantized.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) dequantized.push_back(q.scales[i / perChannel] * q.quantized[i]);
        weights_.stored(name, shape, std::move(dequantized));
    }
    return {declared, shape, type_};
}

Value NetworkWriter::op(const std::string& type, const std::vector<Arg>& arguments, const std::string& name,
                        const Shape& shape, std::optional<DType> outputType) {
    // Without an explicit type the result is declared in the compute type, so integer results have
    // to name theirs.
    const DType declared = outputType.value_or(type_);
    return {builder_.op(type, arguments, {name, declared, shape}), shape, declared};
}

std::string NetworkWriter::real(const std::string& name, double value) { return builder_.real(name, value, type_); }

Value NetworkWriter::cast(const Value& x, DType to, const std::string& name) {
    return op("cast", {{"x", x.name}, {"dtype", builder_.text(name + "_dtype", mlprogram::dtypeName(to))}}, name, x.shape, to);
}

Value NetworkWriter::unary(const std::string& type, const Value& x, const std::string& name) {
    // The result keeps x's type rather than the compute type, so this also serves int32 values.
    return op(type, {{"x", x.name}}, name, x.shape, x.type);
}

Value NetworkWriter::binary(const std::string& type, const Value& x, const Value& y, const std::string& name) {
    return op(type, {{"x", x.name}, {"y", y.name}}, name, broadcast(x.shape, y.shape), x.type);
}

Value NetworkWriter::withScalar(const std::string& type, const Value& x, double scalar, const std::string& name) {
    // The scalar is a constant in the compute type named after the operation with "_y", and being
    // a scalar it leaves x's shape unchanged.
    return op(type, {{"x", x.name}, {"y", real(name + "_y", scalar)}}, name, x.shape, x.type);
}

// One size may be -1, to be inferred. The operation receives the shape as given, -1 included,
// while the returned Value carries the worked-out size.
Value NetworkWriter::reshape(const Value& x, const Shape& shape, const std::string& name) {
    Shape declared = shape;
    const auto inferred = std::find(declared.begin(), declared.end(), std::int64_t{-1});
    if (inferred != declared.end()) {
        std::int64_t known = 1;
        for (auto size : declared)
            if (size != -1) known *= size;
        *inferred = known ? std::int64_t(countOf(x.shape)) / known : 0;
    }
    return op("reshape", {{"x", x.name}, {"shape", builder_.integers(name + "_shape", shape)}}, name, declared, x.type);
}

// The target shape is itself a value of the program, so it can follow the input's size at run
// time; declared is only what later shape arithmetic here sees.
Value NetworkWriter::reshape(const Value& x, const Value& shape, const Shape& declared, const std::string& name) {
    return op("reshape", {{"x", x.name}, {"shape", shape.name}}, name, declared, x.type);
}

Value NetworkWriter::transpose(const Value& x, const std::vector<std::int64_t>& perm, const std::string& name) {
    Shape shape;
    // Output axis k takes the size of x's axis perm[k]: [1, 8, 5] with {0, 2, 1} becomes [1, 5,
    // 8]. Axes count from the front; a negative one becomes a huge index and at() throws.
    for (auto axis : perm) shape.push_back(x.shape.at(static_cast<std::size_t>(axis)));
    return op("transpose", {{"x", x.name}, {"perm", builder_.integers(name + "_perm", perm)}}, name, shape, x.type);
}

Value NetworkWriter::sliceByIndex(const Value& x, const std::vector<std::int64_t>& begin,
                                  const std::vector<std::int64_t>& end, const std::string& name) {
    Shape shape;
    // Sizes are plain differences, so begin and end are absolute positions covering every axis:
    // {0, 2} to {1, 6} gives [1, 4]. An end counted from the back would produce a wrong declared
    // size.
    for (std::size_t k = 0; k < begin.size(); ++k) shape.push_back(end.at(k) - begin[k]);
    return op("slice_by_index",
              {{"x", x.name}, {"begin", builder_.integers(name + "_begin", begin)},
               {"end", builder_.integers(name + "_end", end)}},
              name, shape, x.type);
}

Value NetworkWriter::sliceByIndex(const Value& x, const Value& begin, const Value& end, const Shape& declared,
                                  const std::string& name) {
    return op("slice_by_index", {{"x", x.name}, {"begin", begin.name}, {"end", end.name}}, name, declared, x.type);
}

Value NetworkWriter::sizeOf(const Value& x, std::int64_t axis, const std::string& name) {
    // The shape operation gives one int32 per axis, and the slice keeps just the wanted one. The
    // result is a vector of shape [1], not a scalar, so joined() can concatenate it with others.
    // The axis must count from the front.
    const Value shape = op("shape", {{"x", x.name}}, name + "_of", {std::int64_t(x.shape.size())}, DType::int32);
    return sliceByIndex(shape, {axis}, {axis + 1}, name);
}

Value NetworkWriter::integers(const std::string& name, const std::vector<std::int64_t>& values) {
    return {builder_.integers(name, values), {std::int64_t(values.size())}, DType::int32};
}

Value NetworkWriter::withInteger(const std::string& type, const Value& x, std::int64_t scalar, const std::string& name) {
    // The integer counterpart of withScalar, for arithmetic on sizes read with sizeOf(): both the
    // constant and the result are integers, whatever the compute type.
    return op(type, {{"x", x.name}, {"y", builder_.integer(name + "_y", scalar)}}, name, x.shape, DType::int32);
}

// Concatenates int32 vectors end to end, for instance three sizes of shape [1] into a [3] that can
// serve as the shape of a run-time reshape. A scalar part has no axis 0 and throws.
Value NetworkWriter::joined(const std::vector<Value>& parts, const std::string& name) {
    std::vector<std::string> names;
    std::int64_t count = 0;
    for (const auto& part : parts) {
        names.push_back(part.name);
        count += part.shape.at(0);
    }
    return op("concat", {{"values", names}, {"axis", builder_.integer(name + "_axis", 0)},
                         {"interleave", builder_.flag(name + "_interleave", false)}},
              name, {count}, DType::int32);
}

Value NetworkWriter::linear(const Value& x, std::int64_t outFeatures, const std::string& name, bool bias) {
    const std::int64_t inFeatures = x.shape.back();
    // The spread falls with the number of inputs to each sum, which keeps generated outputs at a
    // similar scale: 64 input features give 0.125.
    const double spread = 1 / std::sqrt(static_cast<double>(inFeatures));
    // The weight is [outputs, inputs], so axis 0, along which productWeight quantizes, is the
    // output feature.
    std::vector<Arg> arguments{{"x", x.name}, {"weight", productWeight(name + "_weight", {outFeatures, inFeatures}, spread).name}};
    if (bias) arguments.emplace_back("bias", weight(name + "_bias", {outFeatures}, spread).name);
    Shape shape = x.shape;
    shape.back() = outFeatures;
    return op("linear", arguments, name, shape);
}

Value NetworkWriter::conv(const Value& x, std::int64_t outChannels, const std::vector<std::int64_t>& kernel,
                          const ConvOptions& options, const std::string& name, bool bias) {
    // Each filter sees only its own group's channels, so groups must divide the channel count.
    // With 16 channels, 4 groups and a 3×3 kernel, perGroup is 4, a sum has 36 terms and the
    // spread is 1/6.
    const std::int64_t perGroup = x.shape.at(1) / options.groups;
    const double spread = 1 / std::sqrt(static_cast<double>(perGroup) * static_cast<double>(countOf(kernel)));
    Shape shape{outChannels, perGroup};
    shape.insert(shape.end(), kernel.begin(), kernel.end());
    const Value w = productWeight(name + "_weight", shape, spread);
    if (!bias) return convolution(x, w, std::nullopt, options, name);
    return convolution(x, w, weight(name + "_bias", {outChannels}, spread), options, name);
}

// For a weight that already exists as a value, such as one shared or computed in the program; no
// bias is added.
Value NetworkWriter::conv(const Value& x, const Value& weight, const ConvOptions& options, const std::string& name) {
    return convolution(x, weight, std::nullopt, options, name);
}

Value NetworkWriter::convolution(const Value& x, const Value& weight, const std::optional<Value>& bias,
                                 const ConvOptions& options, const std::string& name) {
    // The first two axes are batch and channels, and the rest are spatial, so the same code serves
    // 1-D and 2-D convolutions.
    const std::size_t spatial = x.shape.size() - 2;
    const auto strides = options.strides.empty() ? std::vector<std::int64_t>(spatial, 1) : options.strides;
    // Pads come in pairs, before and after, one pair per spatial axis. Leaving them out means
    // zeros and pad_type "valid"; giving them, even as zeros, selects "custom".
    const auto pads = options.pads.empty() ? std::vector<std::int64_t>(2 * spatial, 0) : options.pads;
    Shape shape{x.shape[0], weight.shape[0]};
    // The division rounds down: size 16 with pads 1 and 1, kernel 3 and stride 2 gives (16 + 2 -
    // 3) / 2 + 1 = 8. Dilation is fixed at 1, so the kernel's extent is its size.
    for (std::size_t k = 0; k < spatial; ++k)
        shape.push_back((x.shape[2 + k] + pads[2 * k] + pads[2 * k + 1] - weight.shape[2 + k]) / strides[k] + 1);
    // Every option written out, as the compiler writes a conv.
    std::vector<Arg> arguments{
        {"x", x.name},
        {"weight", weight.name},
        {"strides", builder_.integers(name + "_strides", strides)},
        {"pad_type", builder_.text(name + "_pad_type", options.pads.empty() ? "valid" : "custom")},
        {"pad", builder_.integers(name + "_pad", pads)},
        {"dilations", builder_.integers(name + "_dilations", std::vector<std::int64_t>(spatial, 1))},
        {"groups", builder_.integer(name + "_groups", options.groups)},
    };
    if (bias) arguments.emplace_back("bias", bias->name);
    return op("conv", arguments, name, shape);
}

Value NetworkWriter::layerNorm(const Value& x, double epsilon, const std::string& name) {
    // Normalizes over the last axis alone, so gamma and beta hold one value per feature. Gamma is
    // centered on 1, which keeps generated weights close to a plain normalization.
    const Shape channels{x.shape.back()};
    return op("layer_norm",
              {{"x", x.name},
               {"axes", builder_.integers(name + "_axes", {-1})},
               {"gamma", weight(name + "_gamma", channels, 0.2, 1).name},
               {"beta", weight(name + "_beta", channels, 0.1).name},
               {"epsilon", real(name + "_epsilon", epsilon)}},
              name, x.shape);
}

Value NetworkWriter::batchNorm(const Value& x, double epsilon, const std::string& name) {
    // Channels are axis 1 here, unlike layerNorm's last axis. Mean and variance are stored
    // weights, not computed from x, and the variance is centered on 1.
    const Shape channels{x.shape.at(1)};
    return op("batch_norm",
              {{"x", x.name},
               {"mean", weight(name + "_mean", channels, 0.1).name},
               {"variance", weight(name + "_variance", channels, 0.5, 1).name},
               {"gamma", weight(name + "_gamma", channels, 0.2, 1).name},
               {"beta", weight(name + "_beta", channels, 0.1).name},
               {"epsilon", real(name + "_epsilon", epsilon)}},
              name, x.shape);
}

Value NetworkWriter::instanceNorm(const Value& x, double epsilon, bool affine, const std::string& name) {
    const Shape channels{x.shape.at(1)};
    std::vector<Arg> arguments{{"x", x.name}};
    // Without affine the gamma and beta arguments are left out altogether, and the weight source
    // is not asked for them.
    if (affine) {
        arguments.emplace_back("gamma", weight(name + "_gamma", channels, 0.2, 1).name);
        arguments.emplace_back("beta", weight(name + "_beta", channels, 0.1).name);
    }
    arguments.emplace_back("epsilon", real(name + "_epsilon", epsilon));
    return op("instance_norm", arguments, name, x.shape);
}

Value NetworkWriter::maxPool(const Value& x, const std::vector<std::int64_t>& size, const std::string& name) {
    Shape shape{x.shape.at(0), x.shape.at(1)};
    // The stride equals the window, so windows do not overlap, and an incomplete one at the end is
    // dropped: size 7 with window 2 gives (7 - 2) / 2 + 1 = 3.
    for (std::size_t k = 0; k < size.size(); ++k) shape.push_back((x.shape.at(2 + k) - size[k]) / size[k] + 1);
    return op("max_pool",
              {{"x", x.name},
               {"kernel_sizes", builder_.integers(name + "_kernel_sizes", size)},
               {"strides", builder_.integers(name + "_strides", size)},
               {"pad_type", builder_.text(name + "_pad_type", "valid")},
               {"pad", builder_.integers(name + "_pad", std::vector<std::int64_t>(2 * size.size(), 0))},
               {"ceil_mode", builder_.flag(name + "_ceil_mode", false)}},
              name, shape);
}

Value NetworkWriter::leakyRelu(const Value& x, double slope, const std::string& name) {
    return op("leaky_relu", {{"x", x.name}, {"alpha", real(name + "_alpha", slope)}}, name, x.shape);
}

// Writes a one-layer LSTM over x laid out as [steps, batch, features], time first. It returns the
// whole output sequence and the final hidden and cell states.
LstmOutputs NetworkWriter::lstm(const Value& x, std::int64_t hidden, bool bidirectional, const std::string& name,
                                const std::optional<Value>& initialHidden, const std::optional<Value>& initialCell) {
    const std::int64_t steps = x.shape.at(0), batch = x.shape.at(1), features = x.shape.at(2);
    // Both directions share one state tensor, side by side on the last axis: hidden 32 gives width
    // 64 when bidirectional. A state passed in must have this shape too.
    const std::int64_t width = (bidirectional ? 2 : 1) * hidden;
    const Shape state{batch, width};
    const std::vector<double> zeros(countOf(state), 0.0);
    // Each state is defaulted separately, so passing only one leaves the other starting from
    // zeros.
    const std::string h0 = initialHidden ? initialHidden->name : builder_.constant(name + "_h0", type_, state, zeros);
    const std::string c0 = initialCell ? initialCell->name : builder_.constant(name + "_c0", type_, state, zeros);
    std::vector<Arg> arguments{{"x", x.name}, {"initial_h", h0}, {"initial_c", c0}};
    const double spread = 1 / std::sqrt(static_cast<double>(hidden));
    for (int direction = 0; direction < (bidirectional ? 2 : 1); ++direction) {
        const std::string suffix = direction ? "_back" : "";
        // The four gates' weights are stacked along axis 0, hence 4 × hidden rows. The backward
        // direction has its own set under the "_back" suffix.
        arguments.emplace_back("weight_ih" + suffix, weight(name + "_weight_ih" + suffix, {4 * hidden, features}, spread).name);
        arguments.emplace_back("weight_hh" + suffix, weight(name + "_weight_hh" + suffix, {4 * hidden, hidden}, spread).name);
        arguments.emplace_back("bias" + suffix, weight(name + "_bias" + suffix, {4 * hidden}, spread).name);
    }
    arguments.emplace_back("direction", builder_.text(name + "_direction", bidirectional ? "bidirectional" : "forward"));
    // With true the operation returns the outputs of every step, which the declared [steps, batch,
    // width] relies on.
    arguments.emplace_back("output_sequence", builder_.flag(name + "_output_sequence", true));
    arguments.emplace_back("recurrent_activation", builder_.text(name + "_recurrent_activation", "sigmoid"));
    arguments.emplace_back("cell_activation", builder_.text(name + "_cell_activation", "tanh"));
    arguments.emplace_back("activation", builder_.text(name + "_activation", "tanh"));
    const auto names = builder_.op("lstm", arguments,
                                   std::vector<Output>{{name, type_, {steps, batch, width}},
                                                       {name + "_h", type_, state},
                                                       {name + "_c", type_, state}});
    // The names come back in the order the outputs were requested: sequence, hidden state, cell
    // state.
    return {{names[0], {steps, batch, width}, type_}, {names[1], state, type_}, {names[2], state, type_}};
}

}  // namespace coreml::programwriter
