#pragma once
// The Ostrel repository's variant folders (micro/ with C = 192 latent channels, nano/ with 128) as tiny
// real bundles with the engine's file and feature names, fixed shapes and simple arithmetic:
//
//   encoder.mlmodelc  "tokens" int32 [1, 512], "x_mask" [1, 1, 512]
//       -> "m_p" fp32 [1, C, 512] = token id × 0.00002 (k + 1) for channel k, masked;
//          "logs_p" fp16 [1, C, 512] = ln 0.05 everywhere;
//          "logw" fp32 [1, 1, 512] = ln 2 everywhere, so every token lasts two frames.
//   synthesizer_f<B>.mlmodelc for B in 256 ... 2048  "z_p" [1, C, B], "y_mask" [1, 1, B]
//       -> "audio" fp32 [1, 256 B]: frame f's 256 samples are its C latent values
//          z_p[0 ... C - 1, f] (times y_mask), then zeros.
//
// So a chunk of n ids gives 2n frames and 512 n samples, and the audio shows the sampled
// latents themselves.
#include <filesystem>
#include <string>

namespace mlbundle {

struct OstrelBundles {
    std::string opset = "ios17";
};

// One variant's nine bundles into `variantFolder`, for C latent channels.
void writeOstrelBundles(const std::filesystem::path& variantFolder, int channels, const OstrelBundles& layout = {});
void writeOstrelEncoder(const std::filesystem::path& bundle, int channels, const OstrelBundles& layout = {});
void writeOstrelSynthesizer(const std::filesystem::path& bundle, int channels, int frames,
                            const OstrelBundles& layout = {});

}  // namespace mlbundle
