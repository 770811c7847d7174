#pragma once
// The Canary offline recognizer's model set, tiny but with the real interface and sizes, whose
// decoding is scripted by tones in the audio (written for every precision's names):
//   Preprocessor.mlmodelc  "audio_signal" [1, 240000] fp32, "audio_length" [1] int32 ->
//       "processed" [1, 128, 188] (the window in 188 frames of 1280 samples, zeros past its end;
//       row r of frame t the frame's energy at r cycles per frame, r = 5 .. V - 1, else 0) and
//       "processed_length" [1] int32 = ceil(audio_length / 1280).
//   Encoder*.mlmodelc  "features" [1, 128, 188], "features_length" [1] int32 -> "encoder"
//       [1, 1024, 188] (the rows, then zero channels) and "encoder_length" = features_length.
//   Decoder*.mlmodelc  "input_ids" [1, 128] int32, "decoder_mask" [1, 128] fp32,
//       "encoder_embeddings" [1, 188, 1024], "encoder_mask" [1, 188] fp32 -> "decoder"
//       [1, 128, 1024]. A frame is toned when one of its channels reads more than 0.05 and the
//       encoder mask keeps it; position j holds the channels of the toned frame numbered
//       j + 1 - P (from 0, P the 10 ids of the recognizer's prompt), zeros when there is none:
//       the position after the last filled one predicts the next scripted token.
//   Projection.mlmodelc  "hidden" [1, 1024] -> "logits" [1, V]: the first V channels, plus
//       0.02 on the end token (3), so an empty position ends the window.
//   vocab.json  ids 0 .. V - 1: "▁" at 1, control pieces ("<|endoftext|>" at 3, "<|en|>" at 5), "▁Hello",
//       "▁world", "▁again", ".", then "▁w10" … .
// A token is said as a whole 80 ms frame of its tone (id cycles per 1280 samples, amplitude 0.5:
// energy 0.25); windows start on frame boundaries (every 150 frames), so each hears it alike.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mlbundle {

inline constexpr std::int64_t kCanaryFrameSamples = 1280;
inline constexpr std::int64_t kCanaryVocabularySize = 40;

struct CanaryBundles {
    std::string opset = "ios17";
    bool halfOutputs = false;            // "encoder", "decoder" and "logits" in fp16
    bool undeclaredInputIds = false;     // the decoders declare no "input_ids" input
    bool decoderOutputMisnamed = false;  // the decoders' output is "hidden_states"
    std::optional<std::string> omittedModel = {};  // a base name ("DecoderInt4") left out
};

// The vocabulary's pieces in id order.
const std::vector<std::string>& canaryPieces();

struct CanaryWord {
    std::int64_t frame;  // 80 ms frames from the clip's start
    std::int64_t token;  // 5 .. kCanaryVocabularySize - 1
};
// `sampleCount` samples of silence with each word's frame toned (words past the end left out).
std::vector<float> canaryScriptedAudio(const std::vector<CanaryWord>& words, std::size_t sampleCount);
// "<|en|>", "▁Hello", "▁world", "▁again", "▁w10" … "▁w39", "." every 7 frames from frame 2: 20 s
// of audio, five words in the overlap of its two windows.
std::vector<CanaryWord> canaryRecordingScript();

// Writes the bundles of every precision and vocab.json into `folder`.
void writeCanaryBundles(const std::filesystem::path& folder, const CanaryBundles& layout = {});

}  // namespace mlbundle
