#pragma once
// The end-of-utterance recognizer's model set for one chunk size, tiny but with the real
// interface, whose decoding is scripted by tones in the audio:
//   streaming_encoder.mlmodelc  "audio_signal" [1, 128, F] fp32, "audio_length" [1] int32,
//       "pre_cache" [1, 128, P], "cache_last_channel" [17, 1, 70, 512], "cache_last_time"
//       [17, 1, 512, 8], "cache_last_channel_len" [1] int32 -> "encoded_output" [1, 512, T] and
//       "new_pre_cache" (the last P mel frames), "new_cache_last_channel", "new_cache_last_time"
//       (carried unchanged), "new_cache_last_channel_len" (min(len + T, 70)).
//       It hears the window's first shift samples: their first shift / 160 mel frames, T groups
//       of them, each encoder frame the loudest value per mel band of its group; channel s of
//       encoder frame t is that value in the band of slot s (below), the other channels 0.
//   decoder.mlmodelc  "targets" [1, 1] int32, "target_length" [1] int32, "h_in", "c_in"
//       [1, 1, 640] -> "decoder" [1, 640, 1] (a one-hot of the fed token's word slot; zero for
//       blank and the end token), "h_out" = tanh(h_in + decoder), "c_out" = c_in + decoder.
//   joint_decision.mlmodelc  "encoder_step" [1, 512, 1], "decoder_step" [1, 640, 1] ->
//       "token_id" [1, 1, 1] int32: the slot whose channel is loudest, a word slot just fed
//       less 100 (so a word held over several frames is emitted once), unless none is louder than
//       -4 (the blank's logit): blank, 1026.
//   decoder_joint_decision_fused.mlmodelc  both in one call ("targets", "h_in", "c_in",
//       "encoder_step" -> "token_id", "h_out", "c_out"), the same decisions.
//   vocab.json  ids 0..1023: the script's pieces at their ids, "▁t<id>" for the others.
//
// Slots: the script's words (eouWords()) in order, then the end token (1024). Slot s is heard in
// mel band 60 + 6 s of the package's front end (128 Slaney bands, 0-8000 Hz, 512-point DFT at
// 16 kHz), whose centre frequency is melToHz((b + 1) × hzToMel(8000) / 129) (Slaney: 200/3 Hz
// per mel below 1 kHz, above it 1000 × exp((mel − 15) × ln(6.4) / 27)). A tone of amplitude
// 0.25 there, under a raised-cosine envelope, reads about +1.3 in its band and below −12 in
// every other slot's band; silence reads ln(2^-24) = −16.6.
//
// Scripts: the stream is cut into cells of 1280 samples (80 ms); a scripted cell holds its
// slot's tone from sample 320 to 960 (the envelope 0.5 − 0.5 cos(2π (n − 320) / 640)), so every
// chunk size hears it in one encoder frame (two under 160ms, the second held back) at
// (cell × 80) ms.
#include "tools/mlbundle/BundleBuilder.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mlbundle {

// The chunk geometry of one set (the recognizer's StreamingChunkSize).
struct EouBundles {
    std::int64_t windowSamples = 2560;
    std::int64_t shiftSamples = 1280;
    std::int64_t melFrames = 17;
    std::int64_t encoderFrames = 2;
    std::int64_t preCacheFrames = 16;
    std::string opset = "ios17";
    bool fused = true;  // also write decoder_joint_decision_fused.mlmodelc
};

struct EouWord {
    std::int64_t id;
    std::string piece;
};
// "▁Hel", "lo", "▁world", "▁again", ".": "Hello world again."
const std::vector<EouWord>& eouWords();
inline constexpr std::int64_t kEouTokenId = 1024;
inline constexpr std::int64_t kEouBlankId = 1026;
inline constexpr std::int64_t kEouCellSamples = 1280;

std::int64_t eouMelBand(std::size_t slot);
double eouToneHz(std::size_t slot);

// Writes the five bundles (four without `fused`) and vocab.json into `folder`.
void writeEouBundles(const std::filesystem::path& folder, const EouBundles& layout);

struct EouCell {
    std::int64_t cell;
    std::size_t slot;  // an index of eouWords(), or eouWords().size() for the end token
};
// `sampleCount` samples of silence with each scripted cell's tone.
std::vector<float> eouScriptedAudio(const std::vector<EouCell>& cells, std::size_t sampleCount);
// "Hello world again." in cells 2, 3, 5, 8 and 9, the end token in cell 16 (1.28 s, a chunk
// boundary of every size), then silence.
std::vector<EouCell> eouRecordingScript();
inline constexpr std::int64_t kEouRecordingEndCell = 17;

}  // namespace mlbundle
