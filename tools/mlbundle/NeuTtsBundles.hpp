#pragma once
// The NeuTTS-2E set as real bundles at the engine's fixed shapes, whose outputs follow simple
// rules, with a small byte-level tokenizer and the four speaker references:
//
//   LM-Prefill-T768-M2048-fp16.mlmodelc (ios17): "input_ids" [1, 768], "input_len" [1] int32 ->
//     "logits_last" [1, 1280] (30 at the first speech token, else 0), "kv_k" and "kv_v"
//     [28, 1048576] fp16, every value L = input_len: the cheap way to hand the decode its
//     prompt length.
//   LM-Decode-M2048-fp16-stateful.mlmodelc (ios18; states "kv_k_<l>", "kv_v_<l>" [1, 4, 2048,
//     128] fp16 for l < 28): "input_ids" [1, 1], "cur_len" [1] int32 -> "logits" [1, 1280] with
//     30 at speech token s = cur_len + 1 − L (L read from kv_k_0) while s < 60, then at the end
//     marker: 60 codes, 0 to 59, then the end.
//   NeuCodec-Decoder-fp16.mlmodelc (ios17): "codes" [1, n] int32, n in 1 ... 2000 -> "audio"
//     [1, n, 480], every sample of code c 0.001 × c + 0.1.
//   tokenizer.json (neuTtsTokenizerJSON below) and samples/<speaker>.json for the four voices.
#include <filesystem>
#include <string>

namespace mlbundle {

inline constexpr int neuTtsFirstSpeechId = 256;  // "<|speech_0|>"; the scores cover 1024 codes
inline constexpr int neuTtsEndId = 203;          // "<|SPEECH_GENERATION_END|>"

// The byte symbols of a-z, A-Z, blank and ". , ' ! ?" (ids from 0), the merges "o o", "\u0120 m"
// and "\u0120m o"; added: the four markers (200-203), the six emotion tokens (210-215) and
// "<|speech_0|>".
std::string neuTtsTokenizerJSON();

// A speaker reference: four codes and a one-sentence transcript.
std::string neuTtsSpeakerJSON(const std::string& speaker);

// Writes the set under `repositoryFolder` (the hub's "Tessolin/neutts-2e-coreml").
void writeNeuTtsBundles(const std::filesystem::path& repositoryFolder);

}  // namespace mlbundle
