#pragma once
// The Supertonic-3 repository as tiny real bundles, with the file names, features and shapes
// the synthesizer loads, whose outputs follow simple formulas:
//   DurationPredictor  "text_ids" i32 [1, 128], "text_mask" [1, 1, 128], "style_dp" [1, 8, 16]
//       -> "duration" [1] = 0.1 s for each live token (the mask's sum).
//   TextEncoder  "text_ids", "text_mask", "style_ttl" [1, 50, 256] -> "text_emb" [1, 1, 128] =
//       the mask × the style's mean value (the voice's level).
//   VectorEstimator (fp16, flexible L), VectorEstimatorVariants/VectorEstimator_int8 (int8
//       weights, flexible L), VectorEstimator_L128|L256|L512_int4 (4-bit palettized weights,
//       fixed L): "noisy_latent" [1, 144, L], "text_emb", "style_ttl", "latent_mask" [1, 1, L],
//       "text_mask", "current_step" [1], "total_step" [1] -> "denoised_latent" [1, 144, L] =
//       (latent / 2 + level / 2) × latent_mask: each step halves the latent's distance to the
//       voice's level.
//   Vocoder  "latent" [1, 144, T] (flexible) -> "wav" [1, 3072 T]: each latent frame's mean over
//       the channels times cos(2π 220 n / 44100), n = 0 .. 3071, so a tone whose level the
//       voice sets.
//   tts.json (the layout's sample rate, 512, 6, 24, and a key the engine does not read),
//   unicode_indexer.json (ids 1, 2, ... of the scalars below, −1 elsewhere) and
//   voice_styles/F1 ... M5.json (every value of voice k, F1 first, is 0.05 (k + 1)).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace mlbundle {

struct SupertonicBundles {
    std::string opset = "ios17";
    int sampleRate = 44100;  // tts.json's "ae.sample_rate"
    // "duration", "text_emb", "denoised_latent" or "wav" written as "<name>_x" instead.
    std::optional<std::string> renamedOutput = {};
};

inline constexpr std::int64_t kSupertonicFrameSamples = 3072;
inline constexpr double kSupertonicToneHz = 220;
// unicode_indexer.json's length; the scalars given ids are ASCII's printable ones, Latin-1's
// letters, the combining marks U+0300 ... U+036F, the Hangul jamo U+1100 ... U+11FF and the
// CJK marks and kana U+3000 ... U+30FF.
inline constexpr std::int64_t kSupertonicIndexerLength = 0x3100;

// The level of voice k (0 for F1 ... 9 for M5).
float supertonicVoiceLevel(int voice);

// Writes the repository under `repositoryFolder` (the hub's "Tessolin/supertonic-3-coreml").
void writeSupertonicBundles(const std::filesystem::path& repositoryFolder, const SupertonicBundles& layout = {});

}  // namespace mlbundle
