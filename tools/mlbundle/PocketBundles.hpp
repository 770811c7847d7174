#pragma once
// A Pocket language pack as tiny real bundles: "v2.1/english/" of the pack repository with the
// file names, features and shapes the natural voice loads, whose outputs follow simple formulas.
// Six layers; caches [2, 1, 512, 16, 64] float32 (keys, then values), counters [1] float32.
// Column 1023 of a conditioning row marks a text token, column 1022 a generated step.
//
//   cond_prefill.mlmodelc: "conditioning" [1, 256, 1024], "valid_len" [1], "cache<i>",
//     "position<i>" -> "new_cache_<2i+1>_internal_tensor_assign_2" = the cache with keys and
//     values of positions p .. p + valid_len - 1 (p = position0) set to the conditioning rows,
//     and "var_<100 + 7i>" = position<i> + valid_len.
//   flowlm_step.mlmodelc: "sequence" [1, 1, 32] (NaN values read as "bos_emb" [32]), the caches
//     -> the caches with the row (sequence, zeros, 1 at column 1022, 0 at 1023) written at p,
//     "var_<100 + 7i>" = position<i> + 1, "hidden_out" [1, 1, 1024] = layer 0's keys summed over
//     all positions after the write, and "eos_out" [1, 1, 1] = -3 once the steps in the cache
//     reach its text rows (column 1022's sum ≥ column 1023's sum), else -5.
//   flow_decoder_fused.mlmodelc: "transformer_out" [1, 1024], "latent_init" [1, 32] ->
//     "latent_final" [1, 32] = the first 32 values + the noise.
//   mimi_decoder.mlmodelc: "latent" [1, 32], "attn0_offset" [1] (a phase φ), "conv0_prev"
//     [1, 32] -> "var_1920" [1, 1, 1920] = 0.25 sin(φ + n ω) (ω = 2π 440 / 24000), "var_2001"
//     = (φ + 1920 ω) mod 2π, "var_2002" = latent. constants_bin/mimi_init_state/attn0_offset.bin
//     holds the first phase.
//   pocket_state.mlmodelc (ios18, two functions sharing the states "k_cache<i>", "v_cache<i>"
//     [1, 512, 16, 64] float16): "prefill" ("conditioning", "valid_len", "position") writes the
//     rows as cond_prefill does and returns "new_position" = position + valid_len; "generate"
//     ("sequence" with NaN read as 0, "latent_init", "position") writes the step row as
//     flowlm_step does and returns "latent_final" [1, 32] = the first 32 of layer 0's key sums +
//     the noise, and "is_eos" [1] by flowlm_step's rule.
//   constants_bin: tokenizer.model (pieces below), text_embed_table.bin (row k: (k + 1) / 1000,
//     0 at column 1022, 1 at 1023), bos_emb.bin (32 × 0.5), bos_before_voice.bin (1024 × 0.25,
//     0 in the last two columns), azelma.safetensors (seqLen 4, offsets 4).
//   Root mimi_encoderv2.mlmodelc: "audio" [1, 1, 240000] -> "conditioning" [1, 125, 1024], the
//     first 1024 samples of each 1920.
// Beside them, files a pack download leaves out: flowlm_stepv2.mlmodelc, mimi_encoderv3.mlmodelc,
// constants/, model.mlpackage/, .DS_Store and verify.wav.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mlbundle {

struct PocketBundles {
    int layers = 6;
    double toneHz = 440;
    float initialPhase = 0.5f;
    std::int64_t voiceLength = 4;  // azelma's positions
};

inline constexpr std::int64_t kPocketTextColumn = 1023;
inline constexpr std::int64_t kPocketStepColumn = 1022;

// The tokenizer's pieces, in id order.
std::vector<std::string> pocketPieces();

// Writes the pack under `repositoryFolder` (the hub's "Tessolin/pocket-tts-coreml" folder).
void writePocketBundles(const std::filesystem::path& repositoryFolder, const PocketBundles& layout = {});

// The mimi decoder's samples of frame `frame` (from 0).
std::vector<float> pocketToneFrame(const PocketBundles& layout, int frame);

}  // namespace mlbundle
