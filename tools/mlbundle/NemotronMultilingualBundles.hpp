#pragma once
// The multilingual Nemotron streaming model folder, tiny but with the real interface, whose
// decoding is scripted by tones in the audio (the tone script of EouBundles.hpp: slot s is heard
// in mel band 60 + 6 s, a tone there reads about +1.3 in its band and below −12 elsewhere):
//   metadata.json  1120 ms chunks of 112 mel frames (+ 9 carried), 128 mel bins, vocabulary 12 and
//       blank 12, encoder width 16, decoder state [2, 1, 640], caches [1, 2, 8, 16] and
//       [1, 2, 16, 4], prompts {"auto": 101, "en": 1, "zh": 2, "fr": 3} (default 101), language
//       tags 8, 9, 10.
//   tokenizer.json  the pieces of nemotronMultilingualPieces(), ids 0 to 11.
//   encoder  "mel" [1, 128, 121], "mel_length" [1], "cache_channel", "cache_time", "cache_len" [1]
//       int32, "prompt_id" [1] int32 -> "encoded" [1, 16, 14], "encoder_proj" [1, 14, 640],
//       "cache_channel_out", "cache_time_out" (unchanged), "cache_len_out" (min(len + 14, 8)).
//       Encoder frame t is the loudest value per band of mel frames 9 + 8 t to 16 + 8 t (the
//       chunk's 80 ms cell t); channel s (of both outputs) is that value in slot s's band, the
//       other channels 0. The stateful form keeps both caches in states of those names and takes
//       no cache arrays (ios18).
//   decoder  "token" [1, 1] int32, "token_length" [1], "h_in", "c_in" [2, 1, 640] -> "decoder_out"
//       [1, 640, 1] (a one-hot of the fed token; zero for the blank), "h_out" = tanh(h_in + it),
//       "c_out" = c_in + it (the scripted transducer of ScriptedTransducer.hpp).
//   joint  "encoder" [1, 16, 1], "decoder" [1, 640, 1] -> "logits" [1, 1, 1, 13]: slot s scores
//       its loudness less 100 when it was just fed (so a tone held over frames, or a frame decoded
//       again after its token, gives the blank), the blank `blankLogit` (−4; −1000 answers a symbol on
//       every frame; +3 only a tone whose token a term's bonus lifts, 1.3 + 4.5 > 3 > 1.3).
//   decoder_joint, decoder_joint_argmax  both in one call ("token", "token_length", "h_in",
//       "c_in", "encoder" -> "logits" or "token_id" [1, 1, 1] int32, "h_out", "c_out").
//   decoder_joint_noencproj  the same with "encoder_proj" [1, 1, 640] for "encoder".
//   joint_noencproj_batched  "encoder_proj" [1, 4, 640] (K = 4 unless told), "decoder" [1, 640, 1] -> "logits"
//       [1, 4, 1, 13].
// So a tone in a token's band for one 80 ms cell emits that token once; silence decodes blank.
// A joint whose "logits" are dropped returns its decoder input as "scores" instead, so it still
// answers something.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace mlbundle {

struct NemotronMultilingualBundles {
    std::string opset = "ios17";  // the stateful encoder is always ios18
    bool statefulEncoder = false;
    bool packages = false;    // every model as "<name>.mlpackage" instead of "<name>.mlmodelc"
    double blankLogit = -4;   // the joints' blank score (see above)
    std::set<std::string> droppedModels = {};                     // stems not written
    std::map<std::string, std::set<std::string>> droppedOutputs = {};  // stem -> outputs not written
    std::int64_t encoderProjWidth = 640;  // the encoder's "encoder_proj" channels (the fused B3 takes 640)
    std::int64_t batchedWindow = 4;       // the frames of the batched joint's window (its K)
};

// The model stems of a full folder, in the order a recognizer probes them.
const std::vector<std::string>& nemotronMultilingualModelStems();
// "▁Hello", "▁world", "▁again", ".", "▁t", "▁to", "rv", "ik", "<en>", "<zh>", "<fr>", "▁你好".
const std::vector<std::string>& nemotronMultilingualPieces();
inline constexpr std::int64_t kNemotronMultilingualBlank = 12;
inline constexpr double kNemotronMultilingualNeverBlank = -1000;  // a blank score no frame chooses

// Writes metadata.json, tokenizer.json and the models into `folder`.
void writeNemotronMultilingualBundles(const std::filesystem::path& folder, const NemotronMultilingualBundles& layout = {});

// Folders of one fault each below `folder`, by name: b3-without-projection, projection-641,
// no-encoded, b1-without-c-out, b2-without-c-out, b3-without-c-out, decoder-without-c-out,
// joint-without-logits, never-blank, no-cache-time-out, batched-without-projection,
// speculative-decoder-without-c-out, batched-without-logits, never-blank-speculative, blank-above-tones
// (a full folder whose blank scores +3), drain-b1-, drain-b2-,
// drain-b3-without-c-out and drain-joint-without-logits (see the set's description in
// GeneratedSets.cpp).
void writeNemotronMultilingualFaultFolders(const std::filesystem::path& folder);

}  // namespace mlbundle
