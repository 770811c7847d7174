/*
 * Builds a tiny streaming speech recognizer whose words are fixed by tones in the audio. Word
 * slots link the graphs: the encoder copies slot s's mel band to channel s, the decoder marks the
 * last fed word at position s, and the joint holds that word back and moves the slot scores to the
 * words' token ids. The fused graph reuses the same decoder and joint helpers, so its decisions
 * match those of the separate models. The entry point checks the geometry first, since the weight
 * tables are filled without bounds checks.
 */
#include "tools/mlbundle/NemotronBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/ScriptedTransducer.hpp"
#include "tools/mlbundle/ScriptedTransducerFiles.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace mlbundle {
// Apart from the other sets' helpers, which share this file's unity batch.
namespace nemotronset {
namespace {

constexpr std::int64_t kFramesPerEncoderFrame = 8, kLogits = kNemotronVocabSize + 1;
// A word's tone of about 1.3 beats the default blank of -4, but once fed it scores 1.3 - 100 =
// -98.7, so the blank wins and the stream moves on. Ids without a word stay far below both.
constexpr double kOtherLogit = -10000, kRepeatPenalty = 100;

std::int64_t slotCount() { return eouWordSlotCount(); }

// The word ids, then the blank: the ids the prediction network tells apart.
std::vector<double> fedIds() { return eouWordIdsThen({kNemotronVocabSize}); }

// The prediction network: the fed token's word slot as a one-hot vector, added to the state.
PredictorValues addDecoder(BundleBuilder& b, const NemotronBundles& layout, const std::string& token,
                           const std::string& h, const std::string& c, const std::string& decoderName) {
    return addScriptedPredictor(
        b, {token, h, c, fedIds(), slotCount(), layout.decoderHidden, {layout.decoderLayers, 1, layout.decoderHidden}},
        decoderName);
}

// The joint: each word's loudness (held back when just fed) at its id, the blank's floor.
std::string addJoint(BundleBuilder& b, const NemotronBundles& layout, const std::string& encoder,
                     const std::string& decoder) {
    const auto S = slotCount();
    auto slotLogits = addSlotLogits(b, encoder, layout.encoderDim, decoder, layout.decoderHidden, S, kRepeatPenalty);
    std::vector<float> weights(std::size_t(kLogits * S), 0.0f);
    std::vector<float> bias(static_cast<std::size_t>(kLogits), static_cast<float>(kOtherLogit));
    // Row id, column s: a single 1 copies the slot's score to the word's id. The bias there has to
    // go back to 0, or the word would stay near -10000 and not beat the blank.
    for (std::int64_t s = 0; s < S; ++s) {
        const auto id = eouWords()[std::size_t(s)].id;
        weights[std::size_t(id * S + s)] = 1.0f;
        bias[std::size_t(id)] = 0.0f;
    }
    // The blank's row has no weights, so its logit is the same for every frame and acts as the
    // loudness a word must exceed.
    bias[std::size_t(kNemotronVocabSize)] = float(layout.blankLogit);
    auto logits = b.op("linear", {{"x", slotLogits},
                                  {"weight", b.weight("joint_weight", DataType::float32, {kLogits, S}, weights)},
                                  {"bias", b.weight("joint_bias", DataType::float32, {kLogits}, bias)}},
                       {"joint_token_logits", DataType::float32, {1, kLogits}});
    return b.op("reshape", {{"x", logits}, {"shape", b.integers("logits_shape", {1, 1, 1, kLogits})}},
                {"logits", DataType::float32, {1, 1, 1, kLogits}});
}

void writeEncoder(const std::filesystem::path& folder, const NemotronBundles& layout) {
    BundleBuilder b("main", layout.opset);
    const auto M = layout.melFeatures, P = layout.preEncodeCache, K = layout.chunkMelFrames, D = layout.encoderDim;
    const auto T = K / kFramesPerEncoderFrame;
    auto mel = b.input("mel", DataType::float32, {1, M, P + K});
    b.input("mel_length", DataType::int32, {1});
    auto channel = b.input("cache_channel", DataType::float32, layout.cacheChannelShape);
    auto time = b.input("cache_time", DataType::float32, layout.cacheTimeShape);
    auto length = b.input("cache_len", DataType::int32, {1});

    // The end index is exclusive, so K columns are heard either way: 9 to 64 of 65 by default, or
    // 0 to 55 when the carried frames are heard.
    const auto first = layout.hearsCarriedFrames ? 0 : P;
    auto heard = b.op("slice_by_index", {{"x", mel}, {"begin", b.integers("heard_begin", {0, 0, first})},
                                         {"end", b.integers("heard_end", {1, M, first + K})}},
                      {"heard", DataType::float32, {1, M, K}});
    auto groups = b.op("reshape", {{"x", heard}, {"shape", b.integers("group_shape", {1, M, T, kFramesPerEncoderFrame})}},
                       {"groups", DataType::float32, {1, M, T, kFramesPerEncoderFrame}});
    auto loudest = b.op("reduce_max", {{"x", groups}, {"axes", b.integers("group_axes", {3})},
                                       {"keep_dims", b.flag("keep", false)}},
                        {"loudest", DataType::float32, {1, M, T}});
    auto frames = b.op("transpose", {{"x", loudest}, {"perm", b.integers("to_frames", {0, 2, 1})}},
                       {"frames", DataType::float32, {1, T, M}});
    std::vector<float> bands(std::size_t(D * M), 0.0f);
    // With slot 2 in band 72 of 128, the 1 goes to 2 × 128 + 72 = 328. Rows past the last slot
    // stay zero, which keeps the spare channels at 0.
    for (std::int64_t s = 0; s < slotCount(); ++s) bands[std::size_t(s * M + eouMelBand(std::size_t(s)))] = 1.0f;
    auto projected = b.op("linear", {{"x", frames}, {"weight", b.weight("slot_bands", DataType::float16, {D, M}, bands)}},
                          {"projected", DataType::float32, {1, T, D}});
    // All zeros is not the same as silence: silence reads about -16.6, while 0 lies above the
    // default blank of -4.
    if (layout.zeroEncoder)
        projected = b.op("mul", {{"x", projected}, {"y", b.real("silenced", 0)}}, {"silenced_frames", DataType::float32, {1, T, D}});
    auto encoded = b.op("transpose", {{"x", projected}, {"perm", b.integers("to_channels", {0, 2, 1})}},
                        {"encoded", DataType::float32, {1, D, T}});
    b.output(encoded);
    b.output(b.op("identity", {{"x", channel}}, {"cache_channel_out", DataType::float32, layout.cacheChannelShape}));
    b.output(b.op("identity", {{"x", time}}, {"cache_time_out", DataType::float32, layout.cacheTimeShape}));
    if (layout.cacheLengthOutput) {
        // In 560 ms chunks the length goes 0, 7, 14 and so on up to 70, then stays there; 70 is
        // also the third dimension of the default channel cache.
        auto grown = b.op("add", {{"x", length}, {"y", b.integer("encoded_frames", T)}}, {"grown_length", DataType::int32, {1}});
        b.output(b.op("minimum", {{"x", grown}, {"y", b.integer("cache_frames", 70)}}, {"cache_len_out", DataType::int32, {1}}));
    }
    std::filesystem::create_directories(folder / "encoder");
    b.write(folder / "encoder" / "encoder_int8.mlmodelc");
}

struct PredictionInputs {
    std::string token, h, c;
};
// Both graphs with a prediction network declare their inputs here, so the names and shapes cannot
// drift apart. Braced initialisers run left to right, which puts h_in before c_in.
PredictionInputs predictionInputs(BundleBuilder& b, const NemotronBundles& layout) {
    const Shape state{layout.decoderLayers, 1, layout.decoderHidden};
    auto token = b.input("token", DataType::int32, {1, 1});
    b.input("token_length", DataType::int32, {1});
    return {token, b.input("h_in", DataType::float32, state), b.input("c_in", DataType::float32, state)};
}

void writeDecoder(const std::filesystem::path& folder, const NemotronBundles& layout) {
    BundleBuilder b("main", layout.opset);
    const auto in = predictionInputs(b, layout);
    // Without decoderOutput the vector is still an output, but under another name, so a reader
    // looking for decoder_out finds none.
    const auto values = addDecoder(b, layout, in.token, in.h, in.c, layout.decoderOutput ? "decoder_out" : "decoder_state");
    for (const auto& output : {values.vector, values.hOut, values.cOut}) b.output(output);
    b.write(folder / "decoder.mlmodelc");
}

void writeJoint(const std::filesystem::path& folder, const NemotronBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto encoder = b.input("encoder", DataType::float32, {1, layout.encoderDim, 1});
    auto decoder = b.input("decoder", DataType::float32, {1, layout.decoderHidden, 1});
    b.output(addJoint(b, layout, encoder, decoder));
    b.write(folder / "joint.mlmodelc");
}

// Runs one token and one encoder frame through both halves. The decoder vector stays inside the
// graph; callers get only the logits and the new state.
void writeDecoderJoint(const std::filesystem::path& folder, const NemotronBundles& layout) {
    BundleBuilder b("main", layout.opset);
    const auto in = predictionInputs(b, layout);
    auto encoder = b.input("encoder", DataType::float32, {1, layout.encoderDim, 1});
    const auto values = addDecoder(b, layout, in.token, in.h, in.c, "decoder_vector");
    b.output(addJoint(b, layout, encoder, values.vector));
    b.output(values.hOut);
    b.output(values.cOut);
    b.write(folder / "decoder_joint.mlmodelc");
}

void writePreprocessor(const std::filesystem::path& folder, const NemotronBundles& layout) {
    BundleBuilder b("main", layout.opset);
    const Shape samples{1, layout.chunkMelFrames * 160};
    b.output(b.op("identity", {{"x", b.input("audio", DataType::float32, samples)}}, {"audio_out", DataType::float32, samples}));
    b.write(folder / "preprocessor.mlmodelc");
}

void writeMetadata(const std::filesystem::path& folder, const NemotronBundles& layout) {
    writeTransducerMetadata(folder / "metadata.json",
                            {layout.melFeatures, kNemotronVocabSize, layout.encoderDim, layout.decoderHidden,
                             layout.decoderLayers},
                            {{"chunk_mel_frames", layout.chunkMelFrames},
                             {"chunk_ms", layout.chunkMs},
                             {"pre_encode_cache", layout.preEncodeCache},
                             {"total_mel_frames", layout.preEncodeCache + layout.chunkMelFrames},
                             {"cache_channel_shape", layout.cacheChannelShape},
                             {"cache_time_shape", layout.cacheTimeShape}});
}

}  // namespace
}  // namespace nemotronset


// One mel frame is 10 ms and one encoder frame 80 ms, so 1120 ms is 112 mel frames and 14 encoder
// frames. Other lengths throw rather than being rounded.
NemotronBundles NemotronBundles::forChunkMs(std::int64_t chunkMs) {
    if (chunkMs != 2240 && chunkMs != 1120 && chunkMs != 560)
        throw std::invalid_argument("Nemotron sets come in 2240, 1120 and 560 ms chunks");
    NemotronBundles layout;
    layout.chunkMs = chunkMs;
    layout.chunkMelFrames = chunkMs / 10;
    return layout;
}

NemotronBundles NemotronBundles::builtInGeometry() {
    NemotronBundles layout;
    layout.chunkMs = 2240;
    layout.chunkMelFrames = 224;
    layout.encoderDim = 1024;
    layout.decoderHidden = 640;
    layout.cacheChannelShape = {1, 24, 70, 1024};
    layout.cacheTimeShape = {1, 24, 1024, 8};
    layout.metadata = false;
    return layout;
}

void writeNemotronBundles(const std::filesystem::path& folder, const NemotronBundles& layout) {
    const auto slots = nemotronset::slotCount();
    // Each slot limit guards a table: a slot needs its own row in the encoder weights, its own
    // place in the decoder vector and a band inside the mel range, or an index would run into the
    // next row or past the end. A chunk of 60 mel frames is refused because 60 % 8 is 4. Throwing
    // before the folder is created leaves nothing on disk.
    if (layout.chunkMelFrames <= 0 || layout.chunkMelFrames % nemotronset::kFramesPerEncoderFrame != 0 ||
        layout.encoderDim < slots || layout.decoderHidden < slots || layout.decoderLayers < 1 ||
        layout.melFeatures <= eouMelBand(std::size_t(slots - 1)))
        throw std::invalid_argument("a Nemotron set hears whole groups of 8 mel frames, one channel per word");
    std::filesystem::create_directories(folder);
    nemotronset::writeEncoder(folder, layout);
    nemotronset::writeDecoder(folder, layout);
    nemotronset::writeJoint(folder, layout);
    if (layout.fused) nemotronset::writeDecoderJoint(folder, layout);
    if (layout.preprocessor) nemotronset::writePreprocessor(folder, layout);
    writeEouVocabulary(folder / "tokenizer.json", kNemotronVocabSize);
    if (layout.metadata) nemotronset::writeMetadata(folder, layout);
}

std::vector<float> nemotronRecording(std::size_t sampleCount) {
    // Each pair is a cell and a word slot. Cell 5 starts at sample 5 × 1280 = 6400, or 0.4 s.
    return eouScriptedAudio({{2, 0}, {3, 1}, {5, 2}, {8, 3}, {9, 4}}, sampleCount);
}

}  // namespace mlbundle
