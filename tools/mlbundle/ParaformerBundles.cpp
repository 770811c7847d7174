/*
 * Writes a small speech recognition set whose models mostly pass their input through, so that a
 * chosen token can be followed from audio to scores. The encoder keeps the first 512 feature
 * columns, the alphas model marks the frames that hold a tone, and the decoder returns its leading
 * embedding columns as logits. Column t of a feature row thus becomes the score of token t when
 * encoder rows are handed on as "ac". The layout argument varies names, types and the files
 * written.
 */
#include "tools/mlbundle/ParaformerBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/ToneFrames.hpp"

#include <nlohmann/json.hpp>


namespace mlbundle {
namespace fs = std::filesystem;
namespace {

// The decoder slices this many columns from embeddings of width kEncoderDim, so the vocabulary
// cannot exceed 512 entries.
constexpr std::int64_t kParaformerTokens = kParaformerVocabularySize;
constexpr std::int64_t kFeatures = 560, kEncoderDim = 512, kDecoderFrames = 512, kDecoderTokens = 128;
// Ids 0 to 2 are the markers "<blank>", "<s>" and "</s>", so tones start at the first text piece.
constexpr std::int64_t kFirstToneToken = 3;

// Renames at most the one output the layout picks: with renamedOutput "logits", the decoder gives
// "logits_x" and other outputs keep their names. Input names do not pass through here, so the
// alphas model still expects "enc_out".
std::string outputName(const ParaformerBundles& layout, const std::string& name) {
    return layout.renamedOutput == name ? name + "_x" : name;
}

void writePreprocessor(const fs::path& folder, const ParaformerBundles& layout) {
    writeToneFramePreprocessor(folder / "ParaformerPreprocessor.mlmodelc",
                               {.opset = layout.opset, .firstTone = kFirstToneToken, .tones = kParaformerTokens,
                                .featuresName = outputName(layout, "features")});
}

// Each of the two lists is filled on first use and then kept. Any width other than kFeatures
// shares the second list, so only kEncoderDim may be passed besides it; a third width would get
// shapes of whichever came first.
const std::vector<Shape>& bucketShapes(std::int64_t width) {
    static std::vector<Shape> features, rows;
    auto& shapes = width == kFeatures ? features : rows;
    if (shapes.empty())
        for (std::int64_t bucket : {128, 256, 512}) shapes.push_back({1, bucket, width});
    return shapes;
}

void writeEncoder(const fs::path& folder, const std::string& name, const ParaformerBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto speech = b.input("speech", DataType::float32, {1, kFlexible, kFeatures}, {1, 128, kFeatures});
    b.enumerateShapes("speech", bucketShapes(kFeatures));
    b.input("speech_lengths", DataType::int32, {1});
    // The end mask makes the slice ignore the 0 on the frame axis and run to its end, which keeps
    // the length flexible. On the last axis, columns 512 to 559 are dropped. No operation reads
    // "speech_lengths", so padding frames pass through like the rest.
    auto rows = b.op("slice_by_index",
                     {{"x", speech}, {"begin", b.integers("rows_begin", {0, 0, 0})},
                      {"end", b.integers("rows_end", {1, 0, kEncoderDim})},
                      {"end_mask", b.constant("rows_end_mask", DataType::boolean, {3}, {0, 1, 0})}},
                     {"rows", DataType::float32, {1, kFlexible, kEncoderDim}});
    const Shape encoded{1, kFlexible, kEncoderDim};
    const std::string out = outputName(layout, "enc_out");
    // The identity gives the slice its output name where no cast does so.
    auto result = layout.halfEncoderOutput
                      ? b.op("cast", {{"x", rows}, {"dtype", b.text("to_half", "fp16")}}, {out, DataType::float16, encoded})
                      : b.op("identity", {{"x", rows}}, {out, DataType::float32, encoded});
    b.output(result, {1, 128, kEncoderDim});
    b.write(folder / (name + ".mlmodelc"));
}

void writeCifAlphas(const fs::path& folder, const ParaformerBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto encoded = b.input("enc_out", layout.halfEncoderOutput ? DataType::float16 : DataType::float32,
                           {1, kFlexible, kEncoderDim}, {1, 128, kEncoderDim});
    b.enumerateShapes("enc_out", bucketShapes(kEncoderDim));
    // Half-precision rows go back to fp32 so that the comparison below has both sides in one type.
    if (layout.halfEncoderOutput)
        encoded = b.op("cast", {{"x", encoded}, {"dtype", b.text("to_float", "fp32")}},
                       {"enc_float", DataType::float32, {1, kFlexible, kEncoderDim}});
    // Reducing over the features leaves one number per frame. A frame whose largest value is 0.8
    // gets alpha 1, a frame of zeros gets 0; the comparison is strict.
    auto loudest = b.op("reduce_max", {{"x", encoded}, {"axes", b.integers("feature_axis", {2})}, {"keep_dims", b.flag("keep", false)}},
                        {"loudest", DataType::float32, {1, kFlexible}});
    auto toned = b.op("greater", {{"x", loudest}, {"y", b.real("threshold", 0.05)}}, {"toned", DataType::boolean, {1, kFlexible}});
    auto alphas = b.op("cast", {{"x", toned}, {"dtype", b.text("to_fp32", "fp32")}},
                       {outputName(layout, "alphas"), DataType::float32, {1, kFlexible}});
    b.output(alphas, {1, 128});
    b.write(folder / "ParaformerCifAlphas.mlmodelc");
}

void writeDecoder(const fs::path& folder, const std::string& name, const ParaformerBundles& layout) {
    BundleBuilder b("main", layout.opset);
    b.input("enc", DataType::float32, {1, kDecoderFrames, kEncoderDim});
    b.input("elen", DataType::int32, {1});
    auto embeddings = b.input("ac", DataType::float32, {1, kDecoderTokens, kEncoderDim});
    b.input("tn", DataType::int32, {1});
    // Only "ac" reaches the logits; the other three inputs are part of the interface without
    // affecting the result.
    auto logits = b.op("slice_by_index",
                       {{"x", embeddings}, {"begin", b.integers("logits_begin", {0, 0, 0})},
                        {"end", b.integers("logits_end", {1, kDecoderTokens, kParaformerTokens})}},
                       {outputName(layout, "logits"), DataType::float32, {1, kDecoderTokens, kParaformerTokens}});
    b.output(logits);
    b.write(folder / (name + ".mlmodelc"));
}

void writeVocabulary(const fs::path& file, const ParaformerBundles& layout) {
    if (!layout.objectVocabulary) return writePieceArrayVocabulary(file, paraformerPieces());
    nlohmann::ordered_json vocabulary = nlohmann::ordered_json::object();
    const auto& pieces = paraformerPieces();
    // Keys alternate between plain and signed numbers: "0", "+1", "2", "+3". Together with the
    // non-numeric "unk" added below, they exercise a reader's key parsing.
    for (std::size_t id = 0; id < pieces.size(); ++id)
        vocabulary[std::string(id % 2 ? "+" : "").append(std::to_string(id))] = pieces[id];
    vocabulary["unk"] = "<unk>";
    writeTextFile(file, vocabulary.dump(2) + "\n");
}

}  // namespace

const std::vector<std::string>& paraformerPieces() {
    static const std::vector<std::string> pieces = [] {
        std::vector<std::string> made = {"<blank>", "<s>", "</s>", "你", "好", "世", "界", "he@@", "\u2581llo", "\u2581world"};
        // Ids from 10 on are consecutive characters from U+4E00, encoded as three UTF-8 bytes:
        // U+4E00 itself is E4 B8 80. With more than 32 entries, 世 appears twice, at id 5 and at 32
        // (10 + 0x16), so a piece's text need not identify its id.
        for (char32_t c = U'\u4e00'; std::int64_t(made.size()) < kParaformerTokens; ++c)
            made.push_back({char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))});
        return made;
    }();
    return pieces;
}

// Uses the same first tone and token count as writePreprocessor; the two must change together, or
// a tone would stand for another id.
std::vector<float> paraformerScriptedAudio(const std::vector<ParaformerWord>& words, std::size_t sampleCount) {
    return toneFrameAudio(words, sampleCount, kFirstToneToken, kParaformerTokens);
}

std::vector<ParaformerWord> paraformerRecordingScript() {
    std::vector<ParaformerWord> words;
    for (std::int64_t k = 0; k < 7; ++k) words.push_back({2 + 5 * k, 3 + k});
    return words;
}

void writeParaformerBundles(const fs::path& folder, const ParaformerBundles& layout) {
    fs::create_directories(folder);
    // Names are compared without the ".mlmodelc" ending, so one model at most is left out. The
    // vocabulary is written in any case.
    const auto written = [&](const std::string& name) { return layout.omittedModel != name; };
    if (written("ParaformerPreprocessor")) writePreprocessor(folder, layout);
    // Both names get the same program, so choosing the int8 one does not change the results.
    for (const char* name : {"ParaformerEncoder", "ParaformerEncoder_int8"})
        if (written(name)) writeEncoder(folder, name, layout);
    if (written("ParaformerCifAlphas")) writeCifAlphas(folder, layout);
    for (const char* name : {"ParaformerDecoder", "ParaformerDecoder_int8"})
        if (written(name)) writeDecoder(folder, name, layout);
    writeVocabulary(folder / "vocab.json", layout);
}

}  // namespace mlbundle
