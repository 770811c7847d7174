#pragma once
// The CTC keyword model set as tiny real bundles, laid out as its hub repository holds it:
//
//   MelSpectrogram.mlmodelc: "audio" [1, W] fp32 (or [W] fp16 with `flatHalfAudio`) and
//     "audio_length" [1] int32 -> "melspectrogram_features" [1, F, T] (the window padded with
//     zeros to T whole frames of F samples, one column per frame; T = 188 for the 15 s window)
//     and "mel_length" [1] = ceil(audio_length / F).
//   AudioEncoder.mlmodelc: "melspectrogram_features", "mel_length" [1] int32 and "input_1"
//     [1, 1, 1, 1] fp16 -> "ctc_head_raw_output" [1, T, V + 1] (or [1, V + 1, 1, T] with
//     `vocabularyMajorOutput`), V = 1024 as in the real models, the blank at column V: the first
//     S = kCtcScriptedPieces pieces and the blank score scale × samples firstRow .. firstRow + S
//     of each frame (sample firstRow + S the blank's, plus `blankBias`, so a silent frame scores
//     the blank highest); the unscripted pieces S .. V - 1 score -scale everywhere.
//   vocab.json: the pieces below by decimal id; tokenizer.json: a BPE tokenizer of the same
//     pieces in the form HuggingFace writes it (merges as "left right" strings, added_tokens).
//
// The recognizer sets read the first 1024 samples of each 1280-sample frame; this set reads the
// samples after them (firstRow 1024), so one recording can script both.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mlbundle {

struct CtcBundles {
    std::int64_t frameSamples = 1280;
    std::int64_t windowSamples = 240000;
    std::int64_t firstRow = 1024;
    bool flatHalfAudio = false;
    bool vocabularyMajorOutput = false;
    // A scripted frame scores its token 40 against the blank's 20; a silent frame gives every
    // token 20 less than the blank, so no term is heard in silence (a spotter's floor is -15).
    double scale = 40.0;
    double blankBias = 20.0;
    std::string opset = "ios17";
    // Broken forms a reader must refuse: an encoder whose output has lost its vocabulary axis
    // ("ctc_head_raw_output" [1, T], each frame's best score), a mel model whose features go by
    // another name ("mel_features").
    bool rankTwoOutput = false;
    bool featuresMisnamed = false;
};

inline constexpr std::int64_t kCtcVocabularySize = 1024;
inline constexpr std::int64_t kCtcScriptedPieces = 44;  // "<unk>", "▁", a .. z, then the merged pieces

// The CTC head's pieces in id order (the blank, id V, comes after them): the scripted ones, then
// "<unused44>" .. "<unused1023>".
const std::vector<std::string>& ctcPieces();
// The merges of tokenizer.json, in rank order.
const std::vector<std::string>& ctcMerges();

struct ScriptedCtcToken {
    std::int64_t frame;
    std::int64_t token;  // 0 .. S (S: the blank's sample)
};
// `sampleCount` samples of silence with each token's frame scripted: sample firstRow + token of
// that frame is 1, so the head scores the token highest there and the blank everywhere else.
std::vector<float> scriptedCtcSamples(const CtcBundles& layout, std::size_t sampleCount,
                                      const std::vector<ScriptedCtcToken>& tokens);

// Writes the two bundles, vocab.json and tokenizer.json into `repositoryFolder`.
void writeCtcBundles(const std::filesystem::path& repositoryFolder, const CtcBundles& layout = {});

}  // namespace mlbundle
