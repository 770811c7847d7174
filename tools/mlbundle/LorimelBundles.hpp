#pragma once
// One Lorimel variant folder of "Tessolin/lorimel-8m-coreml" as tiny real bundles (ios17):
// LorimelText.mlmodelc, LorimelAcoustic.mlmodelc and vocab.json (Kokoro's phonemes, ids from 1).
// The models keep the real feature names, element types and flexible shapes; their outputs
// follow formulas:
//   LorimelText: "input_ids" int32 [1, T] (T 1...512) -> "duration" fp32 [1, T], 2 for every
//     token; "d" fp32 [1, 224, T], every channel 0.005 × id; "asr_tok" fp32 [1, 512, T], every
//     channel 0.001 × id.
//   LorimelAcoustic: "en" fp32 [1, 224, F], "asr" fp32 [1, 512, F], "noise" fp32 [1, 1, 600 F]
//     -> "audio" fp32 [1, 600 F]: sample n of frame f is mean(en[:, f]) + mean(asr[:, f]) +
//     0.1 × noise[600 f + n].
// So a chunk of T ids speaks 1200 × T samples at speed 1, each frame at its token's level.
#include <filesystem>

namespace mlbundle {

inline constexpr int kLorimelSamplesPerFrame = 600;
inline constexpr float kLorimelTokenFrames = 2;
inline constexpr double kLorimelEnPerId = 0.005, kLorimelAsrPerId = 0.001, kLorimelNoiseScale = 0.1;

// The three files into `folder` (a variant's folder, "int8" or "fp32").
void writeLorimelBundles(const std::filesystem::path& folder);

}  // namespace mlbundle
