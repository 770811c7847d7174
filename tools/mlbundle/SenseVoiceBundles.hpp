#pragma once
// The SenseVoice offline recognizer's model set, tiny but with the real interface and sizes (all
// three precisions' encoder names), whose recognition is scripted by tones in the audio:
//   SenseVoicePreprocessor  the tone-frame preprocessor (ToneFrames.hpp) of tones 13 .. V - 1.
//   SenseVoiceSmall, SenseVoiceSmall_int8, SenseVoiceSmall_fp32  "speech" [1, 128 | 256 | 512 |
//       1024 | 1800, 560], "speech_lengths", "language", "textnorm" [1] int32 -> "ctc_logits"
//       [1, B + 4, V] (fp32, or fp16): four query frames, one-hot at the language tag that
//       "language" picks (0 en, 1 zh, 2 yue, 3 ja, 4 ko, 5 nospeech; ids beyond are held to
//       0 .. 5), "<|Speech|>", "<|NEUTRAL|>", and the text-norm tag of "textnorm" (14 withitn,
//       15 woitn; held to 14 .. 15); then the first V features of each frame, so a word's frame
//       follows its tone and a silent one is blank.
//   vocab.json  V pieces: "<unk>" (the blank), "<s>", "</s>", the tags, then "▁" pieces; an
//       array.
#include "tools/mlbundle/ToneFrames.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mlbundle {

inline constexpr std::int64_t kSenseVoiceVocabularySize = 24;

struct SenseVoiceBundles {
    std::string opset = "ios17";
    bool halfLogits = false;                        // "ctc_logits" in fp16
    std::optional<std::string> renamedOutput = {};  // "features" or "ctc_logits" written as "<name>_x"
};

const std::vector<std::string>& senseVoicePieces();

// `sampleCount` samples of silence with each word's frame toned (words past the end left out).
std::vector<float> senseVoiceScriptedAudio(const std::vector<ToneFrameWord>& words, std::size_t sampleCount);
// ▁he llo ▁world ▁again at frames 2, 4, 9 and 14: "hello world again" (to 0.9 s).
std::vector<ToneFrameWord> senseVoiceRecordingScript();

// Writes the preprocessor, the three encoders and vocab.json into `folder`.
void writeSenseVoiceBundles(const std::filesystem::path& folder, const SenseVoiceBundles& layout = {});

}  // namespace mlbundle
