#pragma once
// The Paraformer offline recognizer's model set, tiny but with the real interface and sizes
// (both precisions' names), whose recognition is scripted by tones in the audio:
//   ParaformerPreprocessor  the tone-frame preprocessor (ToneFrames.hpp) of tones 3 .. V - 1.
//   ParaformerEncoder, ParaformerEncoder_int8  "speech" [1, 128 | 256 | 512, 560],
//       "speech_lengths" [1] int32 -> "enc_out" [1, B, 512]: the first 512 features.
//   ParaformerCifAlphas  "enc_out" [1, B, 512] -> "alphas" [1, B]: 1 on a toned frame (a value
//       above 0.05), 0 on silence, so each tone fires one token.
//   ParaformerDecoder, ParaformerDecoder_int8  "enc" [1, 512, 512], "elen" [1], "ac"
//       [1, 128, 512], "tn" [1] -> "logits" [1, 128, V]: the first V values of each embedding,
//       so a token's row follows its tone (an empty row is blank).
//   vocab.json  V pieces: "<blank>", "<s>", "</s>", 你 好 世 界, "he@@", "▁llo", "▁world", then
//       CJK characters; an array, or an object of decimal ids (with one key that is no id).
#include "tools/mlbundle/ToneFrames.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mlbundle {

inline constexpr std::int64_t kParaformerFrameSamples = kToneFrameSamples;
inline constexpr std::int64_t kParaformerVocabularySize = 24;

struct ParaformerBundles {
    std::string opset = "ios17";
    bool objectVocabulary = false;                  // vocab.json as an object of decimal ids
    bool halfEncoderOutput = false;                 // "enc_out" in fp16 (the predictor takes it so)
    std::optional<std::string> renamedOutput = {};  // "features", "enc_out", "alphas" or "logits" written as "<name>_x"
    std::optional<std::string> omittedModel = {};   // a base name ("ParaformerEncoder_int8") left out
};

const std::vector<std::string>& paraformerPieces();

// A word's frame and token (3 .. kParaformerVocabularySize - 1).
using ParaformerWord = ToneFrameWord;
// `sampleCount` samples of silence with each word's frame toned (words past the end left out).
std::vector<float> paraformerScriptedAudio(const std::vector<ParaformerWord>& words, std::size_t sampleCount);
// 你 好 世 界 he@@ ▁llo ▁world, one every 5 frames from frame 2 (to 1.98 s).
std::vector<ParaformerWord> paraformerRecordingScript();

// Writes both precisions' bundles and vocab.json into `folder`.
void writeParaformerBundles(const std::filesystem::path& folder, const ParaformerBundles& layout = {});

}  // namespace mlbundle
