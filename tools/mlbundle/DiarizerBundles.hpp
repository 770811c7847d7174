#pragma once
// The diarizer repository's model sets as tiny real bundles, with the file names, features and
// shapes the offline and the streaming diarizers load, and recordings of two synthetic voices
// those models tell apart.
//
// A voice is a carrier tone whose amplitude swings at a syllable-like rate:
//   x(t) = 0.5 × (0.6 + 0.4 sin(2π modulation t)) × sin(2π carrier t)
// The models follow these formulas (K = detector length, Hann-windowed tone kernels normalised
// so that a steady tone of amplitude a reads a²):
//   Segmentation.mlmodelc: "audio" [n, 1, W] (n flexible, described 1) -> "segments" [n, S, 7].
//     Frame f reads samples [f·stride, f·stride + K); eA, eB = the frame's energy at the two
//     carriers; class scores = (gain·threshold, gain·eA, gain·eB, -1000 × 4), so a frame is
//     silence, local speaker 0 (voice A) or local speaker 1 (voice B).
//   FBank.mlmodelc: "audio" [1, 1, W] -> "fbank_features" [1, 1, B, T]: the energy at each of the
//     B band frequencies in 25 ms frames at a 10 ms hop (T = (W - 400) / 160 + 1).
//   Embedding.mlmodelc: "fbank_features" [1, 1, B, T], "weights" [1, S] -> "embedding" [1, 256]:
//     each feature frame takes the weight of the segmentation frame nearest its centre; per band
//     the weighted standard deviation over time (which no per-band shift changes, so the
//     diarizer's re-centring of windows that end in silence leaves it alone), divided by the
//     bands' sum, projected on 256 orthogonal sign patterns (Walsh functions 1..B, ±1/16).
//   PldaRho.mlmodelc: "embedding" [n, 256] (n flexible) -> "rho" [n, 128]: the embedding scaled
//     to unit length, folded onto 128 values ((x_i + x_{i+128}) / √2) and multiplied by
//     `rhoScale`.
//   plda-parameters.json: psi = 128 × `psi`, base64 of little-endian 32-bit floats.
// The streaming diarizer's pair:
//   pyannote_segmentation.mlmodelc: "audio" [1, 1, W] -> "segments" [1, S, 7], as Segmentation.
//   wespeaker_v2.mlmodelc: "waveform" [3, W], "mask" [3, S] -> "embedding" [3, 256]: per row, the
//     segmentation's carrier energies eA, eB of each frame, averaged with the mask's weights,
//     times `embeddingGain`, on two orthogonal sign patterns, so voices A and B embed at cosine
//     distance 1 (norm about 16 × gain × 0.11 for a whole voice).
#include "tools/mlbundle/BundleBuilder.hpp"

namespace mlbundle {

struct SyntheticVoice {
    double carrierHz;
    double modulationHz;
};

struct DiarizerBundles {
    double sampleRate = 16000;
    std::int64_t windowSamples = 160000;     // W: the diarizer's 10 s window
    std::int64_t segmentationFrames = 589;   // S
    SyntheticVoice voiceA{250, 3};
    SyntheticVoice voiceB{1000, 5};
    std::vector<double> bandFrequencies{125, 250, 375, 500, 750, 1000, 1500, 2000};  // B bands
    double threshold = 0.002;  // frame energy below which a frame is silence
    double gain = 2000;
    double rhoScale = 16;
    double psi = 2;
    double embeddingGain = 6;
    std::string opset = "ios17";  // the operation set the bundles are written in
};

// One stretch of a recording: voice 0 (A), 1 (B), or -1 for digital silence.
struct VoiceTurn {
    int voice;
    double seconds;
};

// Writes "Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc",
// "plda-parameters.json", "pyannote_segmentation.mlmodelc" and "wespeaker_v2.mlmodelc" into
// `folder` (the diarizer repository's files: the same below a hub's repository folder and in a
// models cache's "speaker-diarization" folder).
void writeDiarizerBundles(const std::filesystem::path& folder, const DiarizerBundles& layout = {});

// Hann-windowed cosine and sine of `hz` over `length` samples at `rate`, appended to the two
// lists, scaled so that a steady tone of amplitude a gives (x·cos)² + (x·sin)² = a².
void toneKernels(double hz, double rate, std::int64_t length, std::vector<float>& cosines, std::vector<float>& sines);

// The turns one after another at the layout's sample rate; each turn starts its voice afresh.
std::vector<float> twoVoiceRecording(const DiarizerBundles& layout, const std::vector<VoiceTurn>& turns);

}  // namespace mlbundle
