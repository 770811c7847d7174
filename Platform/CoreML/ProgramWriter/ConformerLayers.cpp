// The Conformer blocks and the subsampling front of a FastConformer encoder, in the order of their
// formulas (ConformerLayers.hpp).
#include "Platform/CoreML/ProgramWriter/ConformerLayers.hpp"

#include <cmath>
#include <optional>
#include <stdexcept>

namespace coreml::programwriter {
namespace {

void requireValidLayout(const ConformerBlock& layout) {
    // The heads test comes before the remainder by heads, so zero heads throw instead of dividing
    // by zero. D must be even because the encodings are sine and cosine pairs, and the kernel odd
    // so that equal padding on both sides keeps the number of frames.
    if (layout.frames < 2 || layout.heads < 1 || layout.model % layout.heads || layout.model % 2 ||
        layout.kernel % 2 == 0 || layout.left < 0 || layout.right < 0)
        throw std::invalid_argument("a Conformer block needs T >= 2, D even and a multiple of H, an odd kernel and "
                                    "a band of non-negative sides");
}

// Which of x's frames along `axis` lie below `length` (int32 [1]): 1 or 0 in the writer's
// compute type, [frames].
Value validFrames(NetworkWriter& net, const Value& x, std::int64_t axis, const Value& length, const std::string& name) {
    BundleBuilder& b = net.builder();
    // The count is read from the value at run time, while the shape given to the range is only the
    // declared size; the mask then fits inputs of another length.
    const Value count = net.sizeOf(x, axis, name + "_count");
    const Value ids = net.op("range_1d",
                             {{"start", b.integer(name + "_start", 0)}, {"end", count.name}, {"step", b.integer(name + "_step", 1)}},
                             name + "_ids", {x.shape.at(std::size_t(axis))}, DType::int32);
    // Frame ids start at 0, so a strict comparison keeps exactly `length` frames: length 3 over 5
    // frames gives 1, 1, 1, 0, 0.
    const Value below = net.op("less", {{"x", ids.name}, {"y", length.name}}, name + "_below", ids.shape, DType::boolean);
    return net.cast(below, net.type(), name);
}

// `valid` [frames] spread over x's other axes (all of size one) and multiplied in: frames past
// the valid ones become zeros.
Value maskedFrames(NetworkWriter& net, const Value& x, std::int64_t axis, const Value& valid, const std::string& name) {
    // For an image of rank 4 and axis 2 the axes are 0, 1 and 3, which turns [T] into [1, 1, T, 1]
    // so that the product broadcasts over channels and bands.
    std::vector<std::int64_t> axes;
    Shape shape;
    for (std::int64_t k = 0; k < std::int64_t(x.shape.size()); ++k) {
        if (k != axis) axes.push_back(k);
        shape.push_back(k == axis ? valid.shape.at(0) : 1);
    }
    const Value spread = net.op("expand_dims", {{"x", valid.name}, {"axes", net.builder().integers(name + "_axes", axes)}},
                                name + "_mask", shape);
    return net.binary("mul", x, spread, name);
}

// The frames a 3-tap convolution of stride 2 with one zero either side makes of `length`:
// ⌊(length − 1) / 2⌋ + 1.
Value halvedLength(NetworkWriter& net, const Value& length, const std::string& name) {
    // The division has to round down, not toward zero: length 0 gives floor(-1 / 2) + 1 = 0, where
    // truncation would give 1. Lengths 7 and 8 both give 4.
    return net.withInteger("add", net.withInteger("floor_div", net.withInteger("sub", length, 1, name + "_less"), 2, name + "_half"),
                           1, name);
}

// Writes blocks one after another; the position encodings and the band mask are the same for
// every block, so the first block that needs them makes them (unprefixed) and the rest reuse them.
// Every size along the frames is read off the values when the program runs (the declared sizes
// are those of `layout.frames`), so the blocks mean the same at any number of frames; the
// position encodings are made for `layout.frames` and the middle 2T − 1 of them taken. With a
// length, frames past it are masked: no query attends to them and the depthwise convolution
// reads zeros in their place, so the frames before it come out as they would alone.
class ConformerWriter {
public:
    // The network and the layout are held by reference and must outlive the writer. A writer
    // serves one stack, since the values it shares between blocks are cached in its members.
    ConformerWriter(NetworkWriter& net, const ConformerBlock& layout, std::optional<Value> length)
        : net_(net), b_(net.builder()), layout_(layout), T_(layout.frames), D_(layout.model), H_(layout.heads),
          dk_(layout.model / layout.heads), length_(std::move(length)) {}

    // One block over x [1, T, D] in the compute type; its names start with `prefix`.
    Value block(const Value& input, const std::string& prefix) {
        // Made by the first block only and before prefix_ is set, with names that carry no prefix.
        // Later blocks have the same number of frames, so they can reuse both the count and the
        // mask.
        if (!frames_) {
            frames_ = net_.sizeOf(input, 1, "frames");
            if (length_) valid_ = validFrames(net_, input, 1, *length_, "frames_valid");
        }
        // n() reads this member, so it has to be set before any stage of the block is named.
        prefix_ = prefix;
        Value x = halfStep(input, "ff1");
        // Each stage normalizes its input and adds its result back to the unnormalized x; only the
        // final norm is applied to the sum itself. The names tie weights to their stages, so the
        // order and the names must stay in step.
        x = net_.binary("add", x, attention(net_.layerNorm(x, layout_.epsilon, n("attn_norm"))), n("after_attn"));
        x = net_.binary("add", x, convolution(net_.layerNorm(x, layout_.epsilon, n("conv_norm"))), n("after_conv"));
        x = halfStep(x, "ff2");
        return net_.layerNorm(x, layout_.epsilon, n("final_norm"));
    }

private:
    std::string n(const std::string& name) const { return prefix_ + name; }

    // x + ½ FF(LN(x)).
    Value halfStep(const Value& x, const std::string& stage) {
        // Both feed-forward stages come through here, told apart by the stage name that heads
        // every name below.
        const std::string name = n(stage);
        Value h = net_.layerNorm(x, layout_.epsilon, name + "_norm");
        h = net_.unary("silu", net_.linear(h, layout_.feedForward, name + "_up", layout_.biases), name + "_silu");
        h = net_.withScalar("mul", net_.linear(h, D_, name + "_down", layout_.biases), 0.5, name + "_half");
        return net_.binary("add", x, h, name + "_out");
    }

    // [1, T, D] -> [1, H, T, dk].
    Value heads(const Value& x, const std::string& name) {
        // The -1 leaves the frame count to be inferred at run time; H and dk are fixed by the
        // layout.
        return net_.transpose(net_.reshape(x, {1, -1, H_, dk_}, name + "_heads"), {0, 2, 1, 3}, name + "_t");
    }

    Value range(std::int64_t start, std::int64_t end, std::int64_t step, std::int64_t count, const std::string& name) {
        // `end` is exclusive, and `count` must be worked out by the caller to match the three
        // bounds, since it is only declared here and not derived.
        const Value values = net_.op("range_1d",
                                     {{"start", b_.integer(name + "_start", start)},
                                      {"end", b_.integer(name + "_end", end)},
                                      {"step", b_.integer(name + "_step", step)}},
                                     name + "_int", {count}, DType::int32);
        return net_.cast(values, DType::float16, name);
    }

    // The sinusoidal encodings of the relative positions T − 1 down to −(T − 1): [2T − 1, D].
    const Value& positionEncodings() {
        // Returns a reference into the cache, which stays valid because the optional is filled
        // once and never reset. The other cached helpers follow the same pattern.
        if (encodings_) return *encodings_;
        const std::int64_t P = 2 * T_ - 1, half = D_ / 2;
        // With T = 4 this runs 3, 2, 1, 0, -1, -2, -3: seven values, the end -T being excluded. As
        // a [P, 1] column it multiplies with the frequencies into a [P, D / 2] table of angles.
        const Value positions = net_.reshape(range(T_ - 1, -T_, -1, P, "positions"), {P, 1}, "positions_column");
        const Value exponents = range(0, D_, 2, half, "exponents");
        // exp(e × rate) equals base^(-e / D) for the even exponents e = 0, 2, ..., D - 2, so the
        // first frequency is 1 and the later ones fall off geometrically.
        const double rate = -std::log(layout_.base) / static_cast<double>(D_);
        const Value frequencies = net_.unary("exp", net_.withScalar("mul", exponents, rate, "exponents_scaled"), "frequencies");
        const Value angles = net_.binary("mul", positions, frequencies, "angles");
        const Value sines = net_.unary("sin", angles, "angle_sin"), cosines = net_.unary("cos", angles, "angle_cos");
        // Stacking on a new last axis and then flattening interleaves the two: sin 0, cos 0, sin
        // 1, cos 1 and so on. Concatenating them instead would order the features differently from
        // what the projection weights expect.
        const Value pairs = net_.op("stack", {{"values", std::vector<std::string>{sines.name, cosines.name}},
                                              {"axis", b_.integer("encoding_axis", 2)}},
                                    "encoding_pairs", {P, half, 2});
        return encodings_.emplace(net_.reshape(pairs, {P, D_}, "encodings"));
    }

    // Where the running frames' 2t − 1 positions lie among the 2T − 1 encoded: from T − t on.
    const std::pair<Value, Value>& positionWindow() {
        if (window_) return *window_;
        // For T = 4 and t = 3 the window is [1, 6), which holds the five positions 2 down to -2.
        // When t equals T it is [0, 2T - 1), the whole table.
        const Value from = net_.withInteger("add", net_.withInteger("mul", *frames_, -1, "window_back"), T_, "window_from");
        const Value to = net_.withInteger("add", *frames_, T_ - 1, "window_to");
        // The bounds follow the [H, dk, 2T - 1] layout of positionKeys: the first two axes are
        // taken whole and only the last is cut.
        return window_.emplace(net_.joined({net_.integers("window_lead_begin", {0, 0}), from}, "window_begin"),
                               net_.joined({net_.integers("window_lead_end", {H_, dk_}), to}, "window_end"));
    }

    // maskPenalty × (band − 1): 0 inside the band of `left` frames back and `right` ahead (and,
    // with a length, between valid frames).
    const Value& maskBias() {
        if (mask_) return *mask_;
        // The square is filled at the running size t × t; [T, T] is just its declared shape.
        const Value square = net_.joined({*frames_, *frames_}, "ones_shape");
        const Value ones = net_.op("fill", {{"shape", square.name}, {"value", net_.real("ones_value", 1)}}, "ones", {T_, T_});
        // Rows are queries and columns are keys, so query i keeps keys i - left to i + right. With
        // left 2 and right 1, query 5 sees keys 3 to 6.
        Value band = net_.op("band_part", {{"x", ones.name},
                                           {"lower", b_.integer("band_lower", layout_.left)},
                                           {"upper", b_.integer("band_upper", layout_.right)}},
                             "band", {T_, T_});
        if (valid_) {
            // The same flags are used once as a column and once as a row, so an entry survives
            // only if both its query and its key are valid frames.
            const Value rows = net_.op("expand_dims", {{"x", valid_->name}, {"axes", b_.integers("valid_rows_axes", {1})}},
                                       "valid_rows", {T_, 1});
            const Value columns = net_.op("expand_dims", {{"x", valid_->name}, {"axes", b_.integers("valid_columns_axes", {0})}},
                                          "valid_columns", {1, T_});
            band = net_.binary("mul", net_.binary("mul", band, rows, "band_valid_rows"), columns, "band_valid");
        }
        // Entries outside the band become -maskPenalty, to be added to the scores before the
        // softmax. Added there, the penalty leaves the allowed keys to share the weight among
        // themselves.
        return mask_.emplace(
            net_.withScalar("mul", net_.withScalar("sub", band, 1, "band_outside"), layout_.maskPenalty, "mask_bias"));
    }

    // The shapes the relative shift folds its scores through: [1, H, 2t, t], [1, H, t, 2t − 1]
    // and [1, H, t, t].
    struct ShiftShapes {
        Value folded, unfolded, kept;
    };
    // Shared by the blocks because the shapes depend on t and H alone. For t = 3 they are [1, H,
    // 6, 3], [1, H, 3, 5] and [1, H, 3, 3].
    const ShiftShapes& shiftShapes() {
        if (shift_) return *shift_;
        const Value lead = net_.integers("shift_lead", {1, H_});
        const Value rows = net_.withInteger("mul", *frames_, 2, "shift_rows");
        const Value span = net_.withInteger("sub", rows, 1, "shift_span");
        return shift_.emplace(ShiftShapes{net_.joined({lead, rows, *frames_}, "shift_folded_shape"),
                                          net_.joined({lead, *frames_, span}, "shift_unfolded_shape"),
                                          net_.joined({lead, *frames_, *frames_}, "shift_kept_shape")});
    }

    // scores[t, j] of the 2T − 1 positions -> [t, s] at position j = T − 1 − (t − s): one zero in
    // front of each row, the rows refolded to [2T, T], the first dropped, refolded back, and the
    // first T columns kept.
    Value relativeShift(const Value& scores) {
        // With T = 2, rows a b c and d e f become 0 a b c and 0 d e f. Refolded to width 2 they
        // read 0 a, b c, 0 d, e f; without the first row and refolded to width 3 they are b c 0
        // and d e f. The first two columns, b c and d e, are the scores for relative positions 0,
        // -1 and 1, 0.
        const std::int64_t P = 2 * T_ - 1;
        const ShiftShapes& shapes = shiftShapes();
        // The pad list holds a before and after pair per axis, so only the last pair matters: one
        // zero in front of the last axis and none behind.
        const Value padded = net_.op("pad", {{"x", scores.name},
                                             {"pad", b_.integers(n("shift_pad"), {0, 0, 0, 0, 0, 0, 1, 0})},
                                             {"mode", b_.text(n("shift_mode"), "constant")},
                                             {"constant_val", net_.real(n("shift_value"), 0)}},
                                     n("shift_padded"), {1, H_, T_, P + 1});
        const Value folded = net_.reshape(padded, shapes.folded, {1, H_, P + 1, T_}, n("shift_folded"));
        // The end is the full folded shape, so starting at row 1 removes just the first row and
        // leaves 2t - 1 rows of t, exactly what t rows of 2t - 1 need.
        const Value dropped = net_.sliceByIndex(folded, net_.integers(n("shift_dropped_begin"), {0, 0, 1, 0}), shapes.folded,
                                                {1, H_, P, T_}, n("shift_dropped"));
        const Value unfolded = net_.reshape(dropped, shapes.unfolded, {1, H_, T_, P}, n("shift_unfolded"));
        // Columns past t hold leftovers of the shift, such as the zero and the f in the example
        // above, and must not reach the softmax.
        return net_.sliceByIndex(unfolded, net_.integers(n("shift_kept_begin"), {0, 0, 0, 0}), shapes.kept, {1, H_, T_, T_},
                                 n("shift_kept"));
    }

    Value matmul(const Value& x, const Value& y, bool transposeY, const Shape& shape, const std::string& name) {
        return net_.op("matmul", {{"x", x.name}, {"y", y.name},
                                  {"transpose_x", b_.flag(name + "_transpose_x", false)},
                                  {"transpose_y", b_.flag(name + "_transpose_y", transposeY)}},
                       name, shape);
    }

    Value attention(const Value& h) {
        const std::int64_t P = 2 * T_ - 1;
        // The queries stay in [1, T, H, dk] until the biases are added, because a [H, dk] bias
        // broadcasts over the last two axes. Transposing first would line it up with the wrong
        // axes.
        const Value q = net_.reshape(net_.linear(h, D_, n("attn_q"), layout_.biases), {1, -1, H_, dk_}, n("attn_q_heads"));
        const Value k = heads(net_.linear(h, D_, n("attn_k"), layout_.biases), n("attn_k"));
        const Value v = heads(net_.linear(h, D_, n("attn_v"), layout_.biases), n("attn_v"));
        const double spread = 1 / std::sqrt(static_cast<double>(dk_));
        const Value u = net_.weight(n("attn_pos_bias_u"), {H_, dk_}, spread);
        const Value w = net_.weight(n("attn_pos_bias_v"), {H_, dk_}, spread);
        // The two biased copies have separate uses: qu is scored against the keys, qv against the
        // relative positions.
        const Value qu = net_.transpose(net_.binary("add", q, u, n("attn_qu")), {0, 2, 1, 3}, n("attn_qu_t"));
        const Value qv = net_.transpose(net_.binary("add", q, w, n("attn_qv")), {0, 2, 1, 3}, n("attn_qv_t"));

        // The full table is cut to the running window before it is multiplied, so relativeShift
        // receives 2t - 1 columns, the width its shapes rely on.
        const Value all = positionKeys();  // [H, dk, 2T − 1]
        const auto& [from, to] = positionWindow();
        const Value pt = net_.sliceByIndex(all, from, to, all.shape, n("attn_pos_window"));

        // Keys are [1, H, T, dk] and need the transpose; the position keys already have dk before
        // the positions, so their product does not.
        const Value content = matmul(qu, k, true, {1, H_, T_, T_}, n("scores_content"));
        const Value position = relativeShift(matmul(qv, pt, false, {1, H_, T_, P}, n("scores_position")));
        Value scores = net_.binary("add", content, position, n("scores_sum"));
        // Scaling comes before the mask, so the penalty goes in at full size. For dk = 64 the
        // factor is 1/8.
        scores = net_.withScalar("mul", scores, 1 / std::sqrt(static_cast<double>(dk_)), n("scores_scaled"));
        scores = net_.binary("add", scores, maskBias(), n("scores_masked"));
        // The softmax runs over the last axis, the keys, so the weights of one query add up to
        // one.
        const Value weights = net_.op("softmax", {{"x", scores.name}, {"axis", b_.integer(n("softmax_axis"), -1)}},
                                      n("attn_weights"), scores.shape);
        const Value context = matmul(weights, v, false, {1, H_, T_, dk_}, n("attn_context"));
        // Heads move back behind the frames before the reshape, so that H × dk merges into D;
        // without the transpose, values of different frames would be mixed.
        const Value joined =
            net_.reshape(net_.transpose(context, {0, 2, 1, 3}, n("attn_context_t")), {1, -1, D_}, n("attn_joined"));
        return net_.linear(joined, D_, n("attn_out"), layout_.biases);
    }

    // The block's projected position encodings, [H, dk, 2T − 1].
    Value positionKeys() {
        const std::int64_t P = 2 * T_ - 1;
        // Given keys are a weight of the block in the final layout. The sinusoidal table and its
        // projection are then not written, since positionEncodings is never called on this path.
        if (layout_.positionKeysGiven) return net_.weight(n("attn_pos_keys"), {H_, dk_, P}, 1 / std::sqrt(double(dk_)));
        // This projection has no bias whatever layout_.biases says.
        const Value p =
            net_.reshape(net_.linear(positionEncodings(), D_, n("attn_pos"), false), {P, H_, dk_}, n("attn_pos_heads"));
        // The order 1, 2, 0 turns [P, H, dk] into [H, dk, P], the layout that positionWindow and
        // the product with qv assume.
        return net_.transpose(p, {1, 2, 0}, n("attn_pos_t"));
    }

    Value convolution(const Value& h) {
        const Value channels = net_.transpose(h, {0, 2, 1}, n("conv_in"));  // [1, D, T]
        // Twice D channels are made because the gated unit below halves them again: one half
        // carries values, the other their gates.
        const Value widened = net_.conv(channels, 2 * D_, {1}, {}, n("conv_pw1"), layout_.biases);
        const auto halves = b_.op("split", {{"x", widened.name},
                                            {"num_splits", b_.integer(n("glu_splits"), 2)},
                                            {"axis", b_.integer(n("glu_axis"), 1)}},
                                  std::vector<Output>{{n("glu_a"), net_.type(), {1, D_, T_}},
                                                      {n("glu_b"), net_.type(), {1, D_, T_}}});
        // The multi-output op returns names alone, so shape and type are attached here and must
        // repeat what the split declared.
        const Value a{halves[0], {1, D_, T_}, net_.type()}, gate{halves[1], {1, D_, T_}, net_.type()};
        Value glu = net_.binary("mul", a, net_.unary("sigmoid", gate, n("glu_gate")), n("glu"));
        // The mask goes right before the depthwise convolution, the one layer of this stage whose
        // kernel spans several frames. Applied later, padding would already have leaked into the
        // last valid frames.
        if (valid_) glu = maskedFrames(net_, glu, 2, *valid_, n("glu_valid"));
        // A kernel of 9 pads 4 on each side, so the output has as many frames as the input and can
        // be added back to x.
        const std::int64_t side = (layout_.kernel - 1) / 2;
        Value x = net_.conv(glu, D_, {layout_.kernel}, {.pads = {side, side}, .groups = D_}, n("conv_dw"), layout_.biases);
        x = net_.unary("silu", net_.batchNorm(x, layout_.epsilon, n("conv_bn")), n("conv_silu"));
        x = net_.conv(x, D_, {1}, {}, n("conv_pw2"), layout_.biases);
        return net_.transpose(x, {0, 2, 1}, n("conv_out"));
    }

    NetworkWriter& net_;
    BundleBuilder& b_;
    // A reference, not a copy: the writer reads the layout again during every block.
    const ConformerBlock& layout_;
    std::int64_t T_, D_, H_, dk_;
    std::optional<Value> length_;
    std::string prefix_;
    // Empty until first needed; valid_ stays empty when there is no length, and that is how
    // maskBias and convolution know to leave out the masking.
    std::optional<Value> frames_, valid_, encodings_, mask_;
    std::optional<std::pair<Value, Value>> window_;
    std::optional<ShiftShapes> shift_;
};

}  // namespace

Value writeConformerBlock(NetworkWriter& net, const Value& x, const ConformerBlock& layout, const std::string& prefix) {
    requireValidLayout(layout);
    // The writer lasts for this one call, so its unprefixed shared values are written by each
    // call. A stack should go through writeConformerLayers, which keeps a single writer.
    return ConformerWriter(net, layout, std::nullopt).block(x, prefix);
}

Value writeConformerLayers(NetworkWriter& net, const Value& x, const ConformerBlock& layout, std::int64_t layers,
                           const std::optional<Value>& length) {
    requireValidLayout(layout);
    if (layers < 1) throw std::invalid_argument("a Conformer stack needs at least one layer");
    // The declared frames must equal layout.frames, because the shapes and the encoding table are
    // computed from it; the program may still run on other sizes.
    if (x.type != net.type() || x.shape != Shape{1, layout.frames, layout.model})
        throw std::invalid_argument("Conformer layers take [1, T, D] in the network's compute type");
    ConformerWriter writer(net, layout, length);
    Value y = x;
    // One writer serves all layers, so the first writes the shared values and the prefix keeps the
    // names of the layers apart.
    for (std::int64_t layer = 0; layer < layers; ++layer) y = writer.block(y, conformerLayerPrefix(layer));
    return y;
}

// Equals three halvings that round up: 100 mel frames go 50, 25, 13, and (100 + 7) / 8 is 13 as
// well.
std::int64_t subsampledFrames(std::int64_t melFrames) { return (melFrames + 7) / 8; }

SubsampledFeatures writeConvolutionSubsampling(NetworkWriter& net, const Value& mel, const ConvolutionSubsampling& front,
                                               std::int64_t model, const std::optional<Value>& melLength) {
    // The rank is tested first so that the indexing after it stays in range. A multiple of 8 bands
    // halves evenly three times, as in 80, 40, 20, 10.
    if (mel.shape.size() != 3 || mel.shape[0] != 1 || mel.shape[1] != front.bands || front.bands < 8 ||
        front.bands % 8 || front.channels < 1 || mel.shape[2] < 1)
        throw std::invalid_argument("the subsampling front takes [1, M, N] features, M a multiple of 8");
    const std::int64_t M = front.bands, C = front.channels;
    const ConvOptions halving{.strides = {2, 2}, .pads = {1, 1, 1, 1}};
    // Frames become the image's height and bands its width, with a single channel, so axis 2 is
    // the frame axis in every masking call below.
    Value x = net.reshape(net.transpose(mel, {0, 2, 1}, "subsampling_in"), {1, 1, -1, M}, "subsampling_image");
    // With a length, the frames past it are zeros at every stage, as they are past the end of a
    // shorter input: ⌊(n − 1) / 2⌋ + 1 frames of n after each halving.
    std::optional<Value> length;
    // `length` is captured by reference, so each call masks with the value current at that moment.
    // It has to be halved after a strided convolution and before its output is masked; without a
    // length the image passes through untouched.
    const auto masked = [&](const Value& image, const std::string& name) {
        return length ? maskedFrames(net, image, 2, validFrames(net, image, 2, *length, name + "_frames"), name) : image;
    };
    if (melLength) {
        const Value count = net.sizeOf(mel, 2, "subsampling_mel_frames");
        // The given length is clamped to 0 and the real number of frames, so an input of -5 counts
        // as 0 and one beyond the end as all frames.
        const Value atLeastNone = net.op("maximum", {{"x", melLength->name}, {"y", net.builder().integer("subsampling_none", 0)}},
                                         "subsampling_length_floor", {1}, DType::int32);
        length = net.op("minimum", {{"x", atLeastNone.name}, {"y", count.name}}, "subsampling_length0", {1}, DType::int32);
        // The input is masked too, since the first 3 x 3 kernel would otherwise read padding next
        // to the last valid frame.
        x = masked(x, "subsampling_valid0");
    }
    x = net.conv(x, C, {3, 3}, halving, "subsampling_conv1");
    if (length) length = halvedLength(net, *length, "subsampling_length1");
    x = net.unary("relu", masked(x, "subsampling_valid1"), "subsampling_relu1");
    for (const std::string stage : {"2", "3"}) {
        // A copy of the shared options, so setting the groups here leaves the first convolution's
        // form alone. One group per channel makes it depthwise.
        ConvOptions depthwise = halving;
        depthwise.groups = C;
        x = net.conv(x, C, {3, 3}, depthwise, "subsampling_dw" + stage);
        if (length) length = halvedLength(net, *length, "subsampling_length" + stage);
        x = masked(x, "subsampling_dw_valid" + stage);
        // This 1 x 1 convolution has no stride and keeps the frame count, so the length is not
        // halved again before the mask after it.
        x = net.conv(x, C, {1, 1}, {}, "subsampling_pw" + stage);
        x = net.unary("relu", masked(x, "subsampling_pw_valid" + stage), "subsampling_relu" + stage);
    }
    // Three halvings leave M / 8 bands, read here off the declared shape.
    const std::int64_t bands = x.shape[3];
    // Channels are placed before bands when flattening, so a frame's vector lists all bands of
    // channel 0, then those of channel 1. The input order of the output projection's weights
    // depends on this.
    const Value rows = net.reshape(net.transpose(x, {0, 2, 1, 3}, "subsampling_rows"), {1, -1, C * bands},
                                   "subsampling_flat");
    // The returned length counts subsampled frames, and is empty if no mel length came in.
    return {net.linear(rows, model, "subsampling_out"), length};
}

std::string conformerLayerPrefix(std::int64_t layer) { return "layer" + std::to_string(layer) + "_"; }

void writeRecognizerEncoder(NetworkWriter& net, const RecognizerEncoder& encoder) {
    BundleBuilder& b = net.builder();
    const std::int64_t M = encoder.front.bands, N = encoder.melFrames;
    // Checked before any input is declared. With 100 mel frames the blocks must be laid out for
    // 13.
    if (subsampledFrames(N) != encoder.block.frames)
        throw std::invalid_argument("the encoder's mel frames do not subsample to its blocks' frames");
    const Value mel{b.input("mel", DType::float32, {1, M, N}), {1, M, N}, DType::float32};
    const Value melLength{b.input("mel_length", DType::int32, {1}), {1}, DType::int32};
    // The mel input is fp32 at the program's boundary and cast here, so the layers run in the
    // network's compute type.
    const SubsampledFeatures subsampled =
        writeConvolutionSubsampling(net, net.cast(mel, net.type(), "mel_" + mlprogram::dtypeName(net.type())), encoder.front,
                                    encoder.block.model, melLength);
    // The subsampled length goes along, so attention and the depthwise convolutions ignore the
    // frames that come from padding.
    const Value layers = writeConformerLayers(net, subsampled.frames, encoder.block, encoder.layers, subsampled.length);
    // The result returns to fp32 and turns from [1, T, D] to [1, D, T], under the output name
    // "encoder".
    const Value encoded = net.transpose(net.cast(layers, DType::float32, "encoded"), {0, 2, 1}, "encoder");
    // The identity gives the length a stable output name. Dereferencing it is valid because a mel
    // length was passed in above, so the front has set it.
    const std::string length =
        b.op("identity", {{"x", subsampled.length->name}}, {"encoder_length", DType::int32, {1}});
    b.output(encoded.name);
    b.output(length);
}

}  // namespace coreml::programwriter
