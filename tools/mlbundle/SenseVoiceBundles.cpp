#include "tools/mlbundle/SenseVoiceBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"

namespace mlbundle {
namespace fs = std::filesystem;
namespace {

constexpr std::int64_t kSenseVoiceFeatures = 560;
// Positions in senseVoicePieces: the six language tags fill 3 .. 8, "<|Speech|>" is 9 and
// "<|NEUTRAL|>" is 10.
constexpr std::int64_t kFirstLanguage = 3, kLanguages = 6, kSpeechEvent = 9, kNeutralEmotion = 10;
// The model's "textnorm" ids start at 14 while the tags they select start at piece 11, so the two
// ranges need separate constants.
constexpr std::int64_t kFirstTextNorm = 11, kTextNorms = 2, kFirstTextNormId = 14;
constexpr std::int64_t kSenseVoiceFirstTone = 13;

// An unset renamedOutput equals no name, so by default every name comes back unchanged; a name
// that matches neither output has no effect.
std::string senseVoiceOutputName(const SenseVoiceBundles& layout, const std::string& name) {
    return layout.renamedOutput == name ? name + "_x" : name;
}

// Rows of V scores, row i one-hot at ids[i].
std::vector<float> oneHotRows(const std::vector<std::int64_t>& ids) {
    // Row-major, so the id of row i lands at i * V + ids[i]: ids {9, 10} with V = 24 set elements
    // 9 and 34. Each id has to lie in 0 .. V - 1, since the index isn't checked.
    std::vector<float> rows(ids.size() * std::size_t(kSenseVoiceVocabularySize), 0.0f);
    for (std::size_t i = 0; i < ids.size(); ++i) rows[i * std::size_t(kSenseVoiceVocabularySize) + std::size_t(ids[i])] = 1.0f;
    return rows;
}
std::vector<std::int64_t> consecutive(std::int64_t first, std::int64_t count) {
    std::vector<std::int64_t> ids;
    for (std::int64_t i = 0; i < count; ++i) ids.push_back(first + i);
    return ids;
}

// The query frame [1, 1, V] of the tag that `id` (an [1] int32 input) picks from a table of
// `count` one-hot rows, id - offset held to 0 .. count - 1.
std::string queryFrame(BundleBuilder& b, const std::string& name, const std::string& id, std::int64_t offset,
                       std::int64_t firstTag, std::int64_t count) {
    // The id becomes a table row in three steps: subtract the offset, raise to 0, lower to count -
    // 1. Text-norm id 15 gives 15 - 14 = 1, the second row, which is tag 12; language id 9 is held
    // to 5, which is tag 8. Without the two bounds the gather could index outside the table.
    auto index = b.op("sub", {{"x", id}, {"y", b.constant(name + "_offset", DataType::int32, {1}, {double(offset)})}},
                      {name + "_index", DataType::int32, {1}});
    index = b.op("maximum", {{"x", index}, {"y", b.constant(name + "_lowest", DataType::int32, {1}, {0})}},
                 {name + "_at_least", DataType::int32, {1}});
    index = b.op("minimum", {{"x", index}, {"y", b.constant(name + "_highest", DataType::int32, {1}, {double(count - 1)})}},
                 {name + "_held", DataType::int32, {1}});
    auto table = b.weight(name + "_tags", DataType::float32, {count, kSenseVoiceVocabularySize}, oneHotRows(consecutive(firstTag, count)));
    auto row = b.op("gather", {{"x", table}, {"indices", index}, {"axis", b.integer(name + "_axis", 0)}},
                    {name + "_row", DataType::float32, {1, kSenseVoiceVocabularySize}});
    // The gathered row is [1, V]; a leading axis gives it the rank of the speech rows it is joined
    // to along axis 1.
    return b.op("expand_dims", {{"x", row}, {"axes", b.integers(name + "_batch", {0})}},
                {name + "_frame", DataType::float32, {1, 1, kSenseVoiceVocabularySize}});
}

const std::vector<Shape>& senseVoiceEncoderShapes() {
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> made;
        for (std::int64_t bucket : {128, 256, 512, 1024, 1800}) made.push_back({1, bucket, kSenseVoiceFeatures});
        return made;
    }();
    return shapes;
}

void writeSenseVoiceEncoder(const fs::path& folder, const std::string& name, const SenseVoiceBundles& layout) {
    BundleBuilder b("main", layout.opset);
    auto speech = b.input("speech", DataType::float32, {1, kFlexible, kSenseVoiceFeatures}, {1, 128, kSenseVoiceFeatures});
    // The flexible frame axis is limited to these lengths; the 128 given as the input's default is
    // the first of them.
    b.enumerateShapes("speech", senseVoiceEncoderShapes());
    b.input("speech_lengths", DataType::int32, {1});
    auto language = b.input("language", DataType::int32, {1});
    auto textNorm = b.input("textnorm", DataType::int32, {1});
    auto languageFrame = queryFrame(b, "language", language, 0, kFirstLanguage, kLanguages);
    auto tagFrames = b.weight("event_emotion", DataType::float32, {1, 2, kSenseVoiceVocabularySize}, oneHotRows({kSpeechEvent, kNeutralEmotion}));
    auto textNormFrame = queryFrame(b, "textnorm", textNorm, kFirstTextNormId, kFirstTextNorm, kTextNorms);
    // The end mask is set for the frame axis alone, so its end value 0 is ignored and all frames
    // of the chosen bucket are taken. The last axis ends at V, which keeps 24 of the 560 features.
    auto rows = b.op("slice_by_index",
                     {{"x", speech}, {"begin", b.integers("rows_begin", {0, 0, 0})},
                      {"end", b.integers("rows_end", {1, 0, kSenseVoiceVocabularySize})},
                      {"end_mask", b.constant("rows_end_mask", DataType::boolean, {3}, {0, 1, 0})}},
                     {"rows", DataType::float32, {1, kFlexible, kSenseVoiceVocabularySize}});
    const Shape logitsShape{1, kFlexible, kSenseVoiceVocabularySize};
    const std::string out = senseVoiceOutputName(layout, "ctc_logits");
    // The output name goes to whichever op comes last. With halfLogits that is the cast, so the
    // concat takes the inner name "frames" and leaves the output name free.
    auto frames = b.op("concat", {{"values", std::vector<std::string>{languageFrame, tagFrames, textNormFrame, rows}},
                                  {"axis", b.integer("frame_axis", 1)}},
                       {layout.halfLogits ? "frames" : out, DataType::float32, logitsShape});
    if (layout.halfLogits)
        frames = b.op("cast", {{"x", frames}, {"dtype", b.text("to_half", "fp16")}}, {out, DataType::float16, logitsShape});
    // The default shape follows from the default input: 4 query frames + 128 speech frames = 132.
    b.output(frames, {1, 132, kSenseVoiceVocabularySize});
    b.write(folder / (name + ".mlmodelc"));
}

}  // namespace

const std::vector<std::string>& senseVoicePieces() {
    static const std::vector<std::string> pieces = [] {
        // A piece's index is its token id. The 18 pieces listed take ids 0 .. 17, and the loop
        // below fills up to V with "▁w18" .. "▁w23", so the vocabulary always matches the width of
        // the logits.
        std::vector<std::string> made = {"<unk>", "<s>", "</s>", "<|en|>", "<|zh|>", "<|yue|>", "<|ja|>", "<|ko|>",
                                         "<|nospeech|>", "<|Speech|>", "<|NEUTRAL|>", "<|withitn|>", "<|woitn|>",
                                         "\u2581hello", "\u2581world", "\u2581again", "\u2581he", "llo"};
        while (std::int64_t(made.size()) < kSenseVoiceVocabularySize) made.push_back("\u2581w" + std::to_string(made.size()));
        return made;
    }();
    return pieces;
}

std::vector<float> senseVoiceScriptedAudio(const std::vector<ToneFrameWord>& words, std::size_t sampleCount) {
    // Uses the same first tone and vocabulary size as the preprocessor written below; if they
    // differed, a word's tone would show up as another token.
    return toneFrameAudio(words, sampleCount, kSenseVoiceFirstTone, kSenseVoiceVocabularySize);
}

std::vector<ToneFrameWord> senseVoiceRecordingScript() { return {{2, 16}, {4, 17}, {9, 14}, {14, 15}}; }

void writeSenseVoiceBundles(const fs::path& folder, const SenseVoiceBundles& layout) {
    fs::create_directories(folder);
    writeToneFramePreprocessor(folder / "SenseVoicePreprocessor.mlmodelc",
                               {.opset = layout.opset, .firstTone = kSenseVoiceFirstTone, .tones = kSenseVoiceVocabularySize,
                                .featuresName = senseVoiceOutputName(layout, "features")});
    // All three names get the same graph; precision in the logits depends on halfLogits, not on
    // the name.
    for (const char* name : {"SenseVoiceSmall", "SenseVoiceSmall_int8", "SenseVoiceSmall_fp32"})
        writeSenseVoiceEncoder(folder, name, layout);
    writePieceArrayVocabulary(folder / "vocab.json", senseVoicePieces());
}

}  // namespace mlbundle
