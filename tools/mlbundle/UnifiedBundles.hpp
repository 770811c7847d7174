#pragma once
// The Parakeet Unified model set ("parakeet-unified-en-0.6b-coreml"), tiny but with the real
// interface, in the ios17 dialect, whose decoding is scripted by tones in the audio:
//   parakeet_unified_encoder_streaming_<left>_<chunk>_<right>[_int8].mlmodelc for 70_13_13,
//       70_7_7, 70_7_1 and 70_2_2, and the offline parakeet_unified_encoder[_int8].mlmodelc:
//       "mel" [1, 128, F] fp32 (F = 769, 673, 625, 593; offline 1501), "mel_length" [1] int32 ->
//       "encoder" [1, 1024, F / 8] and "encoder_length" [1] int32 (mel_length / 8). Encoder frame
//       t is the largest value per mel band of frames 8t to 8t + 7, channel s the value in the band
//       of slot s (the end-of-utterance set's bands, EouBundles.hpp), the other channels 0. The
//       int8 bundles carry their band weights quantized (constexpr_affine_dequantize).
//   parakeet_unified_decoder.mlmodelc  "targets" [1, 1] int32, "target_length" [1] int32, "h_in",
//       "c_in" [2, 1, 640] -> "decoder" [1, 640, 1] (a one-hot of the fed token's word slot; zero
//       for the blank), "h_out" = tanh(h_in + decoder), "c_out" = c_in + decoder.
//   parakeet_unified_joint_decision_single_step.mlmodelc  "encoder_step" [1, 1024, 1],
//       "decoder_step" [1, 640, 1] -> "token_id" [1, 1, 1] int32: the slot whose channel is
//       largest, a word slot just fed less 100 (so a word is emitted once), unless none is above
//       1 (the blank's logit): blank, 1024; "token_prob" [1, 1, 1], the softmax of the winner.
//   vocab.json  ids 0..1023: the script's pieces at their ids, "▁t<id>" for the others.
//   metadata.json  the geometry.
//
// How the tones survive the encoder's per-band normalization (each band of a window scaled to
// mean 0 and deviation 1 over its valid frames, which keeps only a band's shape in time): every
// slot band carries a quiet tone all through the recording, and a word is the same tone six
// times louder for one cell (samples 320 to 960 of its 1280, a raised-cosine swell). A window's
// first frame half overlaps the zeros before its samples, so each band dips there: in a band
// without a word that dip sets the deviation and every other frame reads about 1 / sqrt(frames),
// far below 1, while the little of a word that leaks into the other bands is lost against their
// own tones; in the band of a word the swell reads 2 (a 320 ms stream's first 32 frames) to 11.
// A cell is one encoder frame of every window (all start on whole frames), at (cell × 80) ms.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mlbundle {

struct UnifiedBundles {
    std::string opset = "ios17";
    bool damagedInt8Encoders = false;  // the int8 encoders' programs cut short: no load succeeds
};

// Writes every encoder, the decoder, the joint, vocab.json and metadata.json into `folder`.
void writeUnifiedBundles(const std::filesystem::path& folder, const UnifiedBundles& layout = {});

// The "unified" recording: the quiet tones throughout, "Hello world again." in cells 2, 3
// (0.16 s), 172 (13.76 s: the offline recognizer's first seam) and 330, 331 (26.4 s: its second
// seam), `sampleCount` samples long.
std::vector<float> unifiedRecording(std::size_t sampleCount);
inline constexpr std::int64_t kUnifiedRecordingEndCell = 332;

}  // namespace mlbundle
