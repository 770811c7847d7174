/*
 * Builds small Core ML bundles operation by operation through BundleBuilder, with graphs simple
 * enough for their outputs to be worked out by hand. The accumulator and the voice activity model
 * stand alone; the recognizer is a set of four bundles that pass tensors to one another by name
 * and shape. In that set the audio carries the script: the preprocessor cuts it into frames, the
 * encoder turns each frame into a row of hidden values, and the joint reads its token and duration
 * from fixed positions in that row. writeRecognizerBundles checks the sizes that this layout
 * depends on before it writes, and the two audio functions produce samples that land on those
 * positions.
 */
#include "tools/mlbundle/TinyBundles.hpp"

#include "Platform/CoreML/ProgramWriter/ConformerLayers.hpp"

#include <cmath>
#include <stdexcept>

namespace mlbundle {

void writeAccumulatorBundle(const std::filesystem::path& folder, std::int64_t width) {
    BundleBuilder b("main", "ios18");
    const Shape shape{1, width};
    auto x = b.input("x", DataType::float16, shape);
    auto total = b.state("total", DataType::float16, shape);
    // The state is read into a value first, and the addition works on that value. The sum is then
    // both stored as the new total and returned, so after inputs 1, 2 and 3 the outputs are 1, 3
    // and 6 when the state starts at zero.
    auto before = b.op("read_state", {{"input", total}}, {"before", DataType::float16, shape});
    auto sum = b.op("add", {{"x", before}, {"y", x}}, {"sum", DataType::float16, shape});
    b.output(b.writeState(total, sum, "total_out"));
    b.write(folder);
}

void writeVoiceActivityBundle(const std::filesystem::path& folder, const VoiceActivityBundle& layout) {
    BundleBuilder b("main", layout.opset);
    const Shape state{1, layout.stateSize}, one{1, 1};
    auto audio = b.input("audio_input", DataType::float32, {1, layout.samples});
    // No operation reads this input. It is declared so that the model has the expected interface,
    // while the new hidden state is derived from the cell state alone.
    auto hidden = b.input("hidden_state", DataType::float32, state);
    auto cell = b.input("cell_state", DataType::float32, state);
    (void)hidden;
    auto squares = b.op("mul", {{"x", audio}, {"y", audio}}, {"squares", DataType::float32, {1, layout.samples}});
    auto axes = b.integers("energy_axes", {1});
    // Keeping the reduced axis leaves the energy as [1, 1], which is the declared shape of
    // vad_output and also broadcasts over the [1, stateSize] cell state.
    auto keep = b.flag("keep", true);
    auto energy = b.op("reduce_mean", {{"x", squares}, {"axes", axes}, {"keep_dims", keep}}, {"energy", DataType::float32, one});
    auto threshold = b.real("threshold", layout.threshold);
    auto gain = b.real("gain", layout.gain);
    // The threshold is the energy at which the probability is exactly 0.5. With the defaults,
    // silence gives sigmoid(100 × (0 − 0.01)) = sigmoid(−1) ≈ 0.27, and a constant amplitude of
    // 0.2 gives sigmoid(100 × (0.04 − 0.01)) = sigmoid(3) ≈ 0.95.
    auto shifted = b.op("sub", {{"x", energy}, {"y", threshold}}, {"shifted", DataType::float32, one});
    auto scaled = b.op("mul", {{"x", shifted}, {"y", gain}}, {"scaled", DataType::float32, one});
    auto probability = b.op("sigmoid", {{"x", scaled}}, {"vad_output", DataType::float32, one});
    auto newCell = b.op("add", {{"x", cell}, {"y", energy}}, {"new_cell_state", DataType::float32, state});
    auto newHidden = b.op("tanh", {{"x", newCell}}, {"new_hidden_state", DataType::float32, state});
    b.output(probability);
    b.output(newHidden);
    b.output(newCell);
    b.write(folder);
}

// For non-negative arguments the remainder is 0 to 16, so values run from -0.5 to 0.5 in steps of
// 1/16, which fp16 holds exactly. Token 1 at index 0 gives 31 % 17 = 14, then (14 − 8) / 16 =
// 0.375. Tokens 17 apart get identical rows.
float decoderEmbedding(std::int64_t token, std::int64_t index) {
    return static_cast<float>(((token * 31 + index * 7) % 17) - 8) / 16.0f;
}

namespace {

// A scripted preprocessor frames the audio by encoder frames; the one before a Conformer encoder
// by 10 ms feature frames (an eighth of one), keeping the first `bands` samples of each.
bool framesByFeatures(const RecognizerBundles& layout) { return layout.encoderLayers > 0; }

void writePreprocessor(const std::filesystem::path& folder, const RecognizerBundles& layout) {
    BundleBuilder b("main", layout.opset);
    // F is this bundle's own frame length, which differs from frameSamples ahead of a Conformer
    // encoder: 1280 samples per encoder frame become 160 per feature frame here.
    const auto F = framesByFeatures(layout) ? layout.frameSamples / 8 : layout.frameSamples;
    auto audio = b.input("audio_signal", DataType::float32, {1, kFlexible}, {1, layout.defaultSamples});
    auto length = b.input("audio_length", DataType::int32, {1});
    auto whole = audio;
    // The trim is written only when the default length leaves a remainder. Otherwise the audio
    // goes to the reshape as it is, so an input of another length must itself be a multiple of F.
    if (layout.defaultSamples % F != 0) {
        // The whole frames of audio of any length: ⌊n / F⌋ · F samples, from its own shape.
        auto size = b.op("shape", {{"x", audio}}, {"audio_shape", DataType::int32, {2}});
        // The divisor and the multiplier are pairs so that the batch size passes through unchanged
        // beside the sample count. With F = 1280, a shape of [1, 240000] becomes [1, 187] and then
        // [1, 239360], which is the exclusive end of the slice.
        auto count = b.op("floor_div", {{"x", size}, {"y", b.integers("frame_divisor", {1, F})}},
                          {"whole_count", DataType::int32, {2}});
        auto end = b.op("mul", {{"x", count}, {"y", b.integers("frame_multiplier", {1, F})}},
                        {"whole_end", DataType::int32, {2}});
        whole = b.op("slice_by_index", {{"x", audio}, {"begin", b.integers("whole_begin", {0, 0})}, {"end", end}},
                     {"whole_frames", DataType::float32, {1, kFlexible}});
    }
    auto frameShape = b.integers("frame_shape", {1, -1, F});
    auto frames = b.op("reshape", {{"x", whole}, {"shape", frameShape}}, {"frames", DataType::float32, {1, kFlexible, F}});
    const auto bands = framesByFeatures(layout) ? layout.encoderFront.bands : F;
    if (bands < F) {
        // The end mask makes the slice run to the end of the frame axis, so the 0 in bands_end is
        // ignored and any number of frames passes. Only the last axis is cut.
        frames = b.op("slice_by_index",
                      {{"x", frames},
                       {"begin", b.integers("bands_begin", {0, 0, 0})},
                       {"end", b.integers("bands_end", {1, 0, bands})},
                       {"end_mask", b.constant("bands_end_mask", DataType::boolean, {3}, {0, 1, 0})}},
                      {"bands", DataType::float32, {1, kFlexible, bands}});
    }
    auto perm = b.integers("perm", {0, 2, 1});
    auto mel = b.op("transpose", {{"x", frames}, {"perm", perm}}, {"mel", DataType::float32, {1, bands, kFlexible}});
    auto hop = b.integer("hop", layout.lengthHop > 0 ? layout.lengthHop : F);
    std::string melLength;
    // An explicit hop rounds down and is not limited to the frames produced, so a hop larger than
    // audio_length gives a mel_length of 0.
    if (layout.lengthHop > 0) {
        melLength = b.op("floor_div", {{"x", length}, {"y", hop}}, {"mel_length", DataType::int32, {1}});
    } else {
        // A last partial frame counts, as a real encoder's subsampling keeps one, within the
        // frames the audio makes: min(⌈audio_length / F⌉, T).
        auto rounded = b.op("add", {{"x", length}, {"y", b.integer("length_rounding", F - 1)}},
                            {"audio_length_rounded", DataType::int32, {1}});
        // Adding F − 1 before the floor division rounds up. With F = 16, a length of 33 gives 48 /
        // 16 = 3, while 32 gives 47 / 16 = 2.
        auto counted = b.op("floor_div", {{"x", rounded}, {"y", hop}}, {"frames_counted", DataType::int32, {1}});
        // The frame count is taken from the reshaped tensor because rounding up can exceed it once
        // a partial frame was trimmed: 240000 samples at F = 1280 count as 188 frames, but only
        // 187 exist, so the minimum reports 187.
        auto shape = b.op("shape", {{"x", frames}}, {"frames_shape", DataType::int32, {3}});
        auto made = b.op("slice_by_index",
                         {{"x", shape}, {"begin", b.integers("made_begin", {1})}, {"end", b.integers("made_end", {2})}},
                         {"frames_made", DataType::int32, {1}});
        melLength = b.op("minimum", {{"x", counted}, {"y", made}}, {"mel_length", DataType::int32, {1}});
    }
    b.output(mel, {1, bands, layout.defaultSamples / F});
    b.output(melLength);
    b.write(folder / "Preprocessor.mlmodelc");
}

// Row k of a tone encoder: the frame against the cosine (or sine) of the row's tone, scaled so
// that a whole-frame tone of amplitude A gives A cos(phase) and A sin(phase).
std::vector<float> toneProjection(const RecognizerBundles& layout, bool sine) {
    const auto F = layout.frameSamples, H = layout.hiddenSize;
    std::vector<float> weights(static_cast<std::size_t>(H * F), 0.0f);
    // Rows without a tone, or with a tone of 0, keep their zero weights and so read 0 from every
    // frame. Tones listed beyond the hidden size are ignored.
    for (std::size_t k = 0; k < layout.tones.size() && std::int64_t(k) < H; ++k)
        for (std::int64_t n = 0; layout.tones[k] > 0 && n < F; ++n) {
            // A tone is counted in cycles per frame, so a whole number always completes its cycles
            // within F samples. With F = 16, a tone of 4 advances a quarter turn per sample.
            const double angle = 2.0 * M_PI * double(layout.tones[k]) * double(n) / double(F);
            // Over whole cycles the squared cosine sums to F / 2 for tones below F / 2, so the
            // factor 2 / F brings the result back to the amplitude itself. Different whole tones
            // in that range sum to zero against each other, which keeps one row from hearing
            // another's tone.
            weights[k * std::size_t(F) + std::size_t(n)] = float(2.0 / double(F) * (sine ? std::sin(angle) : std::cos(angle)));
        }
    return weights;
}

// The tone encoder's rows: each frame's energy at the row's tone (cosine and sine parts squared).
std::string toneEnergy(BundleBuilder& b, const std::string& frames, const RecognizerBundles& layout) {
    const auto F = layout.frameSamples, H = layout.hiddenSize;
    std::string parts[2];
    // The flag doubles as the array index, so parts[0] is the cosine part and parts[1] the sine
    // part. Adding their squares gives A²cos² + A²sin² = A², which removes the phase. The name
    // prefix keeps the values of the two passes distinct.
    for (bool sine : {false, true}) {
        const std::string name = sine ? "sine" : "cosine";
        auto weight = b.weight(name + "_projection", DataType::float16, {H, F}, toneProjection(layout, sine));
        auto projected = b.op("linear", {{"x", frames}, {"weight", weight}}, {name, DataType::float32, {1, kFlexible, H}});
        parts[sine] = b.op("mul", {{"x", projected}, {"y", projected}}, {name + "_squared", DataType::float32, {1, kFlexible, H}});
    }
    return b.op("add", {{"x", parts[0]}, {"y", parts[1]}}, {"energy", DataType::float32, {1, kFlexible, H}});
}

// The scripted encoder's rows: each frame's first H samples, through an identity weight.
std::string identityProjection(BundleBuilder& b, const std::string& frames, const RecognizerBundles& layout) {
    const auto F = layout.frameSamples, H = layout.hiddenSize;
    std::vector<float> identity(static_cast<std::size_t>(H * F), 0.0f);
    // Row k has its single 1 in column k, which needs H <= F; with more rows than columns the
    // index would run into the next row and finally past the table. writeRecognizerBundles checks
    // this before the encoder is written.
    for (std::int64_t k = 0; k < H; ++k) identity[static_cast<std::size_t>(k * F + k)] = 1.0f;
    auto weight = layout.compressedWeights ? b.affineWeight("projection", DataType::float16, {H, F}, identity, 0)
                                           : b.weight("projection", DataType::float16, {H, F}, identity);
    return b.op("linear", {{"x", frames}, {"weight", weight}}, {"projected", DataType::float32, {1, kFlexible, H}});
}

void writeEncoder(const std::filesystem::path& folder, const RecognizerBundles& layout) {
    BundleBuilder b("main", layout.opset);
    const auto F = layout.frameSamples, H = layout.hiddenSize;
    // T is the frame count that the default shapes describe: the first enumerated length if there
    // are any, otherwise the whole frames in the default audio, such as 160 / 16 = 10.
    const auto T = layout.encoderLengths.empty() ? layout.defaultSamples / F : layout.encoderLengths.front();
    auto mel = layout.fixedEncoderLength ? b.input("mel", DataType::float32, {1, F, T})
                                         : b.input("mel", DataType::float32, {1, F, kFlexible}, {1, F, T});
    // Enumerated lengths take precedence, so a frame range is ignored when both are set.
    if (!layout.encoderLengths.empty()) {
        std::vector<Shape> shapes;
        for (auto length : layout.encoderLengths) shapes.push_back({1, F, length});
        b.enumerateShapes(mel, std::move(shapes));
    } else if (layout.encoderFrameRange) {
        b.rangeShapes(mel, {{1, 1}, {F, F}, *layout.encoderFrameRange});
    }
    auto melLength = b.input("mel_length", DataType::int32, {1});
    // Swapping the last two axes undoes itself, so the same permutation serves to put frames
    // before features for the linear layer and to return to channels first for the output.
    auto perm = b.integers("perm", {0, 2, 1});
    auto frames = b.op("transpose", {{"x", mel}, {"perm", perm}}, {"frames", DataType::float32, {1, kFlexible, F}});
    // T is a literal in this shape, so the program accepts only a mel with exactly T × F values
    // per batch entry.
    if (layout.fixedEncoderLength && layout.encoderSpellsOutFrames)
        frames = b.op("reshape", {{"x", frames}, {"shape", b.integers("frame_count_shape", {1, T, F})}},
                      {"counted_frames", DataType::float32, {1, T, F}});
    auto rows = layout.tones.empty() ? identityProjection(b, frames, layout) : toneEnergy(b, frames, layout);
    auto encoder = b.op("transpose", {{"x", rows}, {"perm", perm}}, {"encoder", DataType::float32, {1, H, kFlexible}});
    // The length passes through unchanged, since this encoder gives one output frame per mel
    // frame. The identity operation gives the output a name of its own, separate from the input's.
    auto encoderLength = b.op("identity", {{"x", melLength}}, {"encoder_length", DataType::int32, {1}});
    b.output(encoder, {1, H, T});
    b.output(encoderLength);
    b.write(folder / "Encoder.mlmodelc");
}

void writeConformerRecognizerEncoder(const std::filesystem::path& folder, const RecognizerBundles& layout) {
    // int8 product weights take ios18's constexpr_blockwise_shift_scale, as quantized encoders ship.
    BundleBuilder b("main", layout.encoderBlock.int8Weights ? "ios18" : layout.opset);
    NetworkDescription description{.kind = "recognizer_encoder", .computeType = DataType::float16, .settings = {}};
    NetworkWriter net(b, description, false);
    // This choice is made before the layers are written because it governs how their product
    // weights are stored. It goes together with the ios18 operation set selected above.
    net.writeProductWeightsInInt8(layout.encoderBlock.int8Weights);
    // The mel length is counted in feature frames, the same eighth of a frame that
    // writePreprocessor uses. A window of 240000 samples at 1280 per encoder frame gives 240000 /
    // 160 = 1500.
    writeRecognizerEncoder(net, {.front = layout.encoderFront,
                                 .melFrames = layout.defaultSamples / (layout.frameSamples / 8),
                                 .block = layout.encoderBlock,
                                 .layers = layout.encoderLayers});
    b.write(folder / "Encoder.mlmodelc");
}

void writeDecoder(const std::filesystem::path& folder, const RecognizerBundles& layout) {
    BundleBuilder b("main", layout.opset);
    // The embedding has one row more than the vocabulary, because the blank can be fed as a target
    // too.
    const auto D = layout.decoderSize, L = layout.decoderLayers, rows = layout.vocabularySize + 1;
    const Shape stateShape{L, 1, D};
    auto targets = b.input("targets", DataType::int32, {1, 1});
    b.input("target_length", DataType::int32, {1});
    auto h = b.input("h_in", DataType::float32, stateShape);
    auto c = b.input("c_in", DataType::float32, stateShape);
    // The table is filled row by row, so token t starts at t × D, matching the [rows, D] shape
    // given to the weight.
    std::vector<float> table;
    for (std::int64_t t = 0; t < rows; ++t)
        for (std::int64_t j = 0; j < D; ++j) table.push_back(decoderEmbedding(t, j));
    auto embedding = layout.compressedWeights ? b.palettizedWeight("embedding", DataType::float16, {rows, D}, table, 6)
                                              : b.weight("embedding", DataType::float16, {rows, D}, table);
    auto axis = b.integer("axis", 0);
    auto slot = targets;
    if (!layout.tokenIds.empty()) {
        // Fed ids are the table's ids: find each one's slot (an unknown id reads as slot 0).
        auto table = b.constant("token_table", DataType::int32, {rows},
                                std::vector<double>(layout.tokenIds.begin(), layout.tokenIds.end()));
        // The single target broadcasts against the table into one match flag per slot. For a table
        // of 5, 9, 2 and a target of 9 the flags are 0, 1, 0 and the argmax returns slot 1. The
        // cast comes between because the argmax works on numbers, not booleans.
        auto matches = b.op("equal", {{"x", targets}, {"y", table}}, {"matches", DataType::boolean, {1, rows}});
        auto fp32 = b.text("fp32_type", "fp32");
        auto scores = b.op("cast", {{"x", matches}, {"dtype", fp32}}, {"match_scores", DataType::float32, {1, rows}});
        auto last = b.integer("slot_axis", -1);
        auto keep = b.flag("keep", true);
        slot = b.op("reduce_argmax", {{"x", scores}, {"axis", last}, {"keep_dims", keep}}, {"target_slot", DataType::int32, {1, 1}});
    }
    // Indices of shape [1, 1] make the gathered row [1, 1, D], the rank needed to broadcast over
    // the layers of the [L, 1, D] states below.
    auto row = b.op("gather", {{"x", embedding}, {"indices", slot}, {"axis", axis}}, {"row", DataType::float32, {1, 1, D}});
    auto perm = b.integers("perm", {0, 2, 1});
    auto decoder = b.op("transpose", {{"x", row}, {"perm", perm}}, {"decoder", DataType::float32, {1, D, 1}});
    auto sum = b.op("add", {{"x", h}, {"y", row}}, {"h_sum", DataType::float32, stateShape});
    // The tanh keeps h within -1 to 1 however many steps are fed, while c is a plain running sum.
    // Feeding token 1 twice from zero states leaves 0.75 in c at index 0, so c shows how often the
    // decoder was advanced.
    auto hOut = b.op("tanh", {{"x", sum}}, {"h_out", DataType::float32, stateShape});
    auto cOut = b.op("add", {{"x", c}, {"y", row}}, {"c_out", DataType::float32, stateShape});
    b.output(decoder);
    b.output(hOut);
    b.output(cOut);
    b.write(folder / "Decoder.mlmodelc");
}

void writeJoint(const std::filesystem::path& folder, const RecognizerBundles& layout) {
    BundleBuilder b("main", layout.opset);
    const auto H = layout.hiddenSize, V = layout.vocabularySize, Dur = layout.durationBins;
    const Shape one{1, 1, 1};
    // The decision is made as [1, 1, 1]; another declared shape reshapes it at the end.
    const bool reshaped = layout.jointDecisionShape != one;
    // The suffix leaves the public output names free for the reshaped values, since a name can be
    // given to only one value in the program.
    const std::string made = reshaped ? "_made" : "";
    auto step = b.input("encoder_step", DataType::float32, {1, H, 1});
    b.input("decoder_step", DataType::float32, {1, layout.decoderSize, 1});
    auto perm = b.integers("perm", {0, 2, 1});
    auto row = b.op("transpose", {{"x", step}, {"perm", perm}}, {"row", DataType::float32, {1, 1, H}});
    // Slice ends are exclusive, so the two ranges meet without overlap. With V = 8 and 5 duration
    // bins, columns 0 to 8 hold the tokens and the blank, and columns 9 to 13 hold the durations.
    auto tokenBegin = b.integers("token_begin", {0, 0, 0});
    auto tokenEnd = b.integers("token_end", {1, 1, V + 1});
    auto durationBegin = b.integers("duration_begin", {0, 0, V + 1});
    auto durationEnd = b.integers("duration_end", {1, 1, V + 1 + Dur});
    auto tokenValues = b.op("slice_by_index", {{"x", row}, {"begin", tokenBegin}, {"end", tokenEnd}},
                            {"token_values", DataType::float32, {1, 1, V + 1}});
    auto durationValues = b.op("slice_by_index", {{"x", row}, {"begin", durationBegin}, {"end", durationEnd}},
                               {"duration_values", DataType::float32, {1, 1, Dur}});
    auto scale = b.real("scale", layout.scale);
    // A positive scale leaves the argmax unchanged but sharpens the softmax. With the defaults a
    // scripted frame has one logit of 10 and eight of 0, giving a probability of about 0.9996. The
    // name depends on the bias so that "logits" is the final value in both cases.
    auto logits = b.op("mul", {{"x", tokenValues}, {"y", scale}}, {layout.blankBias != 0.0 ? "scaled_logits" : "logits", DataType::float32, {1, 1, V + 1}});
    if (layout.blankBias != 0.0) {
        std::vector<double> bias(static_cast<std::size_t>(V + 1), 0.0);
        // The blank is the last slot. A scripted token still wins as long as the bias is below the
        // scale: with a bias of 5 and a scale of 10, a silent frame decodes as blank while a
        // token's 10 beats it.
        bias.back() = layout.blankBias;
        // A compressed set keeps one plain fp16 weight in weight.bin beside its compressed ones.
        auto blankBias = layout.compressedWeights
                             ? b.weight("blank_bias", DataType::float16, {1, 1, V + 1}, std::vector<float>(bias.begin(), bias.end()))
                             : b.constant("blank_bias", DataType::float32, {1, 1, V + 1}, bias);
        logits = b.op("add", {{"x", logits}, {"y", blankBias}}, {"logits", DataType::float32, {1, 1, V + 1}});
    }
    auto last = b.integer("last_axis", -1);
    auto keep = b.flag("keep", true);
    const bool mapped = !layout.tokenIds.empty();
    auto tokenId = b.op("reduce_argmax", {{"x", logits}, {"axis", last}, {"keep_dims", keep}},
                        {mapped ? "token_slot" : "token_id" + made, DataType::int32, one});
    auto probabilities = b.op("softmax", {{"x", logits}, {"axis", last}}, {"probabilities", DataType::float32, {1, 1, V + 1}});
    // reduce_max takes a list of axes, whereas the argmax, softmax and topk operations take a
    // single axis, so the last axis is written in both forms.
    auto lastAxes = b.integers("last_axes", {-1});
    auto tokenProb = b.op("reduce_max", {{"x", probabilities}, {"axes", lastAxes}, {"keep_dims", keep}},
                          {"token_prob" + made, DataType::float32, one});
    auto duration = b.op("reduce_argmax", {{"x", durationValues}, {"axis", last}, {"keep_dims", keep}},
                         {layout.tones.empty() ? "duration" + made : "tone_duration", DataType::int32, one});
    if (!layout.tones.empty()) {
        // A tone spans frames at any offset, so a frame that only partly holds a word's tones
        // decodes as blank while still hearing its duration tone: the blank then always advances
        // one frame (bin 0; the decoder moves a blank on by at least one), or it would skip the
        // whole frame where the word is heard.
        auto blankSlot = b.constant("blank_slot", DataType::int32, one, {double(V)});
        // The comparison is made on slots, before the token table is applied, so V identifies the
        // blank whatever id the table gives it.
        auto isBlank = b.op("equal", {{"x", tokenId}, {"y", blankSlot}}, {"is_blank", DataType::boolean, one});
        auto firstBin = b.constant("first_bin", DataType::int32, one, {0.0});
        duration = b.op("select", {{"cond", isBlank}, {"a", firstBin}, {"b", duration}}, {"duration" + made, DataType::int32, one});
    }
    auto k = b.integer("k", layout.topK);
    // The ranking uses the biased logits, the same values as the argmax above, so the leading
    // candidate agrees with the decision. Entry 0 holds the values and entry 1 the slots; topK can
    // be at most V + 1.
    auto best = b.op("topk", {{"x", logits}, {"k", k}, {"axis", last}},
                     std::vector<Output>{{"top_k_logits", DataType::float32, {1, 1, layout.topK}},
                                         {mapped ? "top_k_slots" : "top_k_ids", DataType::int32, {1, 1, layout.topK}}});
    // Slots become ids only here, after everything that depends on slot positions. The logits keep
    // their order and need no mapping.
    if (mapped) {
        auto table = b.constant("token_table", DataType::int32, {V + 1},
                                std::vector<double>(layout.tokenIds.begin(), layout.tokenIds.end()));
        auto axis = b.integer("table_axis", 0);
        tokenId = b.op("gather", {{"x", table}, {"indices", tokenId}, {"axis", axis}}, {"token_id" + made, DataType::int32, one});
        best[1] = b.op("gather", {{"x", table}, {"indices", best[1]}, {"axis", axis}},
                       {"top_k_ids", DataType::int32, {1, 1, layout.topK}});
    }
    // Each decision tensor holds one element, so the declared shape must also hold exactly one,
    // such as [1] or [1, 1]. The top-K outputs keep their own shape.
    if (reshaped) {
        auto declared = b.integers("decision_shape", layout.jointDecisionShape);
        auto reshape = [&](const std::string& value, const char* name, DataType type) {
            return b.op("reshape", {{"x", value}, {"shape", declared}}, {name, type, layout.jointDecisionShape});
        };
        tokenId = reshape(tokenId, "token_id", DataType::int32);
        tokenProb = reshape(tokenProb, "token_prob", DataType::float32);
        duration = reshape(duration, "duration", DataType::int32);
    }
    b.output(tokenId);
    b.output(tokenProb);
    b.output(duration);
    b.output(best[1]);
    b.output(best[0]);
    b.write(folder / "JointDecision.mlmodelc");
}

}  // namespace

void writeRecognizerBundles(const std::filesystem::path& folder, const RecognizerBundles& layout) {
    // The identity encoder can copy at most one hidden value per sample, and the joint slices its
    // tokens, blank and durations out of the hidden row. The defaults need 8 + 1 + 5 = 14 columns
    // and have 16.
    if (layout.hiddenSize > layout.frameSamples || layout.vocabularySize + 1 + layout.durationBins > layout.hiddenSize)
        throw std::invalid_argument("the recognizer needs vocabulary + 1 + duration bins <= hidden size <= frame samples");
    if (!layout.tokenIds.empty() && static_cast<std::int64_t>(layout.tokenIds.size()) != layout.vocabularySize + 1)
        throw std::invalid_argument("the token table needs one id per slot and one for the blank");
    // The remainder test comes before the divisions by frameSamples / 8, and the conditions stop
    // at the first that holds. A frame of 4 samples is therefore rejected without dividing by 4 /
    // 8 = 0.
    if (layout.encoderLayers > 0 &&
        (layout.compressedWeights || layout.frameSamples % 8 || layout.encoderFront.bands > layout.frameSamples / 8 ||
         layout.encoderBlock.frames != subsampledFrames(layout.defaultSamples / (layout.frameSamples / 8)) ||
         layout.encoderBlock.model != layout.hiddenSize))
        throw std::invalid_argument("a Conformer encoder takes feature frames of an eighth of an encoder frame, at most "
                                    "that many bands, the window's subsampled frames and the hidden size as its "
                                    "block's frames and model, and plain weights");
    // All checks are done by this point, so a rejected layout writes nothing. A write failure
    // later leaves the bundles already written in the folder.
    writePreprocessor(folder, layout);
    if (layout.encoderLayers > 0) writeConformerRecognizerEncoder(folder, layout);
    else writeEncoder(folder, layout);
    writeDecoder(folder, layout);
    writeJoint(folder, layout);
}

// Neither the token nor the duration bin is range-checked here; both must stay within the limits
// given on ScriptedFrame, or the index falls on another role's sample, in the next frame or past
// the end. An empty script gives empty audio.
std::vector<float> scriptedAudio(const RecognizerBundles& layout, const std::vector<ScriptedFrame>& frames) {
    std::vector<float> samples(frames.size() * static_cast<std::size_t>(layout.frameSamples), 0.0f);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const std::size_t base = f * static_cast<std::size_t>(layout.frameSamples);
        // With the default layout, frame 1 with token 3 and duration bin 2 starts at sample 16 and
        // sets samples 16 + 3 = 19 and 16 + 9 + 2 = 27.
        samples[base + static_cast<std::size_t>(frames[f].token)] = 1.0f;
        samples[base + static_cast<std::size_t>(layout.vocabularySize + 1 + frames[f].durationBin)] = 1.0f;
    }
    return samples;
}

std::vector<float> scriptedToneAudio(const RecognizerBundles& layout, const std::vector<ScriptedFrame>& frames,
                                     std::int64_t spanFrames, std::int64_t gapFrames, double amplitude) {
    const auto F = layout.frameSamples;
    // One scripted frame takes up its tones and its gap together: a span of 2 and a gap of 1 at F
    // = 16 make 48 samples. The gap is not written, as the buffer starts out at zero.
    const std::size_t step = std::size_t((spanFrames + gapFrames) * F);
    std::vector<float> samples(frames.size() * step, 0.0f);
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (std::int64_t row : {frames[f].token, layout.vocabularySize + 1 + frames[f].durationBin}) {
            // The bounds-checked lookup throws std::out_of_range when the layout has no tone for
            // this row, as happens with a layout that sets no tones.
            const auto tone = double(layout.tones.at(std::size_t(row)));
            // The tone runs on across the whole span, so frames cut at any offset still include at
            // least spanFrames − 1 that are full of it. The two tones are added together, so
            // samples can reach twice the amplitude.
            for (std::int64_t n = 0; n < spanFrames * F; ++n)
                samples[f * step + std::size_t(n)] += float(amplitude * std::cos(2.0 * M_PI * tone * double(n) / double(F)));
        }
    return samples;
}

}  // namespace mlbundle
