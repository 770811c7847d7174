/*
 * Builds a set of models that recognise scripted tones as words, with the audio and vocabulary to
 * go with them. A word is a one-frame tone whose cycles per frame equal its token id. The
 * preprocessor turns it into energy in the row of that id, the encoder widens the rows to
 * channels, the decoder hands the n-th toned frame to the n-th output position, and the projection
 * reads the channel back as the token's score. Where no toned frame is left, the projection's bias
 * makes token 3 win. Tone rows, channels and token ids must therefore stay aligned.
 */
#include "tools/mlbundle/CanaryBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"


#include <cmath>
#include <stdexcept>

namespace mlbundle {
namespace fs = std::filesystem;
namespace {

// The frames have to cover the window, because the difference becomes zero padding: 188 frames
// need at least 1277 samples each for 240000. The token count may not exceed the 128 rows, since
// each toned id owns the row of its number.
constexpr std::int64_t kCanaryWindow = 240000, kCanaryFrame = kCanaryFrameSamples, kCanaryFrames = 188, kCanaryRows = 128, kCanaryChannels = 1024, kCanaryPositions = 128;
constexpr std::int64_t kCanaryTokens = kCanaryVocabularySize, kCanaryPrompt = 10, kCanaryFirstWordToken = 5;
constexpr double kCanaryToneAmplitude = 0.5;

// `value` as the output `name`, cast to fp16 first when the layout asks.
std::string canaryFinalOutput(BundleBuilder& b, const std::string& value, const std::string& name, const Shape& shape,
                        const CanaryBundles& layout) {
    // The cast or the identity also gives the value its output name, so the caller can keep
    // another name for its intermediate result. `shape` must be the value's own shape.
    if (layout.halfOutputs)
        return b.op("cast", {{"x", value}, {"dtype", b.text(name + "_half", "fp16")}}, {name, DataType::float16, shape});
    return b.op("identity", {{"x", value}}, {name, DataType::float32, shape});
}

// Rows r of the tone projection: cosine (or sine) of r cycles per frame, scaled so that a
// whole-frame tone of amplitude A reads A cos(phase) (A sin(phase)).
std::vector<float> canaryToneRows(bool sine) {
    std::vector<float> weights(std::size_t(kCanaryRows * kCanaryFrame), 0.0f);
    // Rows below 5 and from the token count up stay zero, so those ids can never show energy.
    // Tones of different whole cycle counts are orthogonal over a frame, so one tone shows up in
    // its own row alone.
    for (std::int64_t r = kCanaryFirstWordToken; r < kCanaryTokens; ++r)
        for (std::int64_t n = 0; n < kCanaryFrame; ++n) {
            const double angle = 2.0 * M_PI * double(r) * double(n) / double(kCanaryFrame);
            weights[std::size_t(r * kCanaryFrame + n)] = float(2.0 / double(kCanaryFrame) * (sine ? std::sin(angle) : std::cos(angle)));
        }
    return weights;
}

void writeCanaryPreprocessor(const fs::path& folder, const CanaryBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto audio = b.input("audio_signal", DataType::float32, {1, kCanaryWindow});
    auto length = b.input("audio_length", DataType::int32, {1});
    // Zeros after the window complete the last frame, so the reshape below can cut the samples
    // into equal rows.
    auto zeros = b.weight("padding", DataType::float32, {1, kCanaryFrames * kCanaryFrame - kCanaryWindow}, std::vector<float>(std::size_t(kCanaryFrames * kCanaryFrame - kCanaryWindow), 0.0f));
    auto padded = b.op("concat", {{"values", std::vector<std::string>{audio, zeros}}, {"axis", b.integer("sample_axis", 1)}},
                       {"padded", DataType::float32, {1, kCanaryFrames * kCanaryFrame}});
    auto frames = b.op("reshape", {{"x", padded}, {"shape", b.integers("frame_shape", {1, kCanaryFrames, kCanaryFrame})}},
                       {"frames", DataType::float32, {1, kCanaryFrames, kCanaryFrame}});
    std::string squared[2];
    for (bool sine : {false, true}) {
        const std::string name = sine ? "sine" : "cosine";
        auto weight = b.weight(name + "_rows", DataType::float32, {kCanaryRows, kCanaryFrame}, canaryToneRows(sine));
        auto projected = b.op("linear", {{"x", frames}, {"weight", weight}}, {name, DataType::float32, {1, kCanaryFrames, kCanaryRows}});
        // The squares of both projections add up to A² at any phase: a tone of amplitude 0.5 reads
        // 0.25 in its row. The bool serves as the index, 0 for cosine and 1 for sine.
        squared[sine] = b.op("mul", {{"x", projected}, {"y", projected}}, {name + "_squared", DataType::float32, {1, kCanaryFrames, kCanaryRows}});
    }
    auto energy = b.op("add", {{"x", squared[0]}, {"y", squared[1]}}, {"energy", DataType::float32, {1, kCanaryFrames, kCanaryRows}});
    auto processed = b.op("transpose", {{"x", energy}, {"perm", b.integers("perm", {0, 2, 1})}},
                          {"processed", DataType::float32, {1, kCanaryRows, kCanaryFrames}});
    // Adding one sample less than a frame before the floor division rounds up: one frame plus one
    // sample counts as 2 frames, and a length of 0 stays 0.
    auto rounded = b.op("add", {{"x", length}, {"y", b.integer("round_up", kCanaryFrame - 1)}}, {"rounded_length", DataType::int32, {1}});
    auto frameCount = b.op("floor_div", {{"x", rounded}, {"y", b.integer("hop", kCanaryFrame)}}, {"processed_length", DataType::int32, {1}});
    b.output(processed);
    b.output(frameCount);
    b.write(folder / "Preprocessor.mlmodelc");
}

void writeCanaryEncoder(const fs::path& folder, const std::string& name, const CanaryBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto features = b.input("features", DataType::float32, {1, kCanaryRows, kCanaryFrames});
    auto length = b.input("features_length", DataType::int32, {1});
    // Zero channels after the 128 rows keep channel c equal to tone row c, which the projection
    // relies on.
    auto zeros = b.weight("channel_padding", DataType::float32, {1, kCanaryChannels - kCanaryRows, kCanaryFrames}, std::vector<float>(std::size_t((kCanaryChannels - kCanaryRows) * kCanaryFrames), 0.0f));
    auto channels = b.op("concat", {{"values", std::vector<std::string>{features, zeros}}, {"axis", b.integer("channel_axis", 1)}},
                         {"channels", DataType::float32, {1, kCanaryChannels, kCanaryFrames}});
    b.output(canaryFinalOutput(b, channels, "encoder", {1, kCanaryChannels, kCanaryFrames}, layout));
    b.output(b.op("identity", {{"x", length}}, {"encoder_length", DataType::int32, {1}}));
    b.write(folder / (name + ".mlmodelc"));
}

// The output follows from the encoder frames and their mask; the token ids do not steer it.
// Position 9, the last of the 10 prompt positions, yields the first word, and each later position
// the next one.
void writeCanaryDecoder(const fs::path& folder, const std::string& name, const CanaryBundles& layout) {
    BundleBuilder b("main", layout.opset);
    if (!layout.undeclaredInputIds) b.input("input_ids", DataType::int32, {1, kCanaryPositions});
    b.input("decoder_mask", DataType::float32, {1, kCanaryPositions});
    auto frames = b.input("encoder_embeddings", DataType::float32, {1, kCanaryFrames, kCanaryChannels});
    auto mask = b.input("encoder_mask", DataType::float32, {1, kCanaryFrames});
    // Toned frames the mask keeps, 1 or 0, laid out [1, 1, kCanaryFrames].
    auto loudest = b.op("reduce_max", {{"x", frames}, {"axes", b.integers("channel_axis", {2})}, {"keep_dims", b.flag("keep", false)}},
                        {"loudest", DataType::float32, {1, kCanaryFrames}});
    // The threshold lies between silence at 0 and a tone at 0.25.
    auto toned = b.op("greater", {{"x", loudest}, {"y", b.real("threshold", 0.05)}}, {"toned", DataType::boolean, {1, kCanaryFrames}});
    auto tonedValue = b.op("cast", {{"x", toned}, {"dtype", b.text("to_fp32", "fp32")}}, {"toned_value", DataType::float32, {1, kCanaryFrames}});
    auto kept = b.op("mul", {{"x", tonedValue}, {"y", mask}}, {"kept", DataType::float32, {1, kCanaryFrames}});
    auto keptRow = b.op("reshape", {{"x", kept}, {"shape", b.integers("row_shape", {1, 1, kCanaryFrames})}}, {"kept_row", DataType::float32, {1, 1, kCanaryFrames}});
    // The number of each kept frame among them, from 1.
    auto number = b.op("cumsum", {{"x", keptRow}, {"axis", b.integer("frame_axis", 2)}}, {"number", DataType::float32, {1, 1, kCanaryFrames}});
    std::vector<float> wanted(static_cast<std::size_t>(kCanaryPositions));
    // Position j wants frame number j - 8: position 9 wants 1 and position 127 wants 119, the most
    // words one pass can give. Positions 0 to 7 want negative numbers, which no frame has.
    for (std::int64_t j = 0; j < kCanaryPositions; ++j) wanted[std::size_t(j)] = float(j + 2 - kCanaryPrompt);
    auto wantedColumn = b.weight("wanted", DataType::float32, {1, kCanaryPositions, 1}, wanted);
    // With kept frames 2 and 9 the running number is 0, 0, then 1 for frames 2 to 8, then 2 from
    // frame 9 on. Position 9 therefore matches seven frames here, not one.
    auto matches = b.op("equal", {{"x", number}, {"y", wantedColumn}}, {"matches", DataType::boolean, {1, kCanaryPositions, kCanaryFrames}});
    auto matchValue = b.op("cast", {{"x", matches}, {"dtype", b.text("matches_fp32", "fp32")}}, {"match_value", DataType::float32, {1, kCanaryPositions, kCanaryFrames}});
    // Multiplying by the kept row leaves just the frame where the number went up, frame 2 in that
    // case. It also clears position 8, whose 0 matches the frames before the first word.
    auto chosen = b.op("mul", {{"x", matchValue}, {"y", keptRow}}, {"chosen", DataType::float32, {1, kCanaryPositions, kCanaryFrames}});
    // Each row now holds a single 1 or none, so the product copies that frame's channels or gives
    // zeros.
    auto positions = b.op("matmul", {{"x", chosen}, {"y", frames}}, {"positions", DataType::float32, {1, kCanaryPositions, kCanaryChannels}});
    // The misnamed variant changes the output's name, not its values.
    b.output(canaryFinalOutput(b, positions, layout.decoderOutputMisnamed ? "hidden_states" : "decoder", {1, kCanaryPositions, kCanaryChannels}, layout));
    b.write(folder / (name + ".mlmodelc"));
}

void writeCanaryProjection(const fs::path& folder, const CanaryBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto hidden = b.input("hidden", DataType::float32, {1, kCanaryChannels});
    std::vector<float> weight(std::size_t(kCanaryTokens * kCanaryChannels), 0.0f), bias(std::size_t(kCanaryTokens), 0.0f);
    // An identity in the first columns: the score of token v is channel v, and the channels past
    // the vocabulary have no effect.
    for (std::int64_t v = 0; v < kCanaryTokens; ++v) weight[std::size_t(v * kCanaryChannels + v)] = 1.0f;
    // Decides the case of an all-zero hidden vector: token 3, the end of text, scores 0.02 and the
    // others 0. A word's 0.25 still beats it.
    bias[3] = 0.02f;
    auto logits = b.op("linear",
                       {{"x", hidden}, {"weight", b.weight("weight", DataType::float32, {kCanaryTokens, kCanaryChannels}, weight)},
                        {"bias", b.weight("bias", DataType::float32, {kCanaryTokens}, bias)}},
                       {"scores", DataType::float32, {1, kCanaryTokens}});
    b.output(canaryFinalOutput(b, logits, "logits", {1, kCanaryTokens}, layout));
    b.write(folder / "Projection.mlmodelc");
}

}  // namespace

const std::vector<std::string>& canaryPieces() {
    static const std::vector<std::string> pieces = [] {
        // The order fixes the ids, and the end of text must stay at 3 to match the projection's
        // bias. The filler pieces carry their own id, so the first is "▁w10" at index 10.
        std::vector<std::string> made = {"<unk>", "\u2581", "<|startoftranscript|>", "<|endoftext|>", "<|pnc|>", "<|en|>",
                                         "\u2581Hello", "\u2581world", "\u2581again", "."};
        while (std::int64_t(made.size()) < kCanaryTokens) made.push_back("\u2581w" + std::to_string(made.size()));
        return made;
    }();
    return pieces;
}

std::vector<float> canaryScriptedAudio(const std::vector<CanaryWord>& words, std::size_t sampleCount) {
    std::vector<float> samples(sampleCount, 0.0f);
    for (const auto& word : words) {
        // Tested before the position, so a bad token throws even when its frame lies outside the
        // clip.
        if (word.token < kCanaryFirstWordToken || word.token >= kCanaryTokens) throw std::invalid_argument("a Canary word outside the tones");
        const auto start = std::size_t(word.frame * kCanaryFrame);
        // A word needs its whole frame inside the clip; a cut tone would no longer read as a
        // single row.
        if (start + std::size_t(kCanaryFrame) > samples.size()) continue;  // past the clip's end
        for (std::int64_t n = 0; n < kCanaryFrame; ++n)
            samples[start + std::size_t(n)] =
                float(kCanaryToneAmplitude * std::cos(2.0 * M_PI * double(word.token) * double(n) / double(kCanaryFrame)));
    }
    return samples;
}

std::vector<CanaryWord> canaryRecordingScript() {
    // Uses each toned id once, with the full stop, id 9, moved from its place to the end.
    std::vector<std::int64_t> tokens = {5, 6, 7, 8};
    for (std::int64_t id = 10; id < kCanaryTokens; ++id) tokens.push_back(id);
    tokens.push_back(9);
    std::vector<CanaryWord> words;
    // Words fall on frames 2, 9, 16 and so on. The silent frames between them keep the numbering
    // apart, and 27 words, up to frame 184, start within the first 188 frames.
    for (std::size_t k = 0; k < tokens.size(); ++k) words.push_back({2 + 7 * std::int64_t(k), tokens[k]});
    return words;
}

void writeCanaryBundles(const fs::path& folder, const CanaryBundles& layout) {
    fs::create_directories(folder);
    // A name that matches no model leaves nothing out. The check skips the writing but does not
    // delete a bundle already in the folder.
    const auto written = [&](const std::string& name) { return layout.omittedModel != name; };
    if (written("Preprocessor")) writeCanaryPreprocessor(folder, layout);
    // The three names get the same graph, so a reader may load whichever it prefers and see equal
    // results; the decoders below follow the same pattern.
    for (const char* name : {"EncoderInt4", "Encoder", "EncoderInt8"})
        if (written(name)) writeCanaryEncoder(folder, name, layout);
    for (const char* name : {"DecoderInt4", "Decoder", "DecoderInt8"})
        if (written(name)) writeCanaryDecoder(folder, name, layout);
    if (written("Projection")) writeCanaryProjection(folder, layout);
    writeIdVocabulary(folder / "vocab.json", canaryPieces());
}

}  // namespace mlbundle
