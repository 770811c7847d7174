#pragma once
// The two grapheme-to-phoneme model pairs as tiny real bundles, laid out as the Kokoro engine's
// downloads hold them:
//
//   kokoro repository: G2PEncoder.mlmodelc ("input_ids" [1, L] int32 -> "encoder_hidden_states"
//     [1, L, V] fp32, each id one-hot), G2PDecoder.mlmodelc ("decoder_input_ids",
//     "encoder_hidden_states", "position_ids", "causal_mask" -> "logits" [1, T, V], row i the
//     encoder's row at position_ids[i] - 1), g2p_vocab.json (a to z as ids 4 to 29, each id's
//     phoneme the letter's sound: c "k", a "æ", t "t"; the special ids 1, 2, 3).
//   multilingual G2P repository: MultilingualG2PEncoder.mlmodelc ("input_ids", "attention_mask"
//     [1, N] int32 -> "last_hidden_state" [1, N + 1, 259] fp32, each id one-hot and the end id
//     after them), MultilingualG2PDecoder.mlmodelc ("decoder_input_ids",
//     "encoder_hidden_states", "encoder_attention_mask" -> "logits" [1, T, 259], row i the
//     encoder's row i places after the language prefix's closing blank).
//
// So the decoder favours the input's grapheme (or byte) one step on, then the end id: a word
// decodes to its letters' phonemes, or to its own bytes. Each repository's "endless" folder holds
// a decoder that favours the word's first grapheme (byte) at every step and so never ends.
// All bundles are ios17 programs; the multilingual ones hold analytics/coremldata.bin too.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace mlbundle {

// The generated vocabulary's letters and their phonemes, a to z.
const std::vector<std::pair<std::string, std::string>>& g2pLetterPhonemes();

void writeG2PBundles(const std::filesystem::path& repositoryFolder);
void writeMultilingualG2PBundles(const std::filesystem::path& repositoryFolder);

}  // namespace mlbundle
