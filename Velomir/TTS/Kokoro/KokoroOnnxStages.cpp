/*
 * Builds one Core ML bundle per stage, either by translating a slice of the ONNX graph or by
 * writing the operations by hand. For a translated stage, graphStage tells where the slice begins
 * and ends, declare puts its inputs on the bundle, and translatedStage binds them to graph values
 * and translates the nodes between. The alignment and the tail have no table entry and go through
 * functions of their own. All paths share the one BundleBuilder that writeStage opens, points at
 * the weight file and finishes, so a stage function only adds inputs, operations and outputs.
 * Operations refer to each other by the names the builder returns.
 */
#include "Velomir/TTS/Kokoro/KokoroOnnxStages.hpp"

#include "Velomir/Onnx/OnnxShapes.hpp"
#include "Velomir/Onnx/OnnxTranslator.hpp"

#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace velomir::KokoroOnnxStages {
namespace {

using coreml::programwriter::Arg;
using coreml::programwriter::BundleBuilder;
using coreml::programwriter::Shape;
using DataType = coreml::programwriter::DType;
// Marks a size known only at run time. Each F stands alone: two in one shape, or in two inputs of
// a stage, are not tied to the same length.
constexpr std::int64_t F = coreml::programwriter::kFlexible;
constexpr std::int64_t kMaxTokens = 512;
// T columns of x_pre overlap-add to (T - 1) * 5 + 20 samples, and trimming 10 from each end leaves
// (T - 1) * 5. The described 1921 columns thus give 9600 samples, the length described for audio.
constexpr std::int64_t kHop = 5, kTrim = 10;

// One input of a translated stage. shape holds F where the size may vary; described is the same
// shape with example sizes in those places and must agree with shape everywhere else.
struct StageInput {
    std::string name;
    DataType type;
    Shape shape;
    Shape described;
    // When absent, the input is declared on the bundle but bound to no graph value, as with
    // attention_mask.
    std::optional<std::string> stands;  // the graph value it stands for
};
// value is the name in the graph, name the one the bundle shows; the next stage's input has to
// carry a matching type and layout for the value to be handed on.
struct StageOutput {
    std::string value;
    std::string name;
    Shape described;
};
struct GraphStage {
    std::vector<StageInput> inputs;
    std::vector<StageOutput> outputs;
};

const Shape kTokens{1, F};

// The cut points of the five translated stages. The example sizes all describe one utterance of 8
// tokens and 16 frames, so they can be checked against each other from stage to stage. Throws
// std::logic_error for the alignment and the tail, which writeStage must send elsewhere.
GraphStage graphStage(KokoroAneStage stage) {
    using namespace values;
    using S = KokoroAneStage;
    // Every value in the graph's own 32 bits, as ONNX Runtime hands it from node to node.
    const auto fp32 = DataType::float32, i32 = DataType::int32;
    switch (stage) {
    case S::albert:
        return {{{"input_ids", i32, kTokens, {1, 8}, "input_ids"}, {"attention_mask", i32, kTokens, {1, 8}, std::nullopt}},
                {{bert, "bert_dur", {1, 8, 768}}}};
    case S::postAlbert:
        return {{{"bert_dur", fp32, {1, F, 768}, {1, 8, 768}, bert},
                 {"input_ids", i32, kTokens, {1, 8}, "input_ids"},
                 // The durations are rounded to frames: their inputs as the graph has them, in 32 bits.
                 {"style_s", fp32, {1, 128}, {1, 128}, styleS},
                 {"speed", fp32, {1}, {1}, "speed"},
                 {"attention_mask", i32, kTokens, {1, 8}, std::nullopt}},
                {{duration, "duration", {1, 8}}, {d, "d", {1, 8, 640}}, {tEn, "t_en", {1, 512, 8}}}};
    case S::prosody:
        return {{{"en", fp32, {1, 640, F}, {1, 640, 16}, en}, {"style_s", fp32, {1, 128}, {1, 128}, styleS}},
                {{f0, "F0", {1, 32}}, {n, "N", {1, 32}}}};
    case S::noise:
        return {{{"F0_curve", fp32, {1, F}, {1, 32}, f0}, {"style_timbre", fp32, {1, 128}, {1, 128}, styleTimbre}},
                {{source0, "x_source_0", {1, 256, 320}}, {source1, "x_source_1", {1, 128, 1921}}}};
    // For 16 frames the curves have 32 values, x_source_0 has 320 and x_source_1 has 1921 (16 *
    // 120 + 1). The table does not tie these lengths together, so the caller has to pass inputs
    // that belong to the same frames.
    case S::vocoder:
        return {{{"asr", fp32, {1, 512, F}, {1, 512, 16}, asr},
                 {"F0_curve", fp32, {1, F}, {1, 32}, f0},
                 {"N_pred", fp32, {1, F}, {1, 32}, n},
                 {"x_source_0", fp32, {1, 256, F}, {1, 256, 320}, source0},
                 {"x_source_1", fp32, {1, 128, F}, {1, 128, 1921}, source1},
                 {"style_timbre", fp32, {1, 128}, {1, 128}, styleTimbre}},
                {{xPre, "x_pre", {1, 22, 1921}}}};
    default: break;
    }
    throw std::logic_error("not a stage of the graph");
}

bool isTokenInput(const std::string& name) { return name == "input_ids" || name == "attention_mask"; }

// Declares the input, with its flexible sizes from 1 to 512 tokens (frame counts unbounded).
void declare(BundleBuilder& b, const StageInput& input) {
    bool flexible = false;
    for (const auto size : input.shape) flexible = flexible || size == F;
    // An input without F, such as style_s, has one shape only and needs neither a range nor
    // example sizes.
    if (!flexible) {
        b.input(input.name, input.type, input.shape);
        return;
    }
    b.input(input.name, input.type, input.shape, input.described);
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    // An upper bound of -1 means no limit. It is kept for lengths that grow with the speech, which
    // the token count alone does not bound.
    const std::int64_t upper = isTokenInput(input.name) || input.name == "bert_dur" ? kMaxTokens : -1;
    // Fixed sizes become ranges of one value: bert_dur {1, F, 768} gives (1, 1), (1, 512), (768,
    // 768), and F0_curve {1, F} gives (1, 1), (1, -1).
    for (const auto size : input.shape) ranges.emplace_back(size == F ? 1 : size, size == F ? upper : size);
    b.rangeShapes(input.name, ranges);
}

// Inputs are bound before translation because the nodes read them in place of the graph values
// they stand for. The same values go into stops, which bounds the node selection to this stage; an
// input missing there would pull in nodes of earlier stages.
void translatedStage(BundleBuilder& b, const OnnxGraph& graph, const OnnxShapes& shapes, KokoroAneStage stage) {
    const auto table = graphStage(stage);
    OnnxTranslator translator(graph, shapes, b);
    std::set<std::string> stops;
    for (const auto& input : table.inputs) {
        declare(b, input);
        if (!input.stands) continue;
        stops.insert(*input.stands);
        translator.bind(*input.stands, input.name, input.type, input.shape);
    }
    std::vector<std::string> wanted;
    for (const auto& output : table.outputs) wanted.push_back(output.value);
    translator.translate(OnnxTranslator::neededNodes(graph, wanted, stops));
    for (const auto& output : table.outputs) {
        const auto& value = translator.value(output.value);
        // The identity gives the translated value the output's public name; its type and shape
        // come from the translator, while the table's described shape only goes into the output's
        // description.
        b.op("identity", {{"x", value}}, {output.name, translator.typeOf(value), translator.shapeOf(value)});
        b.output(output.name, output.described);
    }
}

// en and asr: frame f takes the column of the token whose durations' running sum first passes f
// (the product with the alignment matrix that the graph builds, as a gather).
void alignmentStage(BundleBuilder& b) {
    // Traced for durations 2, 1, 3: ends are 2, 3, 6, the total is 6, frames are 0 to 5, and the
    // tokens passed at each frame are 0, 0, 1, 2, 2, 2, which are the columns gathered.
    declare(b, {"pred_dur", DataType::int32, kTokens, {1, 8}, std::nullopt});
    b.input("d", DataType::float32, {1, F, 640}, {1, 8, 640});
    b.rangeShapes("d", {{1, 1}, {1, kMaxTokens}, {640, 640}});
    b.input("t_en", DataType::float32, {1, 512, F}, {1, 512, 8});
    b.rangeShapes("t_en", {{1, 1}, {512, 512}, {1, kMaxTokens}});
    const auto row = b.op("squeeze", {{"x", "pred_dur"}, {"axes", b.integers("batch_axis", {0})}},
                          {"duration_row", DataType::int32, {F}});
    // The sum includes the token itself, so each entry is the first frame after that token.
    const auto ends = b.op("cumsum", {{"x", row}, {"axis", b.integer("token_axis", 0)}, {"exclusive", b.flag("inclusive", false)},
                                      {"reverse", b.flag("forward", false)}},
                           {"token_ends", DataType::int32, {F}});
    const auto total = b.op("reduce_sum", {{"x", row}, {"axes", b.integers("all_tokens", {0})},
                                           {"keep_dims", b.flag("keep_total", true)}},
                            {"frame_total", DataType::int32, {1}});
    // range_1d takes its end as a scalar, so the one-element total loses its last axis.
    const auto count = b.op("squeeze", {{"x", total}, {"axes", b.integers("total_axis", {0})}},
                            {"frame_count", DataType::int32, {}});
    const auto frames = b.op("range_1d", {{"start", b.integer("first_frame", 0)}, {"end", count},
                                          {"step", b.integer("frame_step", 1)}},
                             {"frame_indices", DataType::int32, {F}});
    const auto column = b.op("expand_dims", {{"x", frames}, {"axes", b.integers("frame_column", {-1})}},
                             {"frame_column_indices", DataType::int32, {F, 1}});
    // The {F, 1} column broadcasts against the ends into a frames by tokens table. The comparison
    // has to include equality: with ends 2, 3, 6, frame 2 already belongs to token 1. A token of
    // duration 0 shares its end with the one before and so is passed without getting a frame.
    const auto passed = b.op("less_equal", {{"x", ends}, {"y", column}}, {"tokens_passed", DataType::boolean, {F, F}});
    const auto counted = b.op("cast", {{"x", passed}, {"dtype", b.text("count_dtype", "int32")}},
                              {"tokens_passed_count", DataType::int32, {F, F}});
    // Counting passed tokens gives the index of the current one. With non-negative durations it
    // stays below the token count, since every frame index is less than the last end.
    const auto token = b.op("reduce_sum", {{"x", counted}, {"axes", b.integers("per_frame", {1})},
                                           {"keep_dims", b.flag("drop_tokens", false)}},
                            {"frame_token", DataType::int32, {F}});
    // d comes with tokens before channels, t_en with channels first; after the transpose both
    // gathers pick tokens on axis 2.
    const auto dColumns = b.op("transpose", {{"x", "d"}, {"perm", b.integers("channels_first", {0, 2, 1})}},
                               {"d_columns", DataType::float32, {1, 640, F}});
    b.op("gather", {{"x", dColumns}, {"indices", token}, {"axis", b.integer("en_axis", 2)}}, {"en", DataType::float32, {1, 640, F}});
    b.op("gather", {{"x", "t_en"}, {"indices", token}, {"axis", b.integer("asr_axis", 2)}}, {"asr", DataType::float32, {1, 512, F}});
    b.output("en", {1, 640, 16});
    b.output("asr", {1, 512, 16});
}

// The inverse transform: magnitude exp(x[:11]) and phase sin(x[11:]) through the graph's inverse
// basis, overlap-added with hop 5; as the graph does, only the first 20 samples are divided by
// its window sum (where that is above the smallest normal float), everything is scaled by 4 and
// 10 samples are trimmed from each end.
void tailStage(BundleBuilder& b, const OnnxGraph& graph) {
    b.input("x_pre", DataType::float32, {1, 22, F}, {1, 22, 1921});
    b.rangeShapes("x_pre", {{1, 1}, {22, 22}, {1, -1}});
    const auto basis = graph.initializer(values::inverseBasis);
    const auto window = graph.initializer(values::windowSum);
    // The constants below (11 bins, hop, trim, the 10-sample head) hold only for this basis and
    // window, so another size is refused before any operation is written.
    if (basis.dims != std::vector<std::int64_t>{22, 1, 20} || window.floats.size() != 20)
        throw OnnxError("the graph's inverse transform is not the 20-point one of Kokoro-82M");
    // The length of the basis in samples, 20, not the number of columns in x_pre.
    const std::int64_t frames = basis.dims[2];
    int counter = 0;
    // cut runs several times, and the counter keeps the names of its constants and slices
    // distinct.
    const auto name = [&](const std::string& stem) { return stem + "_" + std::to_string(++counter); };
    // Slices with stride 1. A true mask makes the slice run to that edge of the axis and its begin
    // or end number is ignored, so the zeros under true masks are placeholders.
    const auto cut = [&](const std::string& x, std::vector<std::int64_t> begin, std::vector<std::int64_t> end,
                         std::vector<bool> beginMask, std::vector<bool> endMask, Shape shape) {
        const auto masks = [&](const std::vector<bool>& m) {
            return b.constant(name("mask"), DataType::boolean, {std::int64_t(m.size())}, std::vector<double>(m.begin(), m.end()));
        };
        return b.op("slice_by_index", {{"x", x}, {"begin", b.integers(name("begin"), begin)}, {"end", b.integers(name("end"), end)},
                                       {"stride", b.integers(name("stride"), std::vector<std::int64_t>(begin.size(), 1))},
                                       {"begin_mask", masks(beginMask)}, {"end_mask", masks(endMask)}},
                    {name("slice"), DataType::float32, std::move(shape)});
    };
    const Shape half{1, 11, F};
    const auto magnitude = b.op("exp", {{"x", cut("x_pre", {0, 0, 0}, {0, 11, 0}, {true, false, true}, {true, false, true}, half)}},
                                {"magnitude", DataType::float32, half});
    const auto phase = b.op("sin", {{"x", cut("x_pre", {0, 11, 0}, {0, 0, 0}, {true, false, true}, {true, true, true}, half)}},
                            {"phase", DataType::float32, half});
    // Turns magnitude and phase into real and imaginary parts, which are stacked as 11 + 11
    // channels to match the 22 of the basis.
    const auto real = b.op("mul", {{"x", magnitude}, {"y", b.op("cos", {{"x", phase}}, {"phase_cos", DataType::float32, half})}},
                           {"real", DataType::float32, half});
    const auto imag = b.op("mul", {{"x", magnitude}, {"y", b.op("sin", {{"x", phase}}, {"phase_sin", DataType::float32, half})}},
                           {"imag", DataType::float32, half});
    const auto spectrum = b.op("concat", {Arg("values", std::vector<std::string>{real, imag}), {"axis", b.integer("bins_axis", 1)},
                                          {"interleave", b.flag("no_interleave", false)}},
                               {"spectrum", DataType::float32, {1, 22, F}});
    const auto weight = b.weight("inverse_basis", DataType::float32, {22, 1, frames}, basis.floats);
    const auto signal = b.op("conv_transpose", {{"x", spectrum}, {"weight", weight}, {"strides", b.integers("hop", {kHop})},
                                                {"pad_type", b.text("pad_type", "valid")}, {"pad", b.integers("no_pad", {0, 0})},
                                                {"dilations", b.integers("dilations", {1})}, {"groups", b.integer("groups", 1)}},
                             {"signal", DataType::float32, {1, 1, F}});
    std::vector<double> divisor;
    // Starts at the trim because the first 10 samples are dropped anyway, leaving divisors for
    // samples 10 to 19. A window sum of about zero is replaced by 1, which leaves the sample as it
    // is instead of blowing it up.
    for (std::int64_t k = kTrim; k < frames; ++k) {
        const double w = window.floats[std::size_t(k)];
        divisor.push_back(w > double(std::numeric_limits<float>::min()) ? w : 1.0);
    }
    const auto head = cut(signal, {0, 0, kTrim}, {0, 0, frames}, {true, true, false}, {true, true, false}, {1, 1, frames - kTrim});
    const auto divided = b.op("real_div", {{"x", head}, {"y", b.constant("window_sum", DataType::float32, {1, 1, frames - kTrim}, divisor)}},
                              {"head", DataType::float32, {1, 1, frames - kTrim}});
    // Begins at sample 20, right where the head ends, and the negative end drops the last 10
    // samples.
    const auto rest = cut(signal, {0, 0, frames}, {0, 0, -kTrim}, {true, true, false}, {true, true, false}, {1, 1, F});
    const auto joined = b.op("concat", {Arg("values", std::vector<std::string>{divided, rest}), {"axis", b.integer("time_axis", 2)},
                                        {"interleave", b.flag("joined_no_interleave", false)}},
                             {"joined", DataType::float32, {1, 1, F}});
    const auto scaled = b.op("mul", {{"x", joined}, {"y", b.real("scale", 4.0)}}, {"scaled", DataType::float32, {1, 1, F}});
    b.op("reshape", {{"x", scaled}, {"shape", b.integers("audio_shape", {1, -1})}}, {"audio", DataType::float32, {1, F}});
    b.output("audio", {1, 9600});
}

}  // namespace

// Token ids are int64 in the graph, although the stages declare them as int32; the style is the
// whole 256 values, before the graph slices it.
OnnxShapes graphShapes(const OnnxGraph& graph) {
    return OnnxShapes(graph, {{"input_ids", {OnnxElementType::int64, {1, std::nullopt}}},
                              {"style", {OnnxElementType::float32, {1, 256}}},
                              {"speed", {OnnxElementType::float32, {1}}}});
}

void writeStage(const OnnxGraph& graph, const OnnxShapes& shapes, KokoroAneStage stage,
                const std::filesystem::path& bundle) {
    BundleBuilder b("main", "ios17");
    // Has to come before the stage functions, which add the weights.
    b.streamWeightsInto(bundle);
    // The first two cases must be caught here, as graphStage throws for them.
    if (stage == KokoroAneStage::alignment)
        alignmentStage(b);
    else if (stage == KokoroAneStage::tail)
        tailStage(b, graph);
    else
        translatedStage(b, graph, shapes, stage);
    b.metadata("source", kSource);
    b.finish();
}

}  // namespace velomir::KokoroOnnxStages
