#pragma once
// The Cohere offline recognizer's model set, tiny but with the real interface, whose decoding is
// scripted by tones in the audio:
//   cohere_encoder.mlmodelc  "input_features" [1, 128, 3500] fp32, "feature_length" [1] int32 ->
//       "hidden_states" [1, 438, 32]: channel s of encoder frame e the mean of slot s's mel band
//       (20 + 4 s) over feature frames 8 e .. 8 e + 7 (zeros past 3500), channels 27 .. 31 zero.
//   cohere_decoder_cache_external_v2.mlmodelc and cohere_decoder_cache_external.mlmodelc
//       "input_ids", "position_ids" [1, 1] int32, "encoder_hidden_states" [1, 438, 32],
//       "cross_attention_mask" [1, 1, 1, 438], "attention_mask" ([1, 1, 1, 108] for v2, from
//       [1, 1, 1, 1] to [1, 1, 1, 108] for v1), "k_cache_0" … "v_cache_7" [1, 8, 108, 128], all
//       of the cache type (fp16, or fp32) -> "logits" [1, 1, 64] fp32 and the caches "_out".
//       The decoder counts its steps in every element of k_cache_0 (k_cache_0_out = k_cache_0 + 1,
//       the other caches pass through), so caches not fed back go wrong. A frame is toned when a
//       channel reads more than 3 and the cross mask keeps it; step n scores the slot channels of
//       toned frame number n - 8 (from 1) onto their tokens, and 3 on the end token: after the
//       ten-token prompt it says the toned frames' tokens in order, then the end token.
//   vocab.json  ids 0 .. 63: control pieces ("<|endoftext|>" at 3, "<|en|>" at 62), slot s's
//       piece at 20 + s: "▁Hel", "lo", "<0xC3>", "<0xA9>", "▁again", then "▁w25" ….
// A word is said as its band's tone (amplitude 0.25) in one 80 ms cell of 1280 samples, over
// low uniform noise (±0.01) that hides the tone's spill into the other slots' bands once each
// mel channel is normalized; 35 s windows start on cell boundaries (every 375 cells).
#include "tools/mlbundle/BundleBuilder.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mlbundle {

inline constexpr std::int64_t kCohereSlots = 27;
inline constexpr std::int64_t kCohereFirstSlotToken = 20;

struct CohereBundles {
    std::string opset = "ios17";
    DataType cacheType = DataType::float16;
    bool withoutKCache0 = false;      // the decoders take no "k_cache_0" (their caches inside)
    std::string omittedOutput = {};   // a decoder output left out ("logits", "v_cache_3_out")
};

// The vocabulary's pieces in id order.
const std::vector<std::string>& coherePieces();

struct CohereWord {
    std::int64_t cell;  // 80 ms cells from the clip's start
    std::int64_t slot;  // 0 .. kCohereSlots - 1
};
// `sampleCount` samples of the noise with each word's tone (words past the end left out).
std::vector<float> cohereScriptedAudio(const std::vector<CohereWord>& words, std::size_t sampleCount);
// 22 words over 70 s, five in each overlap of the 35 s windows: "Helloé again w25 … w41".
std::vector<CohereWord> cohereRecordingScript();

// Writes the encoder, both decoders and vocab.json into `folder`.
void writeCohereBundles(const std::filesystem::path& folder, const CohereBundles& layout = {});

}  // namespace mlbundle
