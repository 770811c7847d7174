#pragma once
// The length a window's audio runs through the models at. Callers hand the recognizer windows
// padded to the 15 s that a set of fixed-length models takes; a set whose models declare other
// lengths (a range or an open dimension, or enumerated shapes) runs a window at the shortest of
// them that holds its audio, in whole 1280-sample encoder frames, so a short clip costs its own
// length and not a whole window.
//
// The preprocessor's "audio_signal" must take [1, n]; where the set has its own encoder, that
// encoder's "mel" must take the frames the preprocessor makes of n samples, read off the default
// shapes as a mel front of centred frames makes them: r = round(1280 · D / S) feature frames to
// an encoder frame (S the preprocessor's default samples, D the frames of its described "mel"
// output, else of the encoder's default "mel"), a hop of 1280 / r samples, and
// ⌊n / hop⌋ + D − ⌊S / hop⌋ frames of n samples. Should the preprocessor make other frames after
// all, the encoder's own check finds them and the recognizer runs the whole window. A set where
// nothing shorter fits, or that declares no shapes, keeps the whole window.
#include "Platform/CoreML/MLModelDescription.hpp"

#include <optional>

namespace velomir {

class ModelWindowLength {
public:
    // Every window at its whole length.
    ModelWindowLength() = default;
    // From the preprocessor's description and, when the set has one, the encoder's.
    ModelWindowLength(const coreml::MLModelDescription& preprocessor, const coreml::MLModelDescription* encoder);

    // Whether the models take a window of `samples` samples.
    bool takes(int samples) const;
    // The samples to run a window of `windowSamples` that holds `validSamples` of audio at: the
    // fewest the models take from validSamples up, in whole encoder frames or an enumerated
    // length, else the window.
    int runSamples(int validSamples, int windowSamples) const;

private:
    std::optional<coreml::MLMultiArrayConstraint> audio_, mel_;
    int hop_ = 0, melOffset_ = 0;
};

}  // namespace velomir
