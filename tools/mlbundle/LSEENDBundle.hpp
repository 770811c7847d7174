#pragma once
// The LS-EEND model as a tiny real bundle with the feature names, shapes and "config" metadata
// the LS-EEND diarizer loads, following the two synthetic voices of the diarizer set
// (DiarizerBundles.hpp). Sizes are small (8 kHz, 16 mel bands, chunks of 4 model frames of
// 10 mel frames, 2 frames of convolution delay):
//   "features" [1, 51, 16], "valid_mask" [4] and the six state tensors -> "probs" [1, 4, 4].
//   The features come normalised by a running mean, so a voice that opens a recording is its
//   band's baseline and reads as nothing by level alone; what survives is each voice's syllable
//   rate in the course of the bands (A 3 Hz, B 5 Hz). Row r is model frame r - 2 of the chunk
//   (the convolution delay); its course is the two voices' bands over the 51 mel frames around
//   it, the earlier ones from the previous chunk, which "enc_kv" -> "enc_kv_new" carries.
//   Per row and band: the Hann-tapered energy at A's rate less the energy at B's (the course's
//   mean and slope taken out first), the squared slope, and the level (the mean of its own mel
//   frames). Slot 0 is sigmoid(gain × (E − threshold)) with E the larger of
//     - rate evidence: both bands' rate contrast for A (each band carries a little of the other
//       voice, with its envelope), in rateScale units up to rateCap, minus gateGain × how far the
//       squared slope exceeds slopeLimit (a step: a turn starting or ending in the window) and
//       minus gateGain × how far the level lies more than levelMargin below the band's past;
//     - level evidence: min(a, a − b) / levelThreshold, a and b the two bands' levels (a voice
//       standing above what came before it and above the other voice);
//   slot 1 the same for B, slots 2 and 3 near 0. "enc_scale_new" = "enc_scale" + 1 (it counts
//   predictions); the other "_new" states pass their inputs on.
#include "tools/mlbundle/BundleBuilder.hpp"

namespace mlbundle {

struct LSEENDBundle {
    double carrierAHz = 250, carrierBHz = 1000;    // the diarizer set's voices
    double modulationAHz = 3, modulationBHz = 5;   // and their syllable rates
    double threshold = 1;        // evidence units where a slot turns on
    double gain = 4;             // logit per evidence unit
    double rateScale = 30;       // rate energy per unit
    double rateCap = 3;
    double slopeLimit = 4;       // squared slope beyond which the window holds a step
    double levelMargin = 1;      // how far below its past a band may lie and still speak by rate
    double levelThreshold = 0.5; // level per unit
    double gateGain = 10;
    bool withConfig = true;  // the "config" metadata entry
    std::string opset = "ios17";
};

// Writes the bundle to `bundle` (a ".mlmodelc" folder).
void writeLSEENDBundle(const std::filesystem::path& bundle, const LSEENDBundle& layout = {});

}  // namespace mlbundle
