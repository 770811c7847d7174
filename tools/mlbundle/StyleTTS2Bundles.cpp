/*
 * Builds one small ML program for each stage of a speech pipeline and saves it as a bundle, with
 * arithmetic simple enough to work out the outputs by hand. Every stage function makes its own
 * builder, declares the inputs, chains operations by the names they return, marks the outputs and
 * writes the bundle last. The stages share no state beyond the size constants, so they can be
 * written in any order. What ties them together is their shapes: a stage's output has to fit the
 * input that takes it. Many inputs are there only for the interface and do not affect the result.
 */
#include "tools/mlbundle/StyleTTS2Bundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace mlbundle {

namespace fs = std::filesystem;

// Named, so that the unity build keeps these apart from the other sets' helpers.
namespace styletts2_stages {

// The text encoder's t_en and the decoder's asr have 4 channels, d_en and en have 8. kHalf is half
// of kStyle: the inputs s and ref are each as wide as one half of a style vector.
constexpr std::int64_t kTextChannels = 4, kHidden = 8, kChannels = 8, kStyle = 256, kHalf = 128;
// The token count of the BERT and sampler bundles without a _t suffix. Both must use the same one,
// because the sampler's embedding input has the shape of bert_hidden.
constexpr std::int64_t kDefaultTokens = 57;

// Declares an input whose kFlexible axes may vary, and returns its name for use in operations.
// `described` is the same shape with a concrete example length in place of each flexible axis.
std::string flexibleInput(BundleBuilder& b, const std::string& name, DataType type, const Shape& shape,
                          const Shape& described) {
    const auto input = b.input(name, type, shape, described);
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    // A flexible axis gets the range 1 to -1, where -1 means no upper limit, and a fixed axis gets
    // its own size as both ends. {1, kFlexible} thus becomes {1, 1}, {1, -1}.
    for (const auto size : shape) ranges.push_back(size == kFlexible ? std::pair<std::int64_t, std::int64_t>{1, -1}
                                                                      : std::pair<std::int64_t, std::int64_t>{size, size});
    b.rangeShapes(name, ranges);
    return input;
}

// Counting from 1 keeps the first entry from being zero, so every channel scaled by it carries a
// distinct, visible value: ramp(4, 0.01) is 0.01, 0.02, 0.03, 0.04.
std::vector<float> ramp(std::int64_t count, float step) {
    std::vector<float> values(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) values[std::size_t(i)] = step * float(i + 1);
    return values;
}

// Relies on broadcasting: a [1, 1, n] row times a [1, 4, 1] weight gives [1, 4, n]. The caller has
// to state that broadcast shape in `output`.
std::string scaled(BundleBuilder& b, const std::string& x, const std::string& weight, const Output& output) {
    return b.op("mul", {{"x", x}, {"y", weight}}, output);
}

// Token id 5 comes out as the column 0.05, 0.10, 0.15, 0.20. The lengths and the mask take no
// part, so padded positions are scaled like the others.
void writeTextEncoder(const fs::path& bundle) {
    BundleBuilder b("main", "ios17");
    const auto tokens = flexibleInput(b, "tokens", DataType::int32, {1, kFlexible}, {1, 8});
    b.input("input_lengths", DataType::int32, {1});
    flexibleInput(b, "text_mask", DataType::float32, {1, kFlexible}, {1, 8});
    // The ids are integers and the weight is float32; mul needs both operands in one type.
    const auto ids = b.op("cast", {{"x", tokens}, {"dtype", b.text("to_fp32", "fp32")}},
                          {"token_values", DataType::float32, {1, kFlexible}});
    // The inserted channel axis has size 1, which the weight's 4 channels then broadcast over.
    const auto row = b.op("expand_dims", {{"x", ids}, {"axes", b.integers("channel_axis", {1})}},
                          {"token_row", DataType::float32, {1, 1, kFlexible}});
    const auto weight = b.weight("channel_scale", DataType::float32, {1, kTextChannels, 1}, ramp(kTextChannels, 0.01f));
    b.output(scaled(b, row, weight, {"t_en", DataType::float32, {1, kTextChannels, kFlexible}}), {1, kTextChannels, 8});
    b.write(bundle);
}

// The token count is fixed in the shapes, so each bucket needs a bundle of its own and no ranges
// are set. Id 3 gives 0.003 ... 0.024 in bert_hidden and 0.006 ... 0.048 in d_en; the different
// steps tell the two outputs apart.
void writeBert(const fs::path& bundle, std::int64_t tokens) {
    BundleBuilder b("main", "ios17");
    const auto ids = b.input("tokens", DataType::int32, {1, tokens});
    b.input("attention_mask", DataType::int32, {1, tokens});
    const auto values = b.op("cast", {{"x", ids}, {"dtype", b.text("to_fp32", "fp32")}},
                             {"token_values", DataType::float32, {1, tokens}});
    // The same values are laid out twice: as a column here, for an output with the tokens before
    // the hidden axis, and as a row below, for one with the channels before the tokens.
    const auto column = b.op("expand_dims", {{"x", values}, {"axes", b.integers("hidden_axis", {2})}},
                             {"token_column", DataType::float32, {1, tokens, 1}});
    const auto row = b.op("expand_dims", {{"x", values}, {"axes", b.integers("channel_axis", {1})}},
                          {"token_row", DataType::float32, {1, 1, tokens}});
    b.output(scaled(b, column, b.weight("hidden_scale", DataType::float32, {1, 1, kHidden}, ramp(kHidden, 0.001f)),
                    {"bert_hidden", DataType::float32, {1, tokens, kHidden}}));
    b.output(scaled(b, row, b.weight("channel_scale", DataType::float32, {1, kChannels, 1}, ramp(kChannels, 0.002f)),
                    {"d_en", DataType::float32, {1, kChannels, tokens}}));
    b.write(bundle);
}

void writeRefEncoder(const fs::path& bundle) {
    BundleBuilder b("main", "ios17");
    const auto mel = flexibleInput(b, "mel", DataType::float32, {1, 1, 80, kFlexible}, {1, 1, 80, 81});
    // Reducing every axis but the batch leaves [1] whatever the number of mel frames. The style
    // axis is then added back, so that the weight can broadcast to 256 values.
    const auto mean = b.op("reduce_mean", {{"x", mel}, {"axes", b.integers("all_axes", {1, 2, 3})}, {"keep_dims", b.flag("drop", false)}},
                           {"mel_mean", DataType::float32, {1}});
    const auto column = b.op("expand_dims", {{"x", mean}, {"axes", b.integers("style_axis", {1})}},
                             {"mel_mean_column", DataType::float32, {1, 1}});
    const auto spread = scaled(b, column, b.weight("mean_weight", DataType::float32, {1, kStyle}, std::vector<float>(kStyle, 0.01f)),
                               {"spread", DataType::float32, {1, kStyle}});
    b.output(b.op("add", {{"x", spread}, {"y", b.weight("base_style", DataType::float32, {1, kStyle}, std::vector<float>(kStyle, 0.5f))}},
                  {"style", DataType::float32, {1, kStyle}}));
    b.write(bundle);
}

// Only the features and the initial noise reach the output: a feature of 0.5 with noise 1.5 gives
// 0.65. The token count therefore changes the embedding's shape but not the style.
void writeDiffusionSampler(const fs::path& bundle, std::int64_t tokens) {
    BundleBuilder b("main", "ios17");
    const auto noise = b.input("noise_init", DataType::float32, {1, 1, kStyle});
    b.input("noises_aux", DataType::float32, {4, 1, 1, kStyle});
    b.input("embedding", DataType::float32, {1, tokens, kHidden});
    const auto features = b.input("features", DataType::float32, {1, kStyle});
    // noise_init has one axis more than the features. Dropping it first keeps the sum at [1, 256]
    // instead of broadcasting it to three axes.
    const auto flat = b.op("reshape", {{"x", noise}, {"shape", b.integers("style_shape", {1, kStyle})}},
                           {"noise_row", DataType::float32, {1, kStyle}});
    const auto small = b.op("mul", {{"x", flat}, {"y", b.real("noise_scale", 0.1)}}, {"small_noise", DataType::float32, {1, kStyle}});
    b.output(b.op("add", {{"x", features}, {"y", small}}, {"pred_style", DataType::float32, {1, kStyle}}));
    b.write(bundle);
}

// The durations do not depend on what is fed in, only on how many tokens there are: 5 tokens last
// 10 frames.
void writeDurationPredictor(const fs::path& bundle) {
    BundleBuilder b("main", "ios17");
    const auto dEn = flexibleInput(b, "d_en", DataType::float32, {1, kChannels, kFlexible}, {1, kChannels, 8});
    b.input("s", DataType::float32, {1, kHalf});
    flexibleInput(b, "text_mask", DataType::float32, {1, kFlexible}, {1, 8});
    // d_en has the channels first, and both outputs have the tokens first.
    const auto features = b.op("transpose", {{"x", dEn}, {"perm", b.integers("token_major", {0, 2, 1})}},
                               {"features", DataType::float32, {1, kFlexible, kChannels}});
    // The token count is known only when the model runs, so no stored constant could have the
    // right shape. Multiplying the features by zero gives a tensor of that shape, to which the
    // logit is added.
    const auto zeros = b.op("mul", {{"x", features}, {"y", b.real("zero", 0)}}, {"zeros", DataType::float32, {1, kFlexible, kChannels}});
    // sigmoid(ln(1/3)) = 1/4: eight channels sum to 2 frames.
    const auto logits = b.op("add", {{"x", zeros}, {"y", b.real("quarter_logit", std::log(1.0 / 3.0))}},
                             {"logits", DataType::float32, {1, kFlexible, kChannels}});
    b.output(features, {1, 8, kChannels});
    b.output(logits, {1, 8, kChannels});
    b.write(bundle);
}

// With frame channels that sum to 0.216, F0_pred is 0.108 and N_pred 0.054. An `outputs` of 3 adds
// har_source, and any other value leaves two outputs.
void writeF0nHarSource(const fs::path& bundle, int outputs) {
    BundleBuilder b("main", "ios17");
    const auto en = flexibleInput(b, "en", DataType::float32, {1, kChannels, kFlexible}, {1, kChannels, 16});
    b.input("s", DataType::float32, {1, kHalf});
    // Dropping the channel axis gives the [1, T] shape that F0_pred and N_pred share; har_source
    // has to put an axis back.
    const auto summed = b.op("reduce_sum", {{"x", en}, {"axes", b.integers("channel_axis", {1})}, {"keep_dims", b.flag("drop", false)}},
                             {"frame_sums", DataType::float32, {1, kFlexible}});
    const auto f0 = b.op("mul", {{"x", summed}, {"y", b.real("f0_scale", 0.5)}}, {"F0_pred", DataType::float32, {1, kFlexible}});
    const auto noise = b.op("mul", {{"x", summed}, {"y", b.real("n_scale", 0.25)}}, {"N_pred", DataType::float32, {1, kFlexible}});
    b.output(f0, {1, 16});
    b.output(noise, {1, 16});
    // Capitals come before small letters in byte order, so F0_pred, N_pred, har_source is the
    // sorted order as well as the order of these calls.
    if (outputs == 3)
        b.output(b.op("expand_dims", {{"x", summed}, {"axes", b.integers("source_axis", {1})}},
                      {"har_source", DataType::float32, {1, 1, kFlexible}}),
                 {1, 1, 16});
    b.write(bundle);
}

// Only asr determines x; the pitch, noise and reference inputs leave it unchanged.
void writeDecoderPre(const fs::path& bundle) {
    BundleBuilder b("main", "ios17");
    const auto asr = flexibleInput(b, "asr", DataType::float32, {1, kTextChannels, kFlexible}, {1, kTextChannels, 16});
    flexibleInput(b, "f0_pred", DataType::float32, {1, kFlexible}, {1, 16});
    flexibleInput(b, "n_pred", DataType::float32, {1, kFlexible}, {1, 16});
    b.input("ref", DataType::float32, {1, kHalf});
    // The channel axis stays with size 1, so that the 512 ones below can widen it.
    const auto mean = b.op("reduce_mean", {{"x", asr}, {"axes", b.integers("channel_axis", {1})}, {"keep_dims", b.flag("keep", true)}},
                           {"asr_mean", DataType::float32, {1, 1, kFlexible}});
    // The whole sequence is followed by a copy of itself, so frames a, b become a, b, a, b and not
    // a, a, b, b. This makes the two decoder columns for each frame.
    const auto doubled = b.op("concat", {{"values", std::vector<std::string>{mean, mean}}, {"axis", b.integer("frame_axis", 2)}},
                              {"doubled", DataType::float32, {1, 1, kFlexible}});
    const auto ones = b.weight("channel_ones", DataType::float32, {1, 512, 1}, std::vector<float>(512, 1.0f));
    b.output(scaled(b, doubled, ones, {"x", DataType::float32, {1, 512, kFlexible}}), {1, 512, 32});
    b.write(bundle);
}

// Of x_pre only the number of columns counts, and of ref only the first value; har_source is not
// read. Four columns give 4 × 150 + 50 = 650 samples.
void writeDecoderUpsample(const fs::path& bundle, bool tailOnly) {
    BundleBuilder b("main", "ios17");
    const auto x = flexibleInput(b, "x_pre", DataType::float32, {1, 512, kFlexible}, {1, 512, 32});
    const auto ref = b.input("ref", DataType::float32, {1, kHalf});
    flexibleInput(b, "har_source", DataType::float32, {1, 1, kFlexible}, {1, 1, 16});
    // The inputs are declared before this branch, so both forms accept the same features. This
    // form's output has a fixed length, whatever the length of x_pre.
    if (tailOnly) {
        const auto tail = b.weight("tail", DataType::float32, {1, 50}, std::vector<float>(50, 0.25f));
        // The identity operation passes the stored weight on under the output's name.
        b.output(b.op("identity", {{"x", tail}}, {"waveform", DataType::float32, {1, 50}}));
        b.write(bundle);
        return;
    }
    // n + 1 for n = 0 ... 300 T + 49: a one for each of 150 samples per column of x, 50 more,
    // summed along the row.
    const auto column = b.op("slice_by_index", {{"x", x}, {"begin", b.integers("column_begin", {0, 0, 0})},
                                                {"end", b.integers("column_end", {1, 1, 0})},
                                                {"end_mask", b.constant("column_end_mask", DataType::boolean, {3}, {0, 0, 1})}},
                             {"first_channel", DataType::float32, {1, 1, kFlexible}});
    // Times zero plus one turns the slice into ones of the same run-time length, so the values of
    // x_pre do not reach the waveform.
    const auto zeros = b.op("mul", {{"x", column}, {"y", b.real("zero", 0)}}, {"column_zeros", DataType::float32, {1, 1, kFlexible}});
    const auto ones = b.op("add", {{"x", zeros}, {"y", b.real("one", 1)}}, {"column_ones", DataType::float32, {1, 1, kFlexible}});
    // Standing the ones up as [1, columns, 1] lets the [1, 1, 150] weight broadcast to a row of
    // 150 samples for each column. The -1 leaves the count to be worked out at run time.
    const auto standing = b.op("reshape", {{"x", ones}, {"shape", b.integers("standing_shape", {1, -1, 1})}},
                               {"standing_ones", DataType::float32, {1, kFlexible, 1}});
    const auto spread = scaled(b, standing, b.weight("half_frame", DataType::float32, {1, 1, 150}, std::vector<float>(150, 1.0f)),
                               {"sample_ones", DataType::float32, {1, kFlexible, 150}});
    // Joins those rows end to end, so that the running sum can go through all the samples in one
    // pass.
    const auto flat = b.op("reshape", {{"x", spread}, {"shape", b.integers("flat_shape", {1, -1})}},
                           {"flat_ones", DataType::float32, {1, kFlexible}});
    const auto tail = b.weight("tail_ones", DataType::float32, {1, 50}, std::vector<float>(50, 1.0f));
    const auto all = b.op("concat", {{"values", std::vector<std::string>{flat, tail}}, {"axis", b.integer("sample_axis", 1)}},
                          {"all_ones", DataType::float32, {1, kFlexible}});
    // The sum includes the current element, so the numbers start at 1 and the first sample is
    // sin(step), not zero.
    const auto counts = b.op("cumsum", {{"x", all}, {"axis", b.integer("count_axis", 1)}},
                             {"sample_numbers", DataType::float32, {1, kFlexible}});
    // 2π (200 + 100 ref[0]) / 24000 radians a sample.
    const auto first = b.op("slice_by_index", {{"x", ref}, {"begin", b.integers("style_begin", {0, 0})},
                                               {"end", b.integers("style_end", {1, 1})}},
                            {"style_first", DataType::float32, {1, 1}});
    // A ref[0] of 0.5 gives 250 Hz, and the step below is then 2π / 96, one cycle every 96
    // samples.
    const auto hertz = b.op("add", {{"x", b.op("mul", {{"x", first}, {"y", b.real("hertz_per_style", 100)}},
                                               {"style_hertz", DataType::float32, {1, 1}})},
                                    {"y", b.real("base_hertz", 200)}},
                            {"tone_hertz", DataType::float32, {1, 1}});
    const auto step = b.op("mul", {{"x", hertz}, {"y", b.real("radians_per_hertz", 2 * std::numbers::pi / 24000.0)}},
                           {"tone_step", DataType::float32, {1, 1}});
    // The step is still [1, 1], because the slice kept both axes, and so it broadcasts over all
    // the sample numbers.
    const auto phase = b.op("mul", {{"x", counts}, {"y", step}}, {"phase", DataType::float32, {1, kFlexible}});
    const auto sine = b.op("sin", {{"x", phase}}, {"sine", DataType::float32, {1, kFlexible}});
    b.output(b.op("mul", {{"x", sine}, {"y", b.real("amplitude", 0.3)}}, {"waveform", DataType::float32, {1, kFlexible}}),
             {1, 9650});
    b.write(bundle);
}

}  // namespace styletts2_stages

// The raw string goes into the file as it stands, so its JSON must stay valid by hand. Nine
// capitals have entries: A to E, I, N, S and U. Each value lists a word's symbols in order.
void writeStyleTTS2Lexicon(const fs::path& file) {
    writeTextFile(file, R"({
  "lower": {
    "hello": ["h", "ə", "l", "O"],
    "there": ["ð", "ɛ", "ɹ"],
    "nasa": ["n", "æ", "s", "ə"],
    "voice": ["v", "Y", "s"]
  },
  "caseSensitive": {
    "A": ["A"], "B": ["b", "i"], "C": ["s", "i"], "D": ["d", "i"], "E": ["i"], "I": ["I"],
    "N": ["ɛ", "n"], "S": ["ɛ", "s"], "U": ["j", "u"]
  }
}
)");
}

// The full set is written through this function too, so the file name and the choice of outputs
// are kept in one place.
void writeStyleTTS2F0nHarSource(const fs::path& folder, const StyleTTS2Bundles& layout) {
    using namespace styletts2_stages;
    writeF0nHarSource(folder / "fused_f0n_har_source.mlmodelc", layout.f0nHarSourceOutputs);
}

// Shared with the full set in the same way, which keeps the tail-only choice from differing
// between the two.
void writeStyleTTS2DecoderUpsample(const fs::path& folder, const StyleTTS2Bundles& layout) {
    using namespace styletts2_stages;
    writeDecoderUpsample(folder / "decoder_upsample_fp16.mlmodelc", layout.tailOnlyDecoder);
}

// The eight default stages come first; only the two stages with a fixed token count are written
// again at other sizes.
void writeStyleTTS2Bundles(const fs::path& folder, const StyleTTS2Bundles& layout) {
    using namespace styletts2_stages;
    writeTextEncoder(folder / "text_encoder_fp16.mlmodelc");
    writeBert(folder / "bert_fp16.mlmodelc", kDefaultTokens);
    writeRefEncoder(folder / "ref_encoder_fp16.mlmodelc");
    writeDiffusionSampler(folder / "fused_diffusion_sampler_fp16.mlmodelc", kDefaultTokens);
    writeDurationPredictor(folder / "duration_predictor_fp16.mlmodelc");
    writeStyleTTS2F0nHarSource(folder, layout);
    writeDecoderPre(folder / "decoder_pre_fp16.mlmodelc");
    writeStyleTTS2DecoderUpsample(folder, layout);
    // BERT and sampler are written in pairs, so every token count has both, with matching suffixes
    // such as _t64.
    for (const std::int64_t tokens : {64, 128, 256}) {
        writeBert(folder / ("bert_fp16_t" + std::to_string(tokens) + ".mlmodelc"), tokens);
        writeDiffusionSampler(folder / ("fused_diffusion_sampler_fp16_t" + std::to_string(tokens) + ".mlmodelc"), tokens);
    }
}

}  // namespace mlbundle
