/*
 * Builds folders of small multilingual recognizer models, complete or with chosen models and
 * outputs left out. Token ids 0 to 11 double as word slots and 12 is the blank, so every joint
 * simply appends the blank's score to the slot scores. The encoder gives each frame in two forms,
 * one 16 wide and one normally 640 wide, and each joint variant takes one of them. A Writer
 * carries the layout through the model functions and decides what reaches the disk. The fault
 * folders take the same path, driven by a table of layouts.
 */
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/PackageWriter.hpp"
#include "tools/mlbundle/ScriptedTransducer.hpp"
#include "tools/mlbundle/ScriptedTransducerFiles.hpp"

#include <nlohmann/json.hpp>

namespace mlbundle {
namespace {

// The 121 input columns are the 9 carried ones plus 14 × 8 = 112 new ones; the slice in
// writeEncoder relies on this sum.
constexpr std::int64_t kMelBands = 128, kMelFrames = 121, kCarried = 9, kFrames = 14, kMelPerFrame = 8;
// Both widths must be at least the 12 slots, since slot s sits at position s; the rest of each
// vector is zero.
constexpr std::int64_t kEncoderWidth = 16, kProjected = 640, kLayers = 2;
constexpr std::int64_t kVocabulary = 12, kLogits = kVocabulary + 1;
const Shape kChannelCache{1, 2, 8, 16}, kTimeCache{1, 2, 16, 4};
constexpr double kRepeatPenalty = 100;

// Puts the layout's omissions and the choice of file format in one place, so the model functions
// build full graphs and hand their outputs over by name. It keeps a reference to the layout, which
// must outlive it.
class Writer {
public:
    Writer(const std::filesystem::path& folder, const NemotronMultilingualBundles& layout)
        : folder_(folder), layout_(layout) {}

    bool wanted(const std::string& stem) const { return !layout_.droppedModels.contains(stem); }

    bool dropped(const std::string& stem, const std::string& value) const {
        const auto found = layout_.droppedOutputs.find(stem);
        return found != layout_.droppedOutputs.end() && found->second.contains(value);
    }
    // A dropped value is still computed in the graph; it is only not declared as an output, so a
    // reader finds the feature missing while the others stay as they were.
    void output(BundleBuilder& b, const std::string& stem, const std::string& value) const {
        if (!dropped(stem, value)) b.output(value);
    }

    void write(const BundleBuilder& b, const std::string& stem) const {
        if (layout_.packages)
            writePackage(b, folder_ / (stem + ".mlpackage"));
        else
            b.write(folder_ / (stem + ".mlmodelc"));
    }

    double blankLogit() const { return layout_.blankLogit; }
    const NemotronMultilingualBundles& layout() const { return layout_; }

private:
    std::filesystem::path folder_;
    const NemotronMultilingualBundles& layout_;
};

// Step logits [1, 1, 1, 13] of one encoder frame ([1, 16, 1] or projected [1, 1, 640]) and the
// decoder's vector: each slot's held-back loudness, then the blank.
std::string addStepJoint(BundleBuilder& b, const std::string& frame, std::int64_t width, const std::string& decoderVector,
                         double blank) {
    // Slots equal token ids here, so no matrix is needed to move scores to ids. If slot 4 reads
    // 1.3, it scores 1.3 when another token was fed and 1.3 - 100 = -98.7 when 4 itself was.
    auto scores = addSlotLogits(b, frame, width, decoderVector, kProjected, kVocabulary, kRepeatPenalty);
    auto blankScore = b.constant("joint_blank", DataType::float32, {1, 1}, {blank});
    // The blank goes last so that its index is 12, the id addDecoder feeds as a zero vector.
    auto all = b.op("concat", {{"values", std::vector<std::string>{scores, blankScore}},
                               {"axis", b.integer("joint_concat_axis", -1)},
                               {"interleave", b.flag("joint_interleave", false)}},
                    {"joint_all", DataType::float32, {1, kLogits}});
    return b.op("reshape", {{"x", all}, {"shape", b.integers("logits_shape", {1, 1, 1, kLogits})}},
                {"logits", DataType::float32, {1, 1, 1, kLogits}});
}

// The arg-max of step logits [1, 1, 1, 13] as "token_id" [1, 1, 1].
std::string addArgmax(BundleBuilder& b, const std::string& logits) {
    auto id = b.op("reduce_argmax", {{"x", logits}, {"axis", b.integer("argmax_axis", -1)},
                                     {"keep_dims", b.flag("argmax_keep", false)}},
                   {"argmax_id", DataType::int32, {1, 1, 1}});
    return b.op("identity", {{"x", id}}, {"token_id", DataType::int32, {1, 1, 1}});
}

// The prediction network: ids 0 to 11 as one-hot vectors, the blank as zeros.
PredictorValues addDecoder(BundleBuilder& b) {
    auto token = b.input("token", DataType::int32, {1, 1});
    b.input("token_length", DataType::int32, {1});
    const Shape state{kLayers, 1, kProjected};
    auto h = b.input("h_in", DataType::float32, state);
    auto c = b.input("c_in", DataType::float32, state);
    std::vector<double> fedIds;
    // The loop runs to 12 inclusive, giving 13 ids for 12 slots. The blank thus matches no slot,
    // and nothing is held back after it.
    for (std::int64_t id = 0; id <= kVocabulary; ++id) fedIds.push_back(double(id));
    return addScriptedPredictor(b, {token, h, c, fedIds, kVocabulary, kProjected, state}, "decoder_out");
}

// Hears 14 groups of 8 mel frames, takes each band's loudest value per group and copies the slots'
// bands to the front of both output forms. The caches only pass through, as model state or as
// inputs and outputs, so the words depend on the current mel alone.
void writeEncoder(const Writer& w) {
    const bool stateful = w.layout().statefulEncoder;
    // Model state needs the iOS 18 operation set, so the stateful encoder overrides the layout's
    // choice.
    BundleBuilder b("main", stateful ? "ios18" : w.layout().opset);
    auto mel = b.input("mel", DataType::float32, {1, kMelBands, kMelFrames});
    b.input("mel_length", DataType::int32, {1});
    std::string channel, time;
    if (stateful) {
        const auto channelState = b.state("cache_channel", DataType::float32, kChannelCache);
        const auto timeState = b.state("cache_time", DataType::float32, kTimeCache);
        channel = b.op("read_state", {{"input", channelState}}, {"cache_channel_old", DataType::float32, kChannelCache});
        time = b.op("read_state", {{"input", timeState}}, {"cache_time_old", DataType::float32, kTimeCache});
        // What was read is written back unchanged, so each state keeps its value from call to
        // call.
        b.writeState(channelState, channel, "cache_channel_kept");
        b.writeState(timeState, time, "cache_time_kept");
    } else {
        channel = b.input("cache_channel", DataType::float32, kChannelCache);
        time = b.input("cache_time", DataType::float32, kTimeCache);
    }
    auto length = b.input("cache_len", DataType::int32, {1});
    b.input("prompt_id", DataType::int32, {1});

    const auto heardFrames = kFrames * kMelPerFrame;
    // Columns 9 to 120, without the carried ones, so sound repeated from the chunk before is not
    // heard twice.
    auto heard = b.op("slice_by_index", {{"x", mel}, {"begin", b.integers("heard_begin", {0, 0, kCarried})},
                                         {"end", b.integers("heard_end", {1, kMelBands, kCarried + heardFrames})}},
                      {"heard", DataType::float32, {1, kMelBands, heardFrames}});
    auto groups = b.op("reshape", {{"x", heard}, {"shape", b.integers("group_shape", {1, kMelBands, kFrames, kMelPerFrame})}},
                       {"groups", DataType::float32, {1, kMelBands, kFrames, kMelPerFrame}});
    auto loudest = b.op("reduce_max", {{"x", groups}, {"axes", b.integers("group_axes", {3})},
                                       {"keep_dims", b.flag("keep", false)}},
                        {"loudest", DataType::float32, {1, kMelBands, kFrames}});
    auto frames = b.op("transpose", {{"x", loudest}, {"perm", b.integers("to_frames", {0, 2, 1})}},
                       {"frames", DataType::float32, {1, kFrames, kMelBands}});
    // Row s has a single 1, at the slot's band. Sharing the table between both widths makes
    // channel s of encoded equal value s of encoder_proj, so joints fed by either form see the
    // same loudness. The width must be at least 12, or the index would pass the end.
    const auto bandsOfSlots = [](std::int64_t width) {
        std::vector<float> bands(std::size_t(width * kMelBands), 0.0f);
        for (std::int64_t s = 0; s < kVocabulary; ++s)
            bands[std::size_t(s * kMelBands + eouMelBand(std::size_t(s)))] = 1.0f;
        return bands;
    };
    auto encoderWeight = b.weight("slot_bands", DataType::float16, {kEncoderWidth, kMelBands}, bandsOfSlots(kEncoderWidth));
    // Only this width follows the layout. At 641 the extra value is zero, but the joints still
    // take 640, so the shapes no longer fit.
    const auto projectedWidth = w.layout().encoderProjWidth;
    auto projectedWeight = b.weight("slot_bands_projected", DataType::float16, {projectedWidth, kMelBands},
                                    bandsOfSlots(projectedWidth));
    auto perFrame = b.op("linear", {{"x", frames}, {"weight", encoderWeight}}, {"per_frame", DataType::float32, {1, kFrames, kEncoderWidth}});
    // encoded is channels first, [1, 16, 14], while encoder_proj stays frames first, [1, 14, 640]
    // by default, so a caller cuts out a frame along a different axis in each.
    auto encoded = b.op("transpose", {{"x", perFrame}, {"perm", b.integers("to_channels", {0, 2, 1})}},
                        {"encoded", DataType::float32, {1, kEncoderWidth, kFrames}});
    auto projected = b.op("linear", {{"x", frames}, {"weight", projectedWeight}}, {"encoder_proj", DataType::float32, {1, kFrames, projectedWidth}});
    // A chunk adds 14 frames and the cache holds 8, so the result is already 8 after the first
    // chunk.
    auto grown = b.op("add", {{"x", length}, {"y", b.integer("encoded_frames", kFrames)}}, {"grown_length", DataType::int32, {1}});
    auto newLength = b.op("minimum", {{"x", grown}, {"y", b.integer("cache_frames", kChannelCache[2])}},
                          {"cache_len_out", DataType::int32, {1}});
    w.output(b, "encoder", encoded);
    w.output(b, "encoder", projected);
    if (!stateful) {
        w.output(b, "encoder", b.op("identity", {{"x", channel}}, {"cache_channel_out", DataType::float32, kChannelCache}));
        w.output(b, "encoder", b.op("identity", {{"x", time}}, {"cache_time_out", DataType::float32, kTimeCache}));
    }
    w.output(b, "encoder", newLength);
    w.write(b, "encoder");
}

void writeDecoder(const Writer& w) {
    BundleBuilder b("main", w.layout().opset);
    const auto values = addDecoder(b);
    for (const auto& value : {values.vector, values.hOut, values.cOut}) w.output(b, "decoder", value);
    w.write(b, "decoder");
}

void writeJoint(const Writer& w) {
    BundleBuilder b("main", w.layout().opset);
    auto encoder = b.input("encoder", DataType::float32, {1, kEncoderWidth, 1});
    auto decoder = b.input("decoder", DataType::float32, {1, kProjected, 1});
    w.output(b, "joint", addStepJoint(b, encoder, kEncoderWidth, decoder, w.blankLogit()));
    // logits is this model's only output, so dropping it would leave a graph that returns nothing;
    // the decoder input, passed through as scores, takes its place.
    if (w.dropped("joint", "logits"))
        b.output(b.op("identity", {{"x", decoder}}, {"scores", DataType::float32, {1, kProjected, 1}}));
    w.write(b, "joint");
}

// decoder_joint, decoder_joint_argmax and decoder_joint_noencproj.
void writeFused(const Writer& w, const std::string& stem, bool projectedInput, bool argmax) {
    BundleBuilder b("main", w.layout().opset);
    const auto values = addDecoder(b);
    // Only the chosen branch runs, so the graph has a single frame input: [1, 1, 640] for the
    // projected form, [1, 16, 1] otherwise.
    const auto frame = projectedInput ? b.input("encoder_proj", DataType::float32, {1, 1, kProjected})
                                      : b.input("encoder", DataType::float32, {1, kEncoderWidth, 1});
    auto logits = addStepJoint(b, frame, projectedInput ? kProjected : kEncoderWidth, values.vector, w.blankLogit());
    w.output(b, stem, argmax ? addArgmax(b, logits) : logits);
    w.output(b, stem, values.hOut);
    w.output(b, stem, values.cOut);
    w.write(b, stem);
}

// Per frame of a window of K projected frames (four unless told), as the step joint: [1, K, 1, 13].
void writeBatchedJoint(const Writer& w) {
    // One decoder vector serves the whole window. The scores therefore hold only up to the first
    // frame that emits a word; beyond it the fed token has changed and the caller needs a new
    // vector.
    BundleBuilder b("main", w.layout().opset);
    const std::int64_t window = w.layout().batchedWindow;
    auto projected = b.input("encoder_proj", DataType::float32, {1, window, kProjected});
    auto decoder = b.input("decoder", DataType::float32, {1, kProjected, 1});
    // Slots fill the first 12 of the 640 values, so a slice from 0 is enough. The name prefixes
    // the constants to keep them distinct between the two calls.
    const auto slots = [&](const std::string& value, std::int64_t rows, const std::string& name) {
        return b.op("slice_by_index", {{"x", value}, {"begin", b.integers(name + "_begin", {0, 0, 0})},
                                       {"end", b.integers(name + "_end", {1, rows, kVocabulary})}},
                    {name, DataType::float32, {1, rows, kVocabulary}});
    };
    auto loudness = slots(projected, window, "batch_loudness");
    auto row = b.op("reshape", {{"x", decoder}, {"shape", b.integers("batch_decoder_shape", {1, 1, kProjected})}},
                    {"batch_decoder_row", DataType::float32, {1, 1, kProjected}});
    auto penalty = b.op("mul", {{"x", slots(row, 1, "batch_fed")}, {"y", b.real("batch_penalty", kRepeatPenalty)}},
                        {"batch_held_back", DataType::float32, {1, 1, kVocabulary}});
    // The single held-back row broadcasts over the window: if slot 4 was just fed, every frame
    // loses 100 there.
    auto scores = b.op("sub", {{"x", loudness}, {"y", penalty}}, {"batch_scores", DataType::float32, {1, window, kVocabulary}});
    auto blank = b.constant("batch_blank", DataType::float32, {1, window, 1}, std::vector<double>(std::size_t(window), w.blankLogit()));
    auto all = b.op("concat", {{"values", std::vector<std::string>{scores, blank}},
                               {"axis", b.integer("batch_concat_axis", -1)},
                               {"interleave", b.flag("batch_interleave", false)}},
                    {"batch_all", DataType::float32, {1, window, kLogits}});
    w.output(b, "joint_noencproj_batched",
             b.op("reshape", {{"x", all}, {"shape", b.integers("logits_shape", {1, window, 1, kLogits})}},
                  {"logits", DataType::float32, {1, window, 1, kLogits}}));
    // As in writeJoint, this keeps the graph from ending up without an output.
    if (w.dropped("joint_noencproj_batched", "logits"))
        b.output(b.op("identity", {{"x", decoder}}, {"scores", DataType::float32, {1, kProjected, 1}}));
    w.write(b, "joint_noencproj_batched");
}

void writeMetadata(const std::filesystem::path& folder) {
    // Takes no layout, so a folder with another projection width or with models left out announces
    // the same geometry. The language tag ids 8, 9 and 10 are the positions of the en, zh and fr
    // tags among the pieces.
    writeTransducerMetadata(folder / "metadata.json", {kMelBands, kVocabulary, kEncoderWidth, kProjected, kLayers},
                            {{"chunk_mel_frames", kFrames * kMelPerFrame},
                             {"chunk_ms", 1120},
                             {"pre_encode_cache", kCarried},
                             {"total_mel_frames", kMelFrames},
                             {"cache_channel_shape", kChannelCache},
                             {"cache_time_shape", kTimeCache},
                             {"num_prompts", 128},
                             {"default_prompt_id", 101},
                             {"prompt_dictionary", {{"auto", 101}, {"en", 1}, {"zh", 2}, {"fr", 3}}},
                             {"lang_tag_token_ids", {8, 9, 10}}});
}

void writeTokenizer(const std::filesystem::path& folder) {
    nlohmann::json vocabulary = nlohmann::json::object();
    const auto& pieces = nemotronMultilingualPieces();
    // The keys are ids written as text, and the JSON object sorts them as text, with 10 and 11
    // before 2; readers must look up by key. The blank has no entry.
    for (std::size_t id = 0; id < pieces.size(); ++id) vocabulary[std::to_string(id)] = pieces[id];
    writeTextFile(folder / "tokenizer.json", vocabulary.dump(2));
}

}  // namespace

// These names must match the ones tested in writeNemotronMultilingualBundles: the fault folders
// work out what to drop from this list, so a stem missing here would stay in all of them.
const std::vector<std::string>& nemotronMultilingualModelStems() {
    static const std::vector<std::string> stems = {"encoder",        "decoder",          "joint",
                                                   "decoder_joint_argmax", "decoder_joint_noencproj", "decoder_joint",
                                                   "joint_noencproj_batched"};
    return stems;
}

// The position is both the token id and the word slot, so there must be kVocabulary entries, and
// moving one changes which tone says it.
const std::vector<std::string>& nemotronMultilingualPieces() {
    static const std::vector<std::string> pieces = {"\u2581Hello", "\u2581world", "\u2581again", ".",
                                                    "\u2581t",     "\u2581to",    "rv",          "ik",
                                                    "<en>",        "<zh>",        "<fr>",        "\u2581\u4f60\u597d"};
    return pieces;
}

void writeNemotronMultilingualBundles(const std::filesystem::path& folder, const NemotronMultilingualBundles& layout) {
    std::filesystem::create_directories(folder);
    const Writer w(folder, layout);
    writeMetadata(folder);
    writeTokenizer(folder);
    if (w.wanted("encoder")) writeEncoder(w);
    if (w.wanted("decoder")) writeDecoder(w);
    if (w.wanted("joint")) writeJoint(w);
    if (w.wanted("decoder_joint_argmax")) writeFused(w, "decoder_joint_argmax", false, true);
    if (w.wanted("decoder_joint_noencproj")) writeFused(w, "decoder_joint_noencproj", true, false);
    if (w.wanted("decoder_joint")) writeFused(w, "decoder_joint", false, false);
    if (w.wanted("joint_noencproj_batched")) writeBatchedJoint(w);
}

void writeNemotronMultilingualFaultFolders(const std::filesystem::path& folder) {
    // Turns the models to keep into the set to drop. The encoder is always kept, so asking for
    // joint alone keeps two of the seven stems and returns the other five. The set is taken by
    // value because the encoder is added to it.
    const auto only = [](std::set<std::string> kept) {
        kept.insert("encoder");
        std::set<std::string> dropped;
        for (const auto& stem : nemotronMultilingualModelStems())
            if (!kept.contains(stem)) dropped.insert(stem);
        return dropped;
    };
    const std::set<std::string> speculative{"decoder", "joint", "joint_noencproj_batched"};
    // A never-blank folder whose drain steps by `stem`, which lacks `output`.
    const auto drainFault = [&](const std::string& stem, const std::string& output) {
        auto kept = speculative;
        kept.insert(stem);
        return NemotronMultilingualBundles{
            .blankLogit = kNemotronMultilingualNeverBlank, .droppedModels = only(kept), .droppedOutputs = {{stem, {output}}}};
    };
    // In the names, b1 goes with decoder_joint, b2 with decoder_joint_argmax and b3 with
    // decoder_joint_noencproj. The blank of 3 in blank-above-tones beats a tone reading about 1.3,
    // so that folder, which keeps every model, emits no words. Designated initialisers have to
    // follow the order of the struct's members, so a new field goes in at its declared place.
    const std::pair<const char*, NemotronMultilingualBundles> faults[] = {
        {"b3-without-projection",
         {.droppedModels = only({"decoder_joint_noencproj"}), .droppedOutputs = {{"encoder", {"encoder_proj"}}}}},
        {"projection-641", {.droppedModels = only({"decoder_joint_noencproj"}), .encoderProjWidth = 641}},
        {"no-encoded", {.droppedModels = only({"decoder_joint"}), .droppedOutputs = {{"encoder", {"encoded"}}}}},
        {"b1-without-c-out", {.droppedModels = only({"decoder_joint"}), .droppedOutputs = {{"decoder_joint", {"c_out"}}}}},
        {"b2-without-c-out",
         {.droppedModels = only({"decoder_joint_argmax"}), .droppedOutputs = {{"decoder_joint_argmax", {"c_out"}}}}},
        {"b3-without-c-out",
         {.droppedModels = only({"decoder_joint_noencproj"}), .droppedOutputs = {{"decoder_joint_noencproj", {"c_out"}}}}},
        {"decoder-without-c-out",
         {.droppedModels = only({"decoder", "joint"}), .droppedOutputs = {{"decoder", {"c_out"}}}}},
        {"joint-without-logits", {.droppedModels = only({"decoder", "joint"}), .droppedOutputs = {{"joint", {"logits"}}}}},
        {"never-blank", {.blankLogit = kNemotronMultilingualNeverBlank, .droppedModels = only({"decoder_joint_argmax"})}},
        {"batched-without-projection",
         {.droppedModels = only(speculative), .droppedOutputs = {{"encoder", {"encoder_proj"}}}}},
        {"speculative-decoder-without-c-out", {.droppedModels = only(speculative), .droppedOutputs = {{"decoder", {"c_out"}}}}},
        {"batched-without-logits",
         {.droppedModels = only(speculative), .droppedOutputs = {{"joint_noencproj_batched", {"logits"}}}}},
        {"blank-above-tones", {.blankLogit = 3}},
        {"never-blank-speculative", {.blankLogit = kNemotronMultilingualNeverBlank, .droppedModels = only(speculative)}},
        {"drain-b1-without-c-out", drainFault("decoder_joint", "c_out")},
        {"drain-b2-without-c-out", drainFault("decoder_joint_argmax", "c_out")},
        {"drain-b3-without-c-out", drainFault("decoder_joint_noencproj", "c_out")},
        {"drain-joint-without-logits", drainFault("joint", "logits")},
        {"no-cache-time-out",
         {.droppedModels = only({"decoder_joint_argmax"}), .droppedOutputs = {{"encoder", {"cache_time_out"}}}}},
    };
    for (const auto& [name, layout] : faults) writeNemotronMultilingualBundles(folder / name, layout);
}

}  // namespace mlbundle
