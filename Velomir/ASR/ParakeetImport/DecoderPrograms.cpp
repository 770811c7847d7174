// The prediction network and the joint, in fp32 as the checkpoint computes them; beside an int8
// encoder their weights are int8 too: the products' per output channel, the embedding per token
// (its gather widens the one row it reads).
#include "Velomir/ASR/ParakeetImport/ParakeetPrograms.hpp"

#include "Platform/CoreML/ProgramWriter/BundleBuilder.hpp"

namespace velomir::ParakeetPrograms {
namespace {

using coreml::mlprogram::DType;
using coreml::programwriter::Arg;
using coreml::programwriter::BundleBuilder;
using coreml::programwriter::Output;
using coreml::programwriter::Shape;
using DataType = DType;

// The program's fp32 constants from the checkpoint's tensors (checked at opening to be of these
// shapes), and the operations both programs write.
class CheckpointProgramWriter {
public:
    // Only int8 switches the products to int8; any other precision writes them as fp32. The
    // builder and the checkpoint are held by reference, so both must outlive the writer.
    CheckpointProgramWriter(BundleBuilder& b, const ParakeetCheckpoint& checkpoint, ParakeetEncoderPrecision precision)
        : b_(b), checkpoint_(checkpoint), int8Products_(precision == ParakeetEncoderPrecision::int8) {}

    // Copies a checkpoint tensor unchanged: `name` is the checkpoint's name for it, `valueName`
    // the name it gets in the program.
    std::string tensor(const std::string& name, const Shape& shape, const std::string& valueName) {
        return b_.weight(valueName, DataType::float32, shape, checkpoint_.tensor(name));
    }
    // A product's weight (or the embedding's table): int8 per output channel (per token) beside
    // an int8 encoder.
    std::string productWeight(const std::string& name, const Shape& shape, const std::string& valueName) {
        if (!int8Products_) return tensor(name, shape, valueName);
        // The last argument is the axis that gets its own scale. On axis 0 that is one per output
        // row of an [out, in] product and one per token of the [rows, W] embedding. The value is
        // still declared fp32, so the operations that use it are written the same way at either
        // precision.
        return b_.affineWeight(valueName, DataType::float32, shape, checkpoint_.tensor(name), 0);
    }
    // For values no single checkpoint tensor holds, such as the summed LSTM biases. They stay fp32
    // even beside an int8 encoder.
    std::string weight(const std::string& valueName, const Shape& shape, const std::vector<float>& values) {
        return b_.weight(valueName, DataType::float32, shape, values);
    }
    std::string linear(const std::string& x, const std::string& weight, const std::string& bias, const Shape& shape,
                       const std::string& name) {
        std::vector<Arg> arguments{{"x", x}, {"weight", weight}};
        // An empty name means no bias, and the argument is then left out altogether.
        if (!bias.empty()) arguments.emplace_back("bias", bias);
        return b_.op("linear", arguments, {name, DataType::float32, shape});
    }
    std::string reshape(const std::string& x, const Shape& shape, const std::string& name) {
        // The helper constant takes its name from the operation's, here and in slice and cast, so
        // distinct operation names are enough to keep the constants distinct too.
        return b_.op("reshape", {{"x", x}, {"shape", b_.integers(name + "_shape", shape)}}, {name, DataType::float32, shape});
    }
    std::string unary(const std::string& type, const std::string& x, const Shape& shape, const std::string& name) {
        return b_.op(type, {{"x", x}}, {name, DataType::float32, shape});
    }
    std::string binary(const std::string& type, const std::string& x, const std::string& y, const Shape& shape,
                       const std::string& name) {
        return b_.op(type, {{"x", x}, {"y", y}}, {name, DataType::float32, shape});
    }
    std::string slice(const std::string& x, const std::vector<std::int64_t>& begin, const std::vector<std::int64_t>& end,
                      const std::string& name) {
        Shape shape;
        // The result's extent is end minus begin on each axis, so both lists need the same length
        // and plain non-negative bounds. From {0, 10} to {1, 15} the shape is {1, 5}.
        for (std::size_t k = 0; k < begin.size(); ++k) shape.push_back(end[k] - begin[k]);
        return b_.op("slice_by_index",
                     {{"x", x}, {"begin", b_.integers(name + "_begin", begin)}, {"end", b_.integers(name + "_end", end)}},
                     {name, DataType::float32, shape});
    }
    std::string cast(const std::string& x, DataType to, const Shape& shape, const std::string& name) {
        // The dtype argument and the declared output type both come from `to`, so they cannot
        // disagree.
        return b_.op("cast", {{"x", x}, {"dtype", b_.text(name + "_dtype", coreml::mlprogram::dtypeName(to))}}, {name, to, shape});
    }

private:
    BundleBuilder& b_;
    const ParakeetCheckpoint& checkpoint_;
    const bool int8Products_;
};

}  // namespace

// Writes one step of the prediction network: a token id and the LSTM state go in, the projected
// output and the new state come out. The state has the same shape [L, 1, W] on both sides, so
// h_out and c_out can be given back as h_in and c_in at the next token.
void writeDecoder(const std::filesystem::path& bundle, const ParakeetCheckpoint& checkpoint, ParakeetEncoderPrecision precision) {
    const ParakeetCheckpointSizes& s = checkpoint.sizes();
    // The blank is the last id, so the embedding has blank + 1 rows and the blank has a row of its
    // own.
    const std::int64_t W = s.decoderWidth, L = s.decoderLayers, rows = s.blank + 1;
    BundleBuilder b("main", "ios17");
    // Set before the first weight is added, so that the weights can go to the bundle as they come
    // and need not all be held until the end.
    b.streamWeightsInto(bundle);
    CheckpointProgramWriter w(b, checkpoint, precision);
    const std::string targets = b.input("targets", DataType::int32, {1, 1});
    b.input("target_length", DataType::int32, {1});
    const std::string hIn = b.input("h_in", DataType::float32, {L, 1, W});
    const std::string cIn = b.input("c_in", DataType::float32, {L, 1, W});
    // The token's row of the embedding, its id clipped to the table.
    const std::string asReal = w.cast(targets, DataType::float32, {1, 1}, "target_real");
    // The bounds are inclusive: with blank = 100 there are 101 rows, an id of 250 reads row 100
    // and an id of −1 reads row 0. The detour through fp32 loses nothing, because sizes are at
    // most 2^20 and fp32 holds integers exactly up to 2^24.
    const std::string clipped = b.op("clip", {{"x", asReal}, {"alpha", b.real("clip_alpha", 0)},
                                              {"beta", b.real("clip_beta", double(rows - 1))}},
                                     {"target_clipped", DataType::float32, {1, 1}});
    const std::string index = w.cast(clipped, DataType::int32, {1, 1}, "target_index");
    const std::string table = w.productWeight("decoder.embedding.weight", {rows, W}, "embedding");
    // Gathering along axis 0 with indices of shape [1, 1] puts both index axes in front of the
    // row, hence [1, 1, W]. The reshape below drops one of them, as the LSTM arithmetic works on
    // [1, W].
    const std::string embedded = b.op("gather", {{"x", table}, {"indices", index}, {"axis", b.integer("embedding_axis", 0)}},
                                      {"embedded", DataType::float32, {1, 1, W}});
    std::string x = w.reshape(embedded, {1, W}, "embedded_row");
    std::vector<std::string> hidden, cells;
    // Written out as plain operations, layer by layer. `x` carries the data upward: the embedded
    // token for layer 0, then the hidden state of the layer below.
    for (std::int64_t l = 0; l < L; ++l) {
        const std::string n = "lstm" + std::to_string(l) + "_", layer = std::to_string(l);
        // Layer l's state is the slice [l, l + 1) of the first axis, so the order of layers here
        // must match the order in which the outputs are joined below.
        const std::string h = w.reshape(w.slice(hIn, {l, 0, 0}, {l + 1, 1, W}, n + "h_in"), {1, W}, n + "h");
        const std::string c = w.reshape(w.slice(cIn, {l, 0, 0}, {l + 1, 1, W}, n + "c_in"), {1, W}, n + "c");
        // Both biases of a gate in one.
        std::vector<float> bias = checkpoint.tensor("decoder.lstm.bias_ih_l" + layer);
        const std::vector<float> recurrentBias = checkpoint.tensor("decoder.lstm.bias_hh_l" + layer);
        // The checkpoint keeps one bias for the input product and one for the recurrent product.
        // Their results are added anyway, so (Ax + p) + (Bh + q) = (Ax + (p + q)) + Bh, and one
        // bias vector does for both. Both have 4W values by the shapes checked at opening.
        for (std::size_t k = 0; k < bias.size(); ++k) bias[k] += recurrentBias[k];
        // One product yields all four gates side by side, 4W values, instead of four products of
        // W.
        const std::string input =
            w.linear(x, w.productWeight("decoder.lstm.weight_ih_l" + layer, {4 * W, W}, n + "weight_ih"),
                     w.weight(n + "bias", {4 * W}, bias), {1, 4 * W}, n + "input_gates");
        // No bias here: its share is already in the input product's, and giving it again would
        // count it twice.
        const std::string recurrent =
            w.linear(h, w.productWeight("decoder.lstm.weight_hh_l" + layer, {4 * W, W}, n + "weight_hh"), "", {1, 4 * W},
                     n + "recurrent_gates");
        const std::string gates = w.binary("add", input, recurrent, {1, 4 * W}, n + "gates");
        // The order i, f, g, o is the order of the gates in the checkpoint's rows. All four have
        // the same shape, so a swapped pair would pass every shape check and only show in wrong
        // output.
        const auto split = b.op("split", {{"x", gates}, {"num_splits", b.integer(n + "splits", 4)}, {"axis", b.integer(n + "axis", 1)}},
                                std::vector<Output>{{n + "i", DataType::float32, {1, W}}, {n + "f", DataType::float32, {1, W}},
                                                              {n + "g", DataType::float32, {1, W}}, {n + "o", DataType::float32, {1, W}}});
        const std::string i = w.unary("sigmoid", split[0], {1, W}, n + "i_gate");
        const std::string f = w.unary("sigmoid", split[1], {1, W}, n + "f_gate");
        // The candidate values take tanh, from −1 to 1; the three real gates take sigmoid, from 0
        // to 1.
        const std::string g = w.unary("tanh", split[2], {1, W}, n + "g_gate");
        const std::string o = w.unary("sigmoid", split[3], {1, W}, n + "o_gate");
        // New cell = f · c + i · g: what is kept of the old cell plus what is let in of the
        // candidate.
        const std::string cell = w.binary("add", w.binary("mul", f, c, {1, W}, n + "kept"), w.binary("mul", i, g, {1, W}, n + "added"),
                                          {1, W}, n + "cell");
        // Hidden = o · tanh(cell). Assigning it to `x` makes it the next layer's input and, after
        // the last layer, the projector's.
        x = w.binary("mul", o, w.unary("tanh", cell, {1, W}, n + "cell_tanh"), {1, W}, n + "hidden");
        // Puts the layer axis back, [1, W] to [1, 1, W], so that the layers can be joined along
        // axis 0.
        hidden.push_back(b.op("expand_dims", {{"x", x}, {"axes", b.integers(n + "hidden_axes", {0})}},
                              {n + "hidden_out", DataType::float32, {1, 1, W}}));
        cells.push_back(b.op("expand_dims", {{"x", cell}, {"axes", b.integers(n + "cell_axes", {0})}},
                             {n + "cell_out", DataType::float32, {1, 1, W}}));
    }
    // The projection belongs to this program, so it runs once per token and not at every joint
    // step. Its output [1, W, 1] has the shape of the joint's decoder_step.
    const std::string projected =
        w.linear(x, w.productWeight("decoder.decoder_projector.weight", {W, W}, "projector_weight"),
                 w.tensor("decoder.decoder_projector.bias", {W}, "projector_bias"), {1, W}, "projected");
    b.output(w.reshape(projected, {1, W, 1}, "decoder"));
    // Two layers of [1, 1, W] become [2, 1, W]. Without interleaving, the parts stay in the order
    // they were pushed, which is layer order.
    const auto joined = [&](const std::vector<std::string>& parts, const std::string& name) {
        return b.op("concat", {{"values", parts}, {"axis", b.integer(name + "_axis", 0)}, {"interleave", b.flag(name + "_interleave", false)}},
                    {name, DataType::float32, {L, 1, W}});
    };
    b.output(joined(hidden, "h_out"));
    b.output(joined(cells, "c_out"));
    b.finish();
}

// Writes one joint step: an encoder frame and the decoder's output are brought to the width W,
// added, passed through relu and scored by the head. The scores are then reduced inside the
// program to the best token, its probability, the best duration and the top candidates.
// decoder_step must already be projected, because only the encoder's side is projected here.
void writeJoint(const std::filesystem::path& bundle, const ParakeetCheckpoint& checkpoint, ParakeetEncoderPrecision precision) {
    const ParakeetCheckpointSizes& s = checkpoint.sizes();
    const std::int64_t W = s.decoderWidth, D = s.model, tokens = s.blank + 1;
    // The head scores tokens and durations in one row, tokens first. With blank = 100 and 5
    // durations there are 106 outputs: 0 to 100 are tokens, 101 to 105 durations.
    const std::int64_t durations = std::int64_t(s.durations.size()), outputs = tokens + durations;
    // topk cannot return more entries than there are, so a small vocabulary lowers the count.
    const std::int64_t topK = std::min(kJointTopK, tokens);
    BundleBuilder b("main", "ios17");
    b.streamWeightsInto(bundle);
    CheckpointProgramWriter w(b, checkpoint, precision);
    const std::string encoderStep = b.input("encoder_step", DataType::float32, {1, D, 1});
    const std::string decoderStep = b.input("decoder_step", DataType::float32, {1, W, 1});
    const std::string encoded =
        w.linear(w.reshape(encoderStep, {1, D}, "encoder_row"), w.productWeight("encoder_projector.weight", {W, D}, "encoder_weight"),
                 w.tensor("encoder_projector.bias", {W}, "encoder_bias"), {1, W}, "encoder_projected");
    // Both sides are [1, W] by now, so the sum is elementwise with no broadcasting.
    const std::string sum = w.binary("add", encoded, w.reshape(decoderStep, {1, W}, "decoder_row"), {1, W}, "joined");
    const std::string logits = w.linear(w.unary("relu", sum, {1, W}, "joined_relu"),
                                        w.productWeight("joint.head.weight", {outputs, W}, "head_weight"),
                                        w.tensor("joint.head.bias", {outputs}, "head_bias"), {1, outputs}, "logits");
    // The two slices meet at `tokens` and cover the row without overlap, so a duration can never
    // be picked as a token.
    const std::string tokenLogits = w.slice(logits, {0, 0}, {1, tokens}, "token_logits");
    const std::string durationLogits = w.slice(logits, {0, tokens}, {1, outputs}, "duration_logits");
    // Takes the index of the largest value on the last axis; keeping the dimension gives [1, 1].
    const auto argmax = [&](const std::string& x, const std::string& name) {
        return b.op("reduce_argmax", {{"x", x}, {"axis", b.integer(name + "_axis", -1)}, {"keep_dims", b.flag(name + "_keep", true)}},
                    {name, DataType::int32, {1, 1}});
    };
    // The blank competes with the other tokens here, so the id may be the blank.
    const std::string tokenId = argmax(tokenLogits, "token_argmax");
    // Normalised over the tokens alone, so the duration scores take no share of the probability.
    const std::string probabilities = b.op("softmax", {{"x", tokenLogits}, {"axis", b.integer("softmax_axis", -1)}},
                                           {"token_probabilities", DataType::float32, {1, tokens}});
    // Softmax keeps the order of the logits, so the largest probability is that of the token the
    // argmax chose.
    const std::string tokenProbability =
        b.op("reduce_max", {{"x", probabilities}, {"axes", b.integers("token_max_axes", {-1})}, {"keep_dims", b.flag("token_max_keep", true)}},
             {"token_max", DataType::float32, {1, 1}});
    // This is an index into the checkpoint's list of durations, not a number of frames. With
    // durations 0, 2, 4 the output 1 means 2 frames.
    const std::string duration = argmax(durationLogits, "duration_argmax");
    // Ranked in descending order by the raw logits: top[0] holds the values, top[1] their ids. The
    // logits are not normalised, unlike token_prob.
    const auto top = b.op("topk", {{"x", tokenLogits}, {"k", b.integer("top_k", topK)}, {"axis", b.integer("top_axis", -1)},
                                   {"ascending", b.flag("top_ascending", false)}},
                          std::vector<Output>{{"top_logits", DataType::float32, {1, topK}},
                                                        {"top_ids", DataType::int32, {1, topK}}});
    // The writer's own reshape declares fp32, but the ids here are int32, so this one takes the
    // type.
    const auto shaped = [&](const std::string& x, DataType type, const Shape& shape, const std::string& name) {
        return b.op("reshape", {{"x", x}, {"shape", b.integers(name + "_shape", shape)}}, {name, type, shape});
    };
    b.output(shaped(tokenId, DataType::int32, {1, 1, 1}, "token_id"));
    b.output(shaped(tokenProbability, DataType::float32, {1, 1, 1}, "token_prob"));
    b.output(shaped(duration, DataType::int32, {1, 1, 1}, "duration"));
    b.output(shaped(top[1], DataType::int32, {1, 1, topK}, "top_k_ids"));
    b.output(shaped(top[0], DataType::float32, {1, 1, topK}, "top_k_logits"));
    b.finish();
}

}  // namespace velomir::ParakeetPrograms
