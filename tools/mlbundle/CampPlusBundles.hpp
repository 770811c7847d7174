#pragma once
// The CAM++ speaker-embedding pair as tiny real bundles, with the file names, features and
// shapes the embedder loads, so that the diarizer set's two synthetic voices embed apart:
//   CamPlusPreprocessor.mlmodelc: "waveform" [1, N] (N flexible, at least one frame) ->
//     "features" [1, T, B]: per 25 ms frame at a 10 ms hop (T = (N - 400) / 160 + 1) the energy
//     at each of the B band frequencies of the waveform as given (the embedder's ×32768 signal),
//     Hann-windowed tone kernels normalised so that a steady tone of amplitude a reads a².
//   CamPlusPlus.mlmodelc: "feats" [1, T, B] (T flexible) -> "embedding" [1, E]: the band
//     energies averaged over time, projected on the first B columns of a Hadamard matrix of
//     order E = 192 (H12 ⊗ H16, ±1), which are orthogonal: voices whose energy lies in different
//     bands embed at a cosine near 0, one voice at any length near 1.
#include "tools/mlbundle/BundleBuilder.hpp"

namespace mlbundle {

struct CampPlusBundles {
    double sampleRate = 16000;
    std::int64_t bands = 80;          // B, at 50 Hz steps from 50 Hz: voice A at 250, voice B at 1000
    double bandSpacingHz = 50;
    std::string opset = "ios17";
};

// The embedding's length: the order of the Hadamard matrix the bands are projected on.
inline constexpr std::int64_t kCampPlusEmbedding = 192;

// Writes "CamPlusPreprocessor.mlmodelc" and "CamPlusPlus.mlmodelc" into `folder` (the CAM++
// repository's files: the same below a hub's repository folder and in a models cache's
// "campplus" folder). std::invalid_argument for 0 or more than 192 bands.
void writeCampPlusBundles(const std::filesystem::path& folder, const CampPlusBundles& layout = {});

}  // namespace mlbundle
