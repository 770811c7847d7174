// The Conformer block of NetworkBundles.hpp, in the order of its formulas, alone or as a stack.
#include "tools/mlbundle/ConformerLayers.hpp"

#include <cmath>
#include <optional>
#include <stdexcept>

namespace mlbundle {
namespace {

void requireValidLayout(const ConformerBlock& layout) {
    if (layout.frames < 2 || layout.heads < 1 || layout.model % layout.heads || layout.model % 2 ||
        layout.kernel % 2 == 0 || layout.left < 0 || layout.right < 0)
        throw std::invalid_argument("a Conformer block needs T >= 2, D even and a multiple of H, an odd kernel and "
                                    "a band of non-negative sides");
}

std::map<std::string, double> settingsOf(const ConformerBlock& layout) {
    return {{"frames", double(layout.frames)}, {"model", double(layout.model)}, {"heads", double(layout.heads)},
            {"feed_forward", double(layout.feedForward)}, {"kernel", double(layout.kernel)},
            {"left", double(layout.left)}, {"right", double(layout.right)}, {"base", layout.base},
            {"epsilon", layout.epsilon}, {"mask_penalty", layout.maskPenalty}};
}

// Writes blocks one after another; the position encodings and the band mask are the same for
// every block, so the first block that needs them makes them (unprefixed) and the rest reuse them.
class ConformerWriter {
public:
    ConformerWriter(NetworkWriter& net, const ConformerBlock& layout)
        : net_(net), b_(net.builder()), layout_(layout), T_(layout.frames), D_(layout.model), H_(layout.heads),
          dk_(layout.model / layout.heads) {}

    // One block over x [1, T, D] in the compute type; its names start with `prefix`.
    Value block(const Value& input, const std::string& prefix) {
        prefix_ = prefix;
        Value x = halfStep(input, "ff1");
        x = net_.binary("add", x, attention(net_.layerNorm(x, layout_.epsilon, n("attn_norm"))), n("after_attn"));
        x = net_.binary("add", x, convolution(net_.layerNorm(x, layout_.epsilon, n("conv_norm"))), n("after_conv"));
        x = halfStep(x, "ff2");
        return net_.layerNorm(x, layout_.epsilon, n("final_norm"));
    }

private:
    std::string n(const std::string& name) const { return prefix_ + name; }

    // x + ½ FF(LN(x)).
    Value halfStep(const Value& x, const std::string& stage) {
        const std::string name = n(stage);
        Value h = net_.layerNorm(x, layout_.epsilon, name + "_norm");
        h = net_.unary("silu", net_.linear(h, layout_.feedForward, name + "_up"), name + "_silu");
        h = net_.withScalar("mul", net_.linear(h, D_, name + "_down"), 0.5, name + "_half");
        return net_.binary("add", x, h, name + "_out");
    }

    // [1, T, D] -> [1, H, T, dk].
    Value heads(const Value& x, const std::string& name) {
        return net_.transpose(net_.reshape(x, {1, T_, H_, dk_}, name + "_heads"), {0, 2, 1, 3}, name + "_t");
    }

    Value range(std::int64_t start, std::int64_t end, std::int64_t step, std::int64_t count, const std::string& name) {
        const Value values = net_.op("range_1d",
                                     {{"start", b_.integer(name + "_start", start)},
                                      {"end", b_.integer(name + "_end", end)},
                                      {"step", b_.integer(name + "_step", step)}},
                                     name + "_int", {count}, DataType::int32);
        return net_.cast(values, DataType::float16, name);
    }

    // The sinusoidal encodings of the relative positions T − 1 down to −(T − 1): [2T − 1, D].
    const Value& positionEncodings() {
        if (encodings_) return *encodings_;
        const std::int64_t P = 2 * T_ - 1, half = D_ / 2;
        const Value positions = net_.reshape(range(T_ - 1, -T_, -1, P, "positions"), {P, 1}, "positions_column");
        const Value exponents = range(0, D_, 2, half, "exponents");
        const double rate = -std::log(layout_.base) / static_cast<double>(D_);
        const Value frequencies = net_.unary("exp", net_.withScalar("mul", exponents, rate, "exponents_scaled"), "frequencies");
        const Value angles = net_.binary("mul", positions, frequencies, "angles");
        const Value sines = net_.unary("sin", angles, "angle_sin"), cosines = net_.unary("cos", angles, "angle_cos");
        const Value pairs = net_.op("stack", {{"values", std::vector<std::string>{sines.name, cosines.name}},
                                              {"axis", b_.integer("encoding_axis", 2)}},
                                    "encoding_pairs", {P, half, 2});
        return encodings_.emplace(net_.reshape(pairs, {P, D_}, "encodings"));
    }

    // maskPenalty × (band − 1): 0 inside the band of `left` frames back and `right` ahead.
    const Value& maskBias() {
        if (mask_) return *mask_;
        const Value ones = net_.op("fill", {{"shape", b_.integers("ones_shape", {T_, T_})}, {"value", net_.real("ones_value", 1)}},
                                   "ones", {T_, T_});
        const Value band = net_.op("band_part", {{"x", ones.name},
                                                 {"lower", b_.integer("band_lower", layout_.left)},
                                                 {"upper", b_.integer("band_upper", layout_.right)}},
                                   "band", {T_, T_});
        return mask_.emplace(
            net_.withScalar("mul", net_.withScalar("sub", band, 1, "band_outside"), layout_.maskPenalty, "mask_bias"));
    }

    // scores[t, j] of the 2T − 1 positions -> [t, s] at position j = T − 1 − (t − s): one zero in
    // front of each row, the rows refolded to [2T, T], the first dropped, refolded back, and the
    // first T columns kept.
    Value relativeShift(const Value& scores) {
        const std::int64_t P = 2 * T_ - 1;
        const Value padded = net_.op("pad", {{"x", scores.name},
                                             {"pad", b_.integers(n("shift_pad"), {0, 0, 0, 0, 0, 0, 1, 0})},
                                             {"mode", b_.text(n("shift_mode"), "constant")},
                                             {"constant_val", net_.real(n("shift_value"), 0)}},
                                     n("shift_padded"), {1, H_, T_, P + 1});
        const Value folded = net_.reshape(padded, {1, H_, P + 1, T_}, n("shift_folded"));
        const Value dropped = net_.sliceByIndex(folded, {0, 0, 1, 0}, {1, H_, P + 1, T_}, n("shift_dropped"));
        const Value unfolded = net_.reshape(dropped, {1, H_, T_, P}, n("shift_unfolded"));
        return net_.sliceByIndex(unfolded, {0, 0, 0, 0}, {1, H_, T_, T_}, n("shift_kept"));
    }

    Value matmul(const Value& x, const Value& y, bool transposeY, const Shape& shape, const std::string& name) {
        return net_.op("matmul", {{"x", x.name}, {"y", y.name},
                                  {"transpose_x", b_.flag(name + "_transpose_x", false)},
                                  {"transpose_y", b_.flag(name + "_transpose_y", transposeY)}},
                       name, shape);
    }

    Value attention(const Value& h) {
        const std::int64_t P = 2 * T_ - 1;
        const Value q = net_.reshape(net_.linear(h, D_, n("attn_q")), {1, T_, H_, dk_}, n("attn_q_heads"));
        const Value k = heads(net_.linear(h, D_, n("attn_k")), n("attn_k"));
        const Value v = heads(net_.linear(h, D_, n("attn_v")), n("attn_v"));
        const double spread = 1 / std::sqrt(static_cast<double>(dk_));
        const Value u = net_.weight(n("attn_pos_bias_u"), {H_, dk_}, spread);
        const Value w = net_.weight(n("attn_pos_bias_v"), {H_, dk_}, spread);
        const Value qu = net_.transpose(net_.binary("add", q, u, n("attn_qu")), {0, 2, 1, 3}, n("attn_qu_t"));
        const Value qv = net_.transpose(net_.binary("add", q, w, n("attn_qv")), {0, 2, 1, 3}, n("attn_qv_t"));

        const Value p =
            net_.reshape(net_.linear(positionEncodings(), D_, n("attn_pos"), false), {P, H_, dk_}, n("attn_pos_heads"));
        const Value pt = net_.transpose(p, {1, 2, 0}, n("attn_pos_t"));  // [H, dk, 2T − 1]

        const Value content = matmul(qu, k, true, {1, H_, T_, T_}, n("scores_content"));
        const Value position = relativeShift(matmul(qv, pt, false, {1, H_, T_, P}, n("scores_position")));
        Value scores = net_.binary("add", content, position, n("scores_sum"));
        scores = net_.withScalar("mul", scores, 1 / std::sqrt(static_cast<double>(dk_)), n("scores_scaled"));
        scores = net_.binary("add", scores, maskBias(), n("scores_masked"));
        const Value weights = net_.op("softmax", {{"x", scores.name}, {"axis", b_.integer(n("softmax_axis"), -1)}},
                                      n("attn_weights"), scores.shape);
        const Value context = matmul(weights, v, false, {1, H_, T_, dk_}, n("attn_context"));
        const Value joined =
            net_.reshape(net_.transpose(context, {0, 2, 1, 3}, n("attn_context_t")), {1, T_, D_}, n("attn_joined"));
        return net_.linear(joined, D_, n("attn_out"));
    }

    Value convolution(const Value& h) {
        const Value channels = net_.transpose(h, {0, 2, 1}, n("conv_in"));  // [1, D, T]
        const Value widened = net_.conv(channels, 2 * D_, {1}, {}, n("conv_pw1"));
        const auto halves = b_.op("split", {{"x", widened.name},
                                            {"num_splits", b_.integer(n("glu_splits"), 2)},
                                            {"axis", b_.integer(n("glu_axis"), 1)}},
                                  std::vector<Output>{{n("glu_a"), net_.type(), {1, D_, T_}},
                                                      {n("glu_b"), net_.type(), {1, D_, T_}}});
        const Value a{halves[0], {1, D_, T_}, net_.type()}, gate{halves[1], {1, D_, T_}, net_.type()};
        const Value glu = net_.binary("mul", a, net_.unary("sigmoid", gate, n("glu_gate")), n("glu"));
        const std::int64_t side = (layout_.kernel - 1) / 2;
        Value x = net_.conv(glu, D_, {layout_.kernel}, {.pads = {side, side}, .groups = D_}, n("conv_dw"));
        x = net_.unary("silu", net_.batchNorm(x, layout_.epsilon, n("conv_bn")), n("conv_silu"));
        x = net_.conv(x, D_, {1}, {}, n("conv_pw2"));
        return net_.transpose(x, {0, 2, 1}, n("conv_out"));
    }

    NetworkWriter& net_;
    BundleBuilder& b_;
    const ConformerBlock& layout_;
    std::int64_t T_, D_, H_, dk_;
    std::string prefix_;
    std::optional<Value> encodings_, mask_;
};

}  // namespace

Value writeConformerLayers(NetworkWriter& net, const Value& x, const ConformerBlock& layout, std::int64_t layers) {
    requireValidLayout(layout);
    if (layers < 1) throw std::invalid_argument("a Conformer stack needs at least one layer");
    if (x.type != net.type() || x.shape != Shape{1, layout.frames, layout.model})
        throw std::invalid_argument("Conformer layers take [1, T, D] in the network's compute type");
    ConformerWriter writer(net, layout);
    Value y = x;
    for (std::int64_t layer = 0; layer < layers; ++layer) y = writer.block(y, conformerLayerPrefix(layer));
    return y;
}

std::string conformerLayerPrefix(std::int64_t layer) { return "layer" + std::to_string(layer) + "_"; }

NetworkDescription writeConformerBlock(BundleBuilder& builder, const ConformerBlock& layout) {
    requireValidLayout(layout);
    NetworkDescription description{.kind = "conformer_block", .computeType = DataType::float16,
                                   .settings = settingsOf(layout)};
    NetworkWriter net(builder, description);
    net.writeProductWeightsInInt8(layout.int8Weights);
    const Value features = net.input("features", {1, layout.frames, layout.model});
    const Value x = net.cast(features, DataType::float16, "x");
    net.output(net.cast(ConformerWriter(net, layout).block(x, ""), DataType::float32, "encoded"));
    return description;
}

NetworkDescription writeConformerEncoder(BundleBuilder& builder, const ConformerBlock& layout, std::int64_t layers) {
    NetworkDescription description{.kind = "conformer_encoder", .computeType = DataType::float16,
                                   .settings = settingsOf(layout)};
    description.settings["layers"] = double(layers);
    NetworkWriter net(builder, description);
    const Value features = net.input("features", {1, layout.frames, layout.model});
    const Value x = net.cast(features, DataType::float16, "x");
    net.output(net.cast(writeConformerLayers(net, x, layout, layers), DataType::float32, "encoded"));
    return description;
}

}  // namespace mlbundle
