/*
 * Writes a complete miniature speech recognition set: encoders for several window sizes, a
 * decoder, a joint network, a vocabulary and metadata, plus a recording that drives them. The
 * encoders reduce mel frames to per-slot channels, the decoder marks the word last fed, and the
 * joint compares both against a fixed blank logit to choose a token. The pieces agree through
 * shared constants and one slot order, in which the words come first and the blank last. The
 * recording sounds one tone per word slot, and its louder cells are what the encoder channels pick
 * up.
 */
#include "tools/mlbundle/UnifiedBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/ScriptedTransducer.hpp"
#include "tools/mlbundle/ScriptedTransducerFiles.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <tuple>

namespace mlbundle {
// Apart from the other sets' helpers, which share this file's unity batch.
namespace unifiedset {
namespace {

constexpr std::int64_t kMelBands = 128, kEncoderWidth = 1024, kHidden = 640, kLayers = 2, kBlank = 1024;
constexpr std::int64_t kMelFramesPerEncoderFrame = 8;
// A word's swell adds up to 0.1 to the quiet 0.02, so it peaks at 0.12. The repeat penalty is far
// above the blank's logit of 1, which lets the blank win right after a word unless another word is
// sounding.
constexpr double kBlankLogit = 1, kRepeatPenalty = 100, kQuietAmplitude = 0.02, kWordAmplitude = 0.1;

std::int64_t slotCount() { return eouWordSlotCount(); }

// The word ids, then the blank: the ids the prediction network tells apart.
std::vector<double> fedIds() { return eouWordIdsThen({kBlank}); }

struct EncoderFile {
    std::string name;
    std::int64_t melFrames;
};

std::vector<EncoderFile> encoderFiles() {
    std::vector<EncoderFile> files;
    files.reserve(5);
    for (const auto& [tag, chunk, right] : {std::tuple{"70_13_13", 13, 13}, std::tuple{"70_7_7", 7, 7},
                                            std::tuple{"70_7_1", 7, 1}, std::tuple{"70_2_2", 2, 2}}) {
        // An encoder frame covers 1280 samples and a mel frame advances 160, so each encoder frame
        // takes 8 mel frames, plus one closing frame: (70 + 13 + 13) × 8 + 1 = 769.
        const std::int64_t melFrames = (70 + chunk + right) * 1280 / 160 + 1;
        files.push_back({std::string("parakeet_unified_encoder_streaming_") + tag, melFrames});
    }
    // Fifteen seconds at 16 kHz with the same 160-sample step: 240000 / 160 + 1 = 1501.
    files.push_back({"parakeet_unified_encoder", 15 * 16000 / 160 + 1});
    return files;
}

void writeEncoder(const std::filesystem::path& bundle, std::int64_t melFrames, bool int8, const UnifiedBundles& layout) {
    BundleBuilder b("main", layout.opset);
    // Integer division discards the closing mel frame: 769 / 8 = 96 and 1501 / 8 = 187.
    const auto T = melFrames / kMelFramesPerEncoderFrame;
    auto mel = b.input("mel", DataType::float32, {1, kMelBands, melFrames});
    auto length = b.input("mel_length", DataType::int32, {1});
    // The reshape below needs exactly T × 8 mel frames, so the remainder is cut off first; 769
    // becomes 768.
    auto heard = b.op("slice_by_index", {{"x", mel}, {"begin", b.integers("heard_begin", {0, 0, 0})},
                                         {"end", b.integers("heard_end", {1, kMelBands, T * kMelFramesPerEncoderFrame})}},
                      {"heard", DataType::float32, {1, kMelBands, T * kMelFramesPerEncoderFrame}});
    auto groups = b.op("reshape", {{"x", heard}, {"shape", b.integers("group_shape", {1, kMelBands, T, kMelFramesPerEncoderFrame})}},
                       {"groups", DataType::float32, {1, kMelBands, T, kMelFramesPerEncoderFrame}});
    // Taking the maximum over the eight grouped mel frames keeps a word's peak wherever it falls
    // inside the encoder frame.
    auto largest = b.op("reduce_max", {{"x", groups}, {"axes", b.integers("group_axes", {3})},
                                       {"keep_dims", b.flag("keep", false)}},
                        {"largest", DataType::float32, {1, kMelBands, T}});
    // The linear layer works on the last axis, so the bands move there and the channels are moved
    // back afterwards.
    auto frames = b.op("transpose", {{"x", largest}, {"perm", b.integers("to_frames", {0, 2, 1})}},
                       {"frames", DataType::float32, {1, T, kMelBands}});
    std::vector<float> bands(std::size_t(kEncoderWidth * kMelBands), 0.0f);
    // Each slot's row holds a single 1 in the column of its mel band, so the linear layer merely
    // copies that band to channel s. Rows from slotCount() up stay zero.
    for (std::int64_t s = 0; s < slotCount(); ++s) bands[std::size_t(s * kMelBands + eouMelBand(std::size_t(s)))] = 1.0f;
    const Shape bandShape{kEncoderWidth, kMelBands};
    auto weight = int8 ? b.affineWeight("slot_bands", DataType::float16, bandShape, bands, 0)
                       : b.weight("slot_bands", DataType::float16, bandShape, bands);
    auto projected = b.op("linear", {{"x", frames}, {"weight", weight}}, {"projected", DataType::float32, {1, T, kEncoderWidth}});
    b.output(b.op("transpose", {{"x", projected}, {"perm", b.integers("to_channels", {0, 2, 1})}},
                  {"encoder", DataType::float32, {1, kEncoderWidth, T}}));
    // Floor division matches the frame count above: a length of 769 reports 96 encoder frames.
    b.output(b.op("floor_div", {{"x", length}, {"y", b.integer("frames_per_encoder_frame", kMelFramesPerEncoderFrame)}},
                  {"encoder_length", DataType::int32, {1}}));
    b.write(bundle);
    if (int8 && layout.damagedInt8Encoders) {
        // Cut the program short, as an interrupted or corrupted download would leave it.
        const auto program = bundle / "model.mil";
        // This has to follow the write, since it halves the finished program. The full-precision
        // twin is written separately and stays whole.
        const auto size = std::filesystem::file_size(program);
        std::filesystem::resize_file(program, size / 2);
    }
}

void writeDecoder(const std::filesystem::path& folder, const UnifiedBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto targets = b.input("targets", DataType::int32, {1, 1});
    // Declared for the interface alone; nothing in the graph reads it, so its value has no effect
    // on the outputs.
    b.input("target_length", DataType::int32, {1});
    const Shape state{kLayers, 1, kHidden};
    auto h = b.input("h_in", DataType::float32, state);
    auto c = b.input("c_in", DataType::float32, state);
    // The state shape is passed along with the ids because the predictor both reads the two state
    // inputs and produces their successors.
    const auto values = addScriptedPredictor(b, {targets, h, c, fedIds(), slotCount(), kHidden, state}, "decoder");
    for (const auto& output : {values.vector, values.hOut, values.cOut}) b.output(output);
    b.write(folder / "parakeet_unified_decoder.mlmodelc");
}

void writeJoint(const std::filesystem::path& folder, const UnifiedBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto encoderStep = b.input("encoder_step", DataType::float32, {1, kEncoderWidth, 1});
    auto decoderStep = b.input("decoder_step", DataType::float32, {1, kHidden, 1});
    const auto S = slotCount();
    auto logits = addSlotLogits(b, encoderStep, kEncoderWidth, decoderStep, kHidden, S, kRepeatPenalty);
    auto blank = b.constant("joint_blank_logit", DataType::float32, {1, 1}, {kBlankLogit});
    // The blank's logit goes in at index S, behind the word slots, which is where fedIds() keeps
    // the blank's id.
    auto all = b.op("concat", {{"values", std::vector<std::string>{logits, blank}},
                               {"axis", b.integer("joint_concat_axis", -1)},
                               {"interleave", b.flag("joint_interleave", false)}},
                    {"joint_all_logits", DataType::float32, {1, S + 1}});
    auto slot = b.op("reduce_argmax", {{"x", all}, {"axis", b.integer("joint_argmax_axis", -1)},
                                       {"keep_dims", b.flag("joint_keep", true)}},
                     {"joint_slot", DataType::int32, {1, 1}});
    // Turns the winning index into a vocabulary id; index S gives 1024, the blank.
    auto table = b.constant("joint_token_table", DataType::int32, {S + 1}, fedIds());
    auto id = b.op("gather", {{"x", table}, {"indices", slot}, {"axis", b.integer("joint_gather_axis", 0)}},
                   {"joint_token", DataType::int32, {1, 1}});
    b.output(b.op("reshape", {{"x", id}, {"shape", b.integers("token_shape", {1, 1, 1})}},
                  {"token_id", DataType::int32, {1, 1, 1}}));
    auto probabilities = b.op("softmax", {{"x", all}, {"axis", b.integer("joint_softmax_axis", -1)}},
                              {"joint_probabilities", DataType::float32, {1, S + 1}});
    // Softmax keeps the order of the logits, so its maximum is the probability of the slot the
    // argmax chose. With S word logits at 0 and the blank at 1 it is e / (e + S).
    auto winner = b.op("reduce_max", {{"x", probabilities}, {"axes", b.integers("joint_prob_axes", {1})},
                                      {"keep_dims", b.flag("joint_prob_keep", true)}},
                       {"joint_winner", DataType::float32, {1, 1}});
    b.output(b.op("reshape", {{"x", winner}, {"shape", b.integers("prob_shape", {1, 1, 1})}},
                  {"token_prob", DataType::float32, {1, 1, 1}}));
    b.write(folder / "parakeet_unified_joint_decision_single_step.mlmodelc");
}

void writeMetadata(const std::filesystem::path& folder) {
    // These repeat the encoder geometry: 1280 samples per encoder frame and the 70 left frames
    // used in the streaming window sizes. Change them together.
    writeTransducerMetadata(folder / "metadata.json", {kMelBands, kBlank, kEncoderWidth, kHidden, kLayers},
                            {{"frame_samples", 1280}, {"left_frames", 70}});
}

}  // namespace
}  // namespace unifiedset

void writeUnifiedBundles(const std::filesystem::path& folder, const UnifiedBundles& layout) {
    std::filesystem::create_directories(folder);
    // Both precisions of an encoder get the same mel length and differ in how the band weights are
    // stored and in the optional damage.
    for (const auto& file : unifiedset::encoderFiles()) {
        unifiedset::writeEncoder(folder / (file.name + "_int8.mlmodelc"), file.melFrames, true, layout);
        unifiedset::writeEncoder(folder / (file.name + ".mlmodelc"), file.melFrames, false, layout);
    }
    unifiedset::writeDecoder(folder, layout);
    unifiedset::writeJoint(folder, layout);
    writeEouVocabulary(folder / "vocab.json", unifiedset::kBlank);
    unifiedset::writeMetadata(folder);
}

std::vector<float> unifiedRecording(std::size_t sampleCount) {
    // Pairs of cell and word slot. At 1280 samples a cell, cell 172 starts at sample 220160, which
    // is 13.76 s.
    const std::vector<std::pair<std::int64_t, std::size_t>> script = {{2, 0}, {3, 1}, {172, 2}, {330, 3}, {331, 4}};
    std::vector<float> samples(sampleCount, 0.0f);
    for (std::size_t slot = 0; slot < eouWords().size(); ++slot) {
        const double hz = eouToneHz(slot);
        // The quiet level is laid down for the full length first, so the swells below add to it
        // and the band is never silent between words.
        std::vector<double> amplitude(sampleCount, unifiedset::kQuietAmplitude);
        for (const auto& [cell, scripted] : script) {
            if (scripted != slot) continue;
            const auto start = std::size_t(cell * kEouCellSamples);
            // The swell is 0 at n = 320, full at 640 and back near 0 at 959, so the tone has no
            // abrupt edge. A cell reaching past the recording is simply cut there.
            for (std::size_t n = 320; n < 960 && start + n < sampleCount; ++n)
                amplitude[start + n] += unifiedset::kWordAmplitude * (0.5 - 0.5 * std::cos(2.0 * M_PI * double(n - 320) / 640.0));
        }
        // The phase runs from the recording's start, not from the cell, so a word changes the
        // loudness of its tone without breaking the wave.
        for (std::size_t n = 0; n < sampleCount; ++n)
            samples[n] += float(amplitude[n] * std::cos(2.0 * M_PI * hz * double(n) / 16000.0));
    }
    return samples;
}

}  // namespace mlbundle
