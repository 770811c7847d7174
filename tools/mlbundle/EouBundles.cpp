/*
 * Builds Core ML bundles that recognize tones instead of speech, and the audio that carries those
 * tones. One slot number ties the two sides together: eouMelBand() gives the band the encoder
 * reads and eouToneHz() the pitch eouScriptedAudio() plays, while slotIds() turns the winning slot
 * into a token id. writeEouBundles() checks the chunk geometry, then writes encoder, decoder,
 * joint, the optional fused model and the vocabulary. The separate and fused models are built by
 * the same addDecoder() and addJoint(), so a change there reaches both.
 */
#include "tools/mlbundle/EouBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/MelBandTones.hpp"
#include "tools/mlbundle/ScriptedTransducer.hpp"
#include "tools/mlbundle/ScriptedTransducerFiles.hpp"

#include <cmath>
#include <stdexcept>

namespace mlbundle {
namespace {

constexpr std::int64_t kMelBands = 128, kEncoderWidth = 512, kHidden = 640;
// The blank's logit must lie between a tone and silence: by the header's levels a tone reads about
// 1.3 and silence about -16.6, so -4 loses to the one and beats the other. The penalty must push a
// repeated tone below the blank: 1.3 - 100 = -98.7.
constexpr double kToneAmplitude = 0.25, kBlankLogit = -4, kRepeatPenalty = 100;

// The words' slots, then the end token's.
std::size_t slotCount() { return std::size_t(eouWordSlotCount()) + 1; }

// Word slots, the end token, the blank: the ids the joint's slots stand for.
std::vector<double> slotIds() { return eouWordIdsThen({kEouTokenId, kEouBlankId}); }

// The prediction network's operations: the fed token's word slot as a one-hot row.
PredictorValues addDecoder(BundleBuilder& b, const std::string& targets, const std::string& h, const std::string& c) {
    // The word count passed here is 5 although slotIds() lists 7 ids, because the end token and
    // the blank have no one-hot position of their own.
    return addScriptedPredictor(b, {targets, h, c, slotIds(), std::int64_t(eouWords().size()), kHidden, {1, 1, kHidden}},
                                "decoder");
}

// The joint's operations: the loudest slot, a word just fed held back, blank below the floor.
std::string addJoint(BundleBuilder& b, const std::string& encoderStep, const std::string& decoderStep) {
    const auto heard = std::int64_t(slotCount());
    auto logits = addSlotLogits(b, encoderStep, kEncoderWidth, decoderStep, kHidden, heard, kRepeatPenalty);
    // The blank is appended last, at index 6 after the six heard slots, and slotIds() lists its id
    // last too. Changing one order without the other would make the joint answer wrong ids.
    auto blank = b.constant("joint_blank_logit", DataType::float32, {1, 1}, {kBlankLogit});
    auto all = b.op("concat", {{"values", std::vector<std::string>{logits, blank}},
                               {"axis", b.integer("joint_concat_axis", -1)},
                               {"interleave", b.flag("joint_interleave", false)}},
                    {"joint_all_logits", DataType::float32, {1, heard + 1}});
    auto slot = b.op("reduce_argmax", {{"x", all}, {"axis", b.integer("joint_argmax_axis", -1)},
                                       {"keep_dims", b.flag("joint_keep", true)}},
                     {"joint_slot", DataType::int32, {1, 1}});
    // Maps the winning slot to its token id. With slot 0 at 1.3 and the others near -12, index 0
    // wins and gives 412; in silence index 6 wins at -4 and gives 1026.
    auto table = b.constant("joint_token_table", DataType::int32, {heard + 1}, slotIds());
    auto id = b.op("gather", {{"x", table}, {"indices", slot}, {"axis", b.integer("joint_gather_axis", 0)}},
                   {"joint_token", DataType::int32, {1, 1}});
    return b.op("reshape", {{"x", id}, {"shape", b.integers("token_shape", {1, 1, 1})}},
                {"token_id", DataType::int32, {1, 1, 1}});
}

// Writes an encoder that is only slicing, a maximum and one matrix product. The audio length and
// the pre-cache are declared to complete the interface, but no operation reads them.
void writeEncoder(const std::filesystem::path& folder, const EouBundles& layout) {
    BundleBuilder b("main", layout.opset);
    const auto F = layout.melFrames, P = layout.preCacheFrames, T = layout.encoderFrames;
    // One mel frame covers 160 samples, so a shift of 1280 gives 8 heard frames. This division and
    // the one by T below are exact only because writeEouBundles() has checked the layout first.
    const auto heardFrames = layout.shiftSamples / 160;
    auto audio = b.input("audio_signal", DataType::float32, {1, kMelBands, F});
    b.input("audio_length", DataType::int32, {1});
    b.input("pre_cache", DataType::float32, {1, kMelBands, P});
    auto channel = b.input("cache_last_channel", DataType::float32, {17, 1, 70, 512});
    auto time = b.input("cache_last_time", DataType::float32, {17, 1, 512, 8});
    auto length = b.input("cache_last_channel_len", DataType::int32, {1});

    auto heard = b.op("slice_by_index", {{"x", audio}, {"begin", b.integers("heard_begin", {0, 0, 0})},
                                         {"end", b.integers("heard_end", {1, kMelBands, heardFrames})}},
                      {"heard", DataType::float32, {1, kMelBands, heardFrames}});
    // Splits the time axis without moving values: 8 frames and T = 2 give groups of frames 0 to 3
    // and 4 to 7. The maximum over axis 3 then leaves one value per band and encoder frame.
    auto groups = b.op("reshape", {{"x", heard}, {"shape", b.integers("group_shape", {1, kMelBands, T, heardFrames / T})}},
                       {"groups", DataType::float32, {1, kMelBands, T, heardFrames / T}});
    auto loudest = b.op("reduce_max", {{"x", groups}, {"axes", b.integers("group_axes", {3})},
                                       {"keep_dims", b.flag("keep", false)}},
                        {"loudest", DataType::float32, {1, kMelBands, T}});
    // linear works on the last axis, so the bands go there first, and the result is turned back to
    // channels before time afterwards.
    auto frames = b.op("transpose", {{"x", loudest}, {"perm", b.integers("to_frames", {0, 2, 1})}},
                       {"frames", DataType::float32, {1, T, kMelBands}});
    // The matrix is row-major, one row per output channel and one column per mel band. Slot 1
    // listens to band 66, so its single 1 is at 1 × 128 + 66 = 194; rows past the last slot stay
    // zero and so do their channels.
    std::vector<float> bands(std::size_t(kEncoderWidth * kMelBands), 0.0f);
    for (std::size_t s = 0; s < slotCount(); ++s) bands[s * std::size_t(kMelBands) + std::size_t(eouMelBand(s))] = 1.0f;
    auto weight = b.weight("slot_bands", DataType::float16, {kEncoderWidth, kMelBands}, bands);
    auto projected = b.op("linear", {{"x", frames}, {"weight", weight}}, {"projected", DataType::float32, {1, T, kEncoderWidth}});
    auto encoded = b.op("transpose", {{"x", projected}, {"perm", b.integers("to_channels", {0, 2, 1})}},
                        {"encoded_output", DataType::float32, {1, kEncoderWidth, T}});
    // Takes the tail of the whole window, including frames the encoder did not hear. With F = 17
    // and P = 16 that is frames 1 to 16; P above F would make the begin index negative.
    auto preCache = b.op("slice_by_index", {{"x", audio}, {"begin", b.integers("tail_begin", {0, 0, F - P})},
                                            {"end", b.integers("tail_end", {1, kMelBands, F})}},
                         {"new_pre_cache", DataType::float32, {1, kMelBands, P}});
    auto newChannel = b.op("identity", {{"x", channel}}, {"new_cache_last_channel", DataType::float32, {17, 1, 70, 512}});
    auto newTime = b.op("identity", {{"x", time}}, {"new_cache_last_time", DataType::float32, {17, 1, 512, 8}});
    // The length counts the encoder frames so far and stops at the cache's 70: with T = 2, a
    // length of 69 grows to 71 and is cut to 70.
    auto grown = b.op("add", {{"x", length}, {"y", b.integer("encoded_frames", T)}}, {"grown_length", DataType::int32, {1}});
    auto newLength = b.op("minimum", {{"x", grown}, {"y", b.integer("cache_frames", 70)}},
                          {"new_cache_last_channel_len", DataType::int32, {1}});
    for (const auto& output : {encoded, preCache, newChannel, newTime, newLength}) b.output(output);
    b.write(folder / "streaming_encoder.mlmodelc");
}

void writeDecoder(const std::filesystem::path& folder, const EouBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto targets = b.input("targets", DataType::int32, {1, 1});
    b.input("target_length", DataType::int32, {1});
    auto h = b.input("h_in", DataType::float32, {1, 1, kHidden});
    auto c = b.input("c_in", DataType::float32, {1, 1, kHidden});
    const auto values = addDecoder(b, targets, h, c);
    for (const auto& output : {values.vector, values.hOut, values.cOut}) b.output(output);
    b.write(folder / "decoder.mlmodelc");
}

void writeJoint(const std::filesystem::path& folder, const EouBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto encoderStep = b.input("encoder_step", DataType::float32, {1, kEncoderWidth, 1});
    auto decoderStep = b.input("decoder_step", DataType::float32, {1, kHidden, 1});
    b.output(addJoint(b, encoderStep, decoderStep));
    b.write(folder / "joint_decision.mlmodelc");
}

// Joins predictor and joint in one program: the predictor's vector goes straight to the joint and
// is neither an input nor an output here. Both helpers add to one builder, so their operation
// names must not collide.
void writeFused(const std::filesystem::path& folder, const EouBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto targets = b.input("targets", DataType::int32, {1, 1});
    auto h = b.input("h_in", DataType::float32, {1, 1, kHidden});
    auto c = b.input("c_in", DataType::float32, {1, 1, kHidden});
    auto encoderStep = b.input("encoder_step", DataType::float32, {1, kEncoderWidth, 1});
    const auto values = addDecoder(b, targets, h, c);
    b.output(addJoint(b, encoderStep, values.vector));
    b.output(values.hOut);
    b.output(values.cOut);
    b.write(folder / "decoder_joint_decision_fused.mlmodelc");
}

}  // namespace

const std::vector<EouWord>& eouWords() {
    // The order sets the slot numbers, and through them the bands and tones. U+2581 marks the
    // start of a word, so the pieces join to the text without further spaces.
    static const std::vector<EouWord> words = {
        {412, "\u2581Hel"}, {87, "lo"}, {905, "\u2581world"}, {233, "\u2581again"}, {6, "."}};
    return words;
}

// Slots lie 6 bands apart so that a tone does not reach its neighbour's band. Slot 0 is band 60
// and the end token's slot 5 is band 90; slot 11 at band 126 would be the last to fit into 128.
std::int64_t eouMelBand(std::size_t slot) { return 60 + 6 * std::int64_t(slot); }

double eouToneHz(std::size_t slot) { return melBandCentreHz(eouMelBand(slot)); }

void writeEouBundles(const std::filesystem::path& folder, const EouBundles& layout) {
    const auto heardFrames = layout.shiftSamples / 160;
    // Runs before anything is written, so a refused layout leaves no files. The defaults pass:
    // 1280 samples are 8 whole frames, 8 divides by 2 encoder frames, and both 8 and the 16
    // pre-cache frames fit into 17.
    if (layout.shiftSamples % 160 != 0 || heardFrames % layout.encoderFrames != 0 || heardFrames > layout.melFrames ||
        layout.preCacheFrames > layout.melFrames)
        throw std::invalid_argument("an end-of-utterance set hears whole groups of the window's first mel frames");
    std::filesystem::create_directories(folder);
    writeEncoder(folder, layout);
    writeDecoder(folder, layout);
    writeJoint(folder, layout);
    if (layout.fused) writeFused(folder, layout);
    writeEouVocabulary(folder / "vocab.json", kEouTokenId);
}

// Starts from silence and adds each tone at its cell's first sample, so cell 16 begins at sample
// 20480, or 1.28 s. The recording script needs 17 × 1280 = 21760 samples to hold its last cell
// whole.
std::vector<float> eouScriptedAudio(const std::vector<EouCell>& cells, std::size_t sampleCount) {
    std::vector<float> samples(sampleCount, 0.0f);
    for (const auto& scripted : cells)
        addToneCell(samples, std::size_t(scripted.cell * kEouCellSamples), eouToneHz(scripted.slot), kToneAmplitude);
    return samples;
}

std::vector<EouCell> eouRecordingScript() {
    // Taken from the word list, so the end token stays the slot after the last word when words are
    // added.
    const std::size_t endToken = eouWords().size();
    return {{2, 0}, {3, 1}, {5, 2}, {8, 3}, {9, 4}, {16, endToken}};
}

}  // namespace mlbundle
