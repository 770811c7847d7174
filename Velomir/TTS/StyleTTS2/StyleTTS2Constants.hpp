#pragma once
// The StyleTTS2 engine's fixed numbers: 24 kHz audio of 300 samples a frame, the reference mel
// (a 2048-point DFT, a 1200-sample window, a 300-sample hop, 80 bands laid out for 16 kHz, values
// (ln(1e-5 + energy) + 4) / 4), the diffusion schedule, the standard style weights, and the token
// axis: 57 tokens for the default BERT and diffusion-sampler bundles, buckets of 64, 128 and 256.
#include "Velomir/ModelHub/SynthesisModelNames.hpp"

#include <algorithm>
#include <array>

namespace velomir::StyleTTS2Constants {

inline constexpr int sampleRate = 24000;
inline constexpr int samplesPerFrame = 300;
inline constexpr int tailTrimSamples = 50;
inline constexpr int defaultTokenCount = 57;
inline constexpr int melSampleRate = 16000;
inline constexpr int nFFT = 2048;
inline constexpr int winLength = 1200;
inline constexpr int hopLength = 300;
inline constexpr int nMels = 80;
inline constexpr float logEps = 1e-5f;
inline constexpr float melMean = -4.0f;
inline constexpr float melStd = 4.0f;
inline constexpr int diffusionSteps = 5;
inline constexpr double sigmaMin = 0.0001;
inline constexpr double sigmaMax = 3.0;
inline constexpr double rho = 9.0;
inline constexpr float alpha = 0.3f;
inline constexpr float beta = 0.7f;
inline constexpr int styleDim = 256;
inline constexpr int styleHalfDim = 128;
inline constexpr int batchSize = 1;
inline constexpr std::array<int, 3> tokenBuckets = ModelNames::StyleTTS2::tokenBuckets;
// The largest bucket less the place of the leading pad id.
inline constexpr int maxPhonemeChunkLength = *std::max_element(tokenBuckets.begin(), tokenBuckets.end()) - 1;

}  // namespace velomir::StyleTTS2Constants
