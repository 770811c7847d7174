/*
 * Runs a window of audio through feature extraction and the encoder, then checks the result before
 * handing it on. The sample count travels alongside the padded window, so the padding stays out of
 * the feature statistics.
 */
#include "Velomir/ASR/Streaming/Unified/UnifiedEncoding.hpp"

#include "Velomir/ASR/Streaming/Unified/UnifiedFeatureProviders.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedMelExtractor.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <algorithm>
#include <vector>

namespace velomir {

UnifiedEncodedWindow encodeUnifiedWindow(const coreml::MLModel& encoder, UnifiedMelExtractor& melFrontEnd,
                                         std::span<const float> samples) {
    const auto length = std::size_t(melFrontEnd.windowSamples());
    // Samples beyond the window length are dropped rather than overrunning the buffer.
    const auto real = std::min(samples.size(), length);
    std::vector<float> window(length, 0.0f);
    std::copy_n(samples.begin(), real, window.begin());
    auto features = melFrontEnd.compute(window, std::int64_t(real));
    const auto result = encoder.asyncPrediction(UnifiedEncoderFeatureProvider(
        coreml::MLFeatureValue(std::move(features.mel)), coreml::MLFeatureValue(std::move(features.melLength))));
    const auto encoded = result->featureValue("encoder");
    const auto encodedLength = result->featureValue("encoder_length");
    const auto output = encoded ? encoded->multiArrayValue() : nullptr;
    const auto validLength = encodedLength ? encodedLength->multiArrayValue() : nullptr;
    // An empty length array is refused as well, because its first element is read below.
    if (!output || !validLength || validLength->count() == 0)
        throw ASRError::processingFailed("Unified encoder failed to produce output");
    if (output->shape().size() != 3 || output->shape()[0] != 1)
        throw ASRError::processingFailed("Unified encoder output is not [1, H, T]");
    const auto frames = output->shape()[2];
    // The length comes from the model, so it is kept within the array: with T = 187, a reported
    // 190 becomes 187 and a negative one 0.
    const auto valid = std::clamp<std::int64_t>(std::int64_t(validLength->value(std::size_t(0))), 0, frames);
    return {output, valid};
}

}  // namespace velomir
