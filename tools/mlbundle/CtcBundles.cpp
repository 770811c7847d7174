/*
 * Builds a small CTC model set whose answers are scripted by single samples in the audio. The mel
 * model merely cuts the window into frames and turns each into a column; the encoder scales a band
 * of rows in that column into token scores. The two agree through the feature tensor's name, the
 * shared frame count and the rule that row r is sample r of its frame, so a change to one needs
 * the same in the other. scriptedCtcSamples places ones where the head reads them, and must get
 * the layout the bundles were written with.
 */
#include "tools/mlbundle/CtcBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace mlbundle {
namespace fs = std::filesystem;
namespace {

// Division rounding up, so a partial last frame counts: 240000 samples at 1280 are 187.5 frames,
// giving 188.
std::int64_t ctcFrameCount(const CtcBundles& layout) {
    return (layout.windowSamples + layout.frameSamples - 1) / layout.frameSamples;
}

void writeCtcMelSpectrogram(const fs::path& folder, const CtcBundles& layout) {
    BundleBuilder b("main", layout.opset);
    const auto W = layout.windowSamples, F = layout.frameSamples, T = ctcFrameCount(layout);
    std::string audio;
    if (layout.flatHalfAudio) {
        // The flat half-precision form is widened and given its leading axis here, so everything
        // after this branch sees one [1, W] float32 row.
        auto half = b.input("audio", DataType::float16, {W});
        auto single = b.op("cast", {{"x", half}, {"dtype", b.text("fp32_type", "fp32")}}, {"audio_fp32", DataType::float32, {W}});
        audio = b.op("reshape", {{"x", single}, {"shape", b.integers("row_shape", {1, W})}}, {"audio_row", DataType::float32, {1, W}});
    } else {
        audio = b.input("audio", DataType::float32, {1, W});
    }
    auto length = b.input("audio_length", DataType::int32, {1});
    // Samples missing from the last frame: 188 × 1280 - 240000 = 640. It is zero when the window
    // is a whole number of frames, and then the concat is left out instead of joining an empty
    // tensor.
    const auto padding = T * F - W;
    auto whole = audio;
    if (padding > 0) {
        auto zeros = b.weight("padding", DataType::float32, {1, padding}, std::vector<float>(std::size_t(padding), 0.0f));
        whole = b.op("concat", {{"values", std::vector<std::string>{audio, zeros}}, {"axis", b.integer("sample_axis", 1)}},
                     {"padded", DataType::float32, {1, T * F}});
    }
    // The reshape keeps sample order, so each row is one frame; the transpose then puts sample r
    // of frame t at row r, column t, which lets the encoder pick samples by slicing rows.
    auto frames = b.op("reshape", {{"x", whole}, {"shape", b.integers("frame_shape", {1, T, F})}},
                       {"frames", DataType::float32, {1, T, F}});
    auto features = b.op("transpose", {{"x", frames}, {"perm", b.integers("perm", {0, 2, 1})}},
                         {layout.featuresMisnamed ? "mel_features" : "melspectrogram_features", DataType::float32, {1, F, T}});
    // Adding F - 1 before the floor division rounds up: 1281 samples become 2560 / 1280 = 2
    // frames, and 0 samples stay 0.
    auto rounded = b.op("add", {{"x", length}, {"y", b.integer("round_up", F - 1)}}, {"rounded_length", DataType::int32, {1}});
    auto melLength = b.op("floor_div", {{"x", rounded}, {"y", b.integer("hop", F)}}, {"mel_length", DataType::int32, {1}});
    b.output(features);
    b.output(melLength);
    b.write(folder / "MelSpectrogram.mlmodelc");
}

void writeCtcAudioEncoder(const fs::path& folder, const CtcBundles& layout) {
    BundleBuilder b("main", layout.opset);
    const auto F = layout.frameSamples, T = ctcFrameCount(layout), S = kCtcScriptedPieces;
    const auto V = std::int64_t(ctcPieces().size()), unused = V - S;
    auto features = b.input("melspectrogram_features", DataType::float32, {1, F, T});
    // This input and the next are declared for the interface alone. No operation reads them, so
    // the scores depend on the features only.
    b.input("mel_length", DataType::int32, {1});
    b.input("input_1", DataType::float16, {1, 1, 1, 1});
    // The end is exclusive, so S + 1 rows are kept: with the defaults rows 1024 to 1068, the last
    // being the blank's.
    auto rows = b.op("slice_by_index",
                     {{"x", features}, {"begin", b.integers("rows_begin", {0, layout.firstRow, 0})},
                      {"end", b.integers("rows_end", {1, layout.firstRow + S + 1, T})}},
                     {"head_rows", DataType::float32, {1, S + 1, T}});
    auto scaled = b.op("mul", {{"x", rows}, {"y", b.real("scale", layout.scale)}}, {"scaled", DataType::float32, {1, S + 1, T}});
    std::vector<double> bias(std::size_t(S + 1), 0.0);
    // Only the last row is biased. With the defaults a silent frame scores 0 for scripted pieces
    // and 20 for the blank; a sample of 1 lifts its piece to 40, or the blank itself to 60.
    bias.back() = layout.blankBias;
    auto biasColumn = b.weight("blank_bias", DataType::float32, {1, S + 1, 1}, std::vector<float>(bias.begin(), bias.end()));
    auto heard = b.op("add", {{"x", scaled}, {"y", biasColumn}}, {"heard", DataType::float32, {1, S + 1, T}});
    // The scripted pieces, the unscripted ones a scale below a silent frame's tokens, the blank.
    auto pieces = b.op("slice_by_index",
                       {{"x", heard}, {"begin", b.integers("pieces_begin", {0, 0, 0})},
                        {"end", b.integers("pieces_end", {1, S, T})}},
                       {"scripted_scores", DataType::float32, {1, S, T}});
    // Split off from the pieces because the unscripted rows go between them: pieces at 0 to 43,
    // unscripted at 44 to 1023, the blank at 1024.
    auto blank = b.op("slice_by_index",
                      {{"x", heard}, {"begin", b.integers("blank_begin", {0, S, 0})},
                       {"end", b.integers("blank_end", {1, S + 1, T})}},
                      {"blank_scores", DataType::float32, {1, 1, T}});
    auto silent = b.op("fill", {{"shape", b.integers("unused_shape", {1, unused, T})}, {"value", b.real("unused_score", -layout.scale)}},
                       {"unused_scores", DataType::float32, {1, unused, T}});
    auto scores = b.op("concat", {{"values", std::vector<std::string>{pieces, silent, blank}}, {"axis", b.integer("piece_axis", 1)}},
                       {"scores", DataType::float32, {1, V + 1, T}});
    std::string output;
    // This form wins if both output flags are set. Every branch keeps the same output name, so a
    // reader can tell the forms apart by shape alone.
    if (layout.rankTwoOutput)
        output = b.op("reduce_max", {{"x", scores}, {"axes", b.integers("vocabulary_axis", {1})}, {"keep_dims", b.flag("keep", false)}},
                      {"ctc_head_raw_output", DataType::float32, {1, T}});
    else if (layout.vocabularyMajorOutput)
        output = b.op("expand_dims", {{"x", scores}, {"axes", b.integers("frame_axis", {2})}},
                      {"ctc_head_raw_output", DataType::float32, {1, V + 1, 1, T}});
    else
        output = b.op("transpose", {{"x", scores}, {"perm", b.integers("perm", {0, 2, 1})}},
                      {"ctc_head_raw_output", DataType::float32, {1, T, V + 1}});
    b.output(output);
    b.write(folder / "AudioEncoder.mlmodelc");
}

// tokenizer.json as HuggingFace's tokenizers library writes a BPE model's file.
void writeCtcTokenizer(const fs::path& folder) {
    using nlohmann::ordered_json;
    // The ordered type keeps insertion order, so the vocabulary is written in id order; the
    // library's default object would sort it by key.
    ordered_json vocab = ordered_json::object();
    for (std::size_t id = 0; id < ctcPieces().size(); ++id) vocab[ctcPieces()[id]] = id;
    ordered_json document = {
        {"version", "1.0"},
        {"truncation", nullptr},
        {"padding", nullptr},
        {"added_tokens",
         ordered_json::array({{{"id", 0}, {"content", "<unk>"}, {"single_word", false}, {"lstrip", false},
                               {"rstrip", false}, {"normalized", false}, {"special", true}}})},
        {"normalizer", nullptr},
        {"pre_tokenizer", {{"type", "Metaspace"}, {"replacement", "\u2581"}, {"prepend_scheme", "always"}, {"split", true}}},
        {"post_processor", nullptr},
        {"decoder", {{"type", "Metaspace"}, {"replacement", "\u2581"}, {"prepend_scheme", "always"}, {"split", true}}},
        {"model",
         {{"type", "BPE"}, {"dropout", nullptr}, {"unk_token", "<unk>"}, {"continuing_subword_prefix", nullptr},
          {"end_of_word_suffix", nullptr}, {"fuse_unk", true}, {"byte_fallback", false}, {"ignore_merges", false},
          {"vocab", vocab}, {"merges", ctcMerges()}}},
    };
    writeTextFile(folder / "tokenizer.json", document.dump(2) + "\n");
}

}  // namespace

const std::vector<std::string>& ctcPieces() {
    // Built once on first use, so the returned reference stays valid for the rest of the program.
    static const std::vector<std::string> pieces = [] {
        std::vector<std::string> made = {"<unk>", "\u2581"};
        for (char letter = 'a'; letter <= 'z'; ++letter) made.emplace_back(1, letter);
        // These 16 follow 2 special pieces and 26 letters, filling ids 28 to 43. The total of 44
        // has to equal kCtcScriptedPieces, or the head's rows and the filler names would no longer
        // line up with the ids.
        for (const char* piece : {"\u2581k", "ub", "\u2581kub", "er", "ne", "te", "tes", "\u2581v", "el", "\u2581vel",
                                  "om", "ir", "omir", "\u2581q", "en", "dr"})
            made.emplace_back(piece);
        while (made.size() < std::size_t(kCtcVocabularySize)) made.push_back("<unused" + std::to_string(made.size()) + ">");
        return made;
    }();
    return pieces;
}

const std::vector<std::string>& ctcMerges() {
    // Each entry joins into the piece at id 28 plus its index: "te s" at index 6 makes "tes", id
    // 34. A merge comes after those that build its parts, as "te s" does after "t e".
    static const std::vector<std::string> merges = {
        "\u2581 k", "u b", "\u2581k ub", "e r", "n e", "t e", "te s", "\u2581 v",
        "e l", "\u2581v el", "o m", "i r", "om ir", "\u2581 q", "e n", "d r"};
    return merges;
}

std::vector<float> scriptedCtcSamples(const CtcBundles& layout, std::size_t sampleCount,
                                      const std::vector<ScriptedCtcToken>& tokens) {
    std::vector<float> samples(sampleCount, 0.0f);
    for (const auto& token : tokens) {
        // The upper bound is inclusive because the index after the last scripted piece is the
        // blank's own sample.
        if (token.token < 0 || token.token > kCtcScriptedPieces)
            throw std::invalid_argument("a scripted CTC token the head does not read from the frame");
        // Token 30 in frame 2 lands at 2 × 1280 + 1024 + 30 = 3614. A negative position wraps to a
        // huge unsigned value and is refused by the range check below.
        const auto at = std::size_t(token.frame * layout.frameSamples + layout.firstRow + token.token);
        if (at >= samples.size()) throw std::invalid_argument("a scripted CTC token beyond the samples");
        // Assigned, not added, so a repeated token changes nothing, while two different tokens in
        // one frame score equally.
        samples[at] = 1.0f;
    }
    return samples;
}

void writeCtcBundles(const fs::path& repositoryFolder, const CtcBundles& layout) {
    // Checked before anything is created on disk. The defaults need 1024 + 44 + 1 = 1069 of 1280
    // samples; beyond the frame, the encoder's slice would leave its rows and a scripted sample
    // would fall in the next frame.
    if (layout.firstRow + kCtcScriptedPieces + 1 > layout.frameSamples)
        throw std::invalid_argument("the CTC head reads past the end of a frame");
    fs::create_directories(repositoryFolder);
    writeCtcMelSpectrogram(repositoryFolder, layout);
    writeCtcAudioEncoder(repositoryFolder, layout);
    // Both this file and the tokenizer take their ids from ctcPieces, which keeps them in step
    // with the head's columns.
    writeIdVocabulary(repositoryFolder / "vocab.json", ctcPieces());
    writeCtcTokenizer(repositoryFolder);
}

}  // namespace mlbundle
