#pragma once
// The LS-EEND model as a tiny real bundle with the feature names, shapes and "config" metadata
// the LS-EEND diarizer loads, following the two synthetic voices of the diarizer set
// (DiarizerBundles.hpp). Sizes are small (8 kHz, 16 mel bands, chunks of 4 model frames of
// 10 mel frames, 2 frames of convolution delay):
//   "features" [1, 51, 16], "valid_mask" [4] and the six state tensors -> "probs" [1, 4, 4]:
//   per model frame a, b = the mean over its mel frames of the (normalised) band at voice A's
//   and at voice B's carrier; slot 0 = sigmoid(gain × (min(a, a − b) − threshold)), slot 1 =
//   sigmoid(gain × (min(b, b − a) − threshold)), slots 2 and 3 near 0; the rows come out convDelay frames late, the last
//   frames' a, b carried in "cnn_window" -> "cnn_window_new".
//   "enc_scale_new" = "enc_scale" + 1 (it counts predictions); the other "_new" states pass
//   their inputs on.
#include "tools/mlbundle/BundleBuilder.hpp"

namespace mlbundle {

struct LSEENDBundle {
    double carrierAHz = 250, carrierBHz = 1000;  // the diarizer set's voices
    double threshold = 0.5;
    double gain = 4;
    bool withConfig = true;  // the "config" metadata entry
    std::string opset = "ios17";
};

// Writes the bundle to `bundle` (a ".mlmodelc" folder).
void writeLSEENDBundle(const std::filesystem::path& bundle, const LSEENDBundle& layout = {});

}  // namespace mlbundle
