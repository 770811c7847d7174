#pragma once
// One Unified encoder call on one window of samples: the window zero-padded to the encoder's
// fixed length, its features, the prediction, and how many of the output's frames are valid
// (the smaller of "encoder_length" and the output's time dimension).
#include <cstdint>
#include <memory>
#include <span>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class UnifiedMelExtractor;

struct UnifiedEncodedWindow {
    std::shared_ptr<coreml::MLMultiArray> encoder;  // float32 [1, H, T]
    std::int64_t validFrames = 0;
};

// `samples` are the window's real samples (at most the extractor's window length). Throws the
// prediction's error and ASRError::processingFailed when an output is missing or not [1, H, T].
UnifiedEncodedWindow encodeUnifiedWindow(const coreml::MLModel& encoder, UnifiedMelExtractor& melFrontEnd,
                                         std::span<const float> samples);

}  // namespace velomir
