#pragma once
// The multilingual Chatterbox set as real bundles at the engine's fixed shapes, whose outputs
// follow simple rules, with F16 tables of the least sizes (zeros), a voice and a small tokenizer:
//
//   T3-Prefill-T256-M1024-fp16.mlmodelc (ios17): "inputs_embeds" [2, 256, 1024], "input_len" [1]
//     int32 -> "logits" [2, 8194] (30 at token L = input_len, else 0), "align_attn" [3, 2, 1024]
//     (1 at key C, the voice's conditioning length), "kv_k" and "kv_v" [30, 2097152] fp16, every
//     value L: the cheap way to hand the decode its window length.
//   T3-Decode-M1024-fp16-stateful.mlmodelc (ios18; states "kv_k_<l>", "kv_v_<l>" [2, 16, 1024,
//     64] fp16 for l < 30): "inputs_embeds" [2, 1, 1024], "cur_len" [1] int32 -> "logits" with 30
//     at cur_len + 1, or at the stop token 6562 once cur_len − L + 1 reaches two per text token
//     (T = L − C − 2; L read from kv_k_0), and "align_attn" [3, 1024] with 1 at key
//     C + min((cur_len − L + 1) / 2, T − 1): the attention walks the text one column per two
//     tokens.
//   Flow-N500-fp16.mlmodelc (ios17): the six flow inputs -> "mel" [1, 80, 1000] = "z".
//   HiFT-T1000-fp16.mlmodelc (ios17): "mel", "phase_vec" [1, 9, 1], "noise" [1, 9, 480000] ->
//     "audio" [1, 480000], every sample 0.5 + 0.1 × phase_vec[1] (480 a frame).
//   tables/tables.safetensors (F16 text_emb [2454, 1024], speech_emb [8194, 1024], text_pos_emb
//     [256, 1024], speech_pos_emb [1024, 1024]), tables/voice-default.safetensors (t3_cond_emb
//     [1, C, 1024], prompt_feat [1, 2P, 80], prompt_token I32 [P], embedding [1, 192]) and
//     tokenizer/grapheme_mtl_merged_expanded_v1.json (chatterboxTokenizerJSON below).
#include "tools/mlbundle/BundleBuilder.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace mlbundle {

// The prefill and stateful decode pair of a Chatterbox engine at its shapes: the prefill offers
// token L = input_len and fills its caches with L, the decode offers cur_len + 1 until
// cur_len − L + 1 reaches two per text token (L − promptPositions), then the stop token 6562.
// With `attention` both also give the multilingual "align_attn" rows.
struct ChatterboxLanguageModelShape {
    std::int64_t batch, window, hidden, vocabulary, keys, layers;
    Shape stateShape;  // one layer's cache state
    std::int64_t promptPositions;
    bool attention;
    std::int64_t conditioning;
};
void writeChatterboxLanguageModel(const std::filesystem::path& prefillBundle,
                                  const std::filesystem::path& decodeBundle, const ChatterboxLanguageModelShape& shape);
// The flow of `tokens` tokens and `frames` mel frames: "mel" [1, 80, frames] = "z".
void writeChatterboxFlow(const std::filesystem::path& bundle, std::int64_t tokens, std::int64_t frames);
// The vocoder of `frames` mel frames: "audio" [1, 480 frames], every sample 0.5 + 0.1 × phase_vec[1].
void writeChatterboxVocoder(const std::filesystem::path& bundle, std::int64_t frames);

struct ChatterboxBundles {
    std::int64_t conditioning = 34;  // C
    std::int64_t promptTokens = 4;   // P
};

// Letters a-z with ids 10.., "." and "," and U+0300/U+0301 (the marks NFKD leaves), the merges
// "t o" and "o u", and the added tokens "[SPACE]" (2), "[UNK]" (1) and the 18 language tags "[xx]"
// (from 100).
std::string chatterboxTokenizerJSON();

// The voice file of `layout`: conditioning rows of 0.01, prompt tokens 1 .. P, feature rows 0.5,
// embedding 0.25.
std::string chatterboxVoiceFile(const ChatterboxBundles& layout = {});
// The same with conditioning rows `width` wide.
std::string chatterboxVoiceFile(std::int64_t conditioning, std::int64_t width, std::int64_t promptTokens);

// The tables file: every table at its least rows (zeros, F16), the speech table
// `extraSpeechRows` more (−1 gives one too few).
std::string chatterboxTablesFile(std::int64_t extraSpeechRows = 0);

// Writes the set under `repositoryFolder` (the hub's "Tessolin/chatterbox-multilingual-coreml").
void writeChatterboxBundles(const std::filesystem::path& repositoryFolder, const ChatterboxBundles& layout = {});

}  // namespace mlbundle
