#pragma once
// The Chatterbox Nano set as real bundles at the engine's fixed shapes, both
// capacities, whose outputs follow the rules of writeChatterboxLanguageModel,
// writeChatterboxFlow and writeChatterboxVocoder:
//
//   T3Nano-Prefill-T512-M1536-fp16.mlmodelc (ios17): "inputs_embeds" [1, 512,
//   768], "input_len"
//     [1] int32 -> "logits" [1, 6563] (30 at token L = input_len), "kv_k" and
//     "kv_v" [12, 1179648] fp16, every value L.
//   T3Nano-Decode-M1536-fp16-stateful.mlmodelc (ios18; states "kv_k_<l>",
//   "kv_v_<l>" [1, 12, 1536,
//     64] fp16 for l < 12): "inputs_embeds" [1, 1, 768], "cur_len" [1] int32 ->
//     "logits" [1, 6563], 30 at cur_len + 1 until two speech tokens per text
//     token (L − C − 1) were drawn, then at the stop token 6562.
//   FlowMean-N500-fp16 / HiFT-T1000-fp16 (standard) and FlowMean-N1000-fp16 /
//   HiFT-T2000-fp16
//     (extended, the hub's "extended" variant), all ios17.
//   tables/tables.safetensors (F16 text_emb [50276, 768], speech_emb [6563,
//   768], zeros), tables/voice-default.safetensors (t3_cond_emb [1, C, 768],
//   prompt_feat [1, 2P, 80], prompt_token I32 [P], embedding [1, 192]) and
//   tokenizer/{vocab.json, merges.txt, added_tokens.json} (below).
#include <cstdint>
#include <filesystem>
#include <string>

namespace mlbundle {

struct ChatterboxNanoBundles {
    std::int64_t conditioning = 8;  // C
    std::int64_t promptTokens = 4;  // P
};

// The byte symbols of the letters, the blank (U+0120), ".", ",", "!", "?" and
// "'" with ids from 0, the merged "He" (300), "ll" (301), "Ġw" (302), "or"
// (303) and "ld" (304).
std::string chatterboxNanoVocabJSON();
// "#version: 0.2", then the merges "H e", "l l", "Ġ w", "o r", "l d", "l l"
// again.
std::string chatterboxNanoMerges();
// "<|endoftext|>" (50256).
std::string chatterboxNanoAddedTokensJSON();

// The tables file at the least rows (zeros, F16), the speech table
// `extraSpeechRows` more (−1 gives one too few). About 88 MB: the default one
// is made once a run.
std::string chatterboxNanoTablesFile(std::int64_t extraSpeechRows = 0);
const std::string& chatterboxNanoTables();

// The voice file: conditioning rows of 0.01, prompt tokens 1 .. P, feature rows
// 0.5, embedding 0.25.
std::string chatterboxNanoVoiceFile(const ChatterboxNanoBundles& layout = {});

// Writes the set (both capacities' bundles) under `repositoryFolder` (the hub's
// "Tessolin/chatterbox-nano-coreml").
void writeChatterboxNanoBundles(const std::filesystem::path& repositoryFolder,
                                const ChatterboxNanoBundles& layout = {});

}  // namespace mlbundle
