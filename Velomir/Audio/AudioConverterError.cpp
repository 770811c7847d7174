/*
 * Builds each failure with its fixed kind and readable text; only the two cases that carry a
 * platform error or a status add details to the text.
 */
#include "Velomir/Audio/AudioConverterError.hpp"

#include <string>

namespace velomir {

AudioConverterError AudioConverterError::conversionFailed(std::optional<foundation::Error> error) {
    // The text is taken out before `error` is moved into the result. Without a platform error the
    // reason reads "Unknown error".
    std::string reason = error ? error->localizedDescription() : "Unknown error";
    return AudioConverterError(Case::conversionFailed, "Audio conversion failed: " + reason, std::move(error));
}

AudioConverterError AudioConverterError::sampleBufferCopyFailed(int32_t status) {
    // The status is kept twice, in the text for readers and as a number for callers: 7 gives
    // "(status: 7)" and status() == 7.
    return AudioConverterError(Case::sampleBufferCopyFailed,
                               "Failed to copy samples from CMSampleBuffer (status: " + std::to_string(status) + ")",
                               std::nullopt, status);
}

AudioConverterError AudioConverterError::failedToCreateConverter() {
    return AudioConverterError(Case::failedToCreateConverter, "Failed to create audio converter");
}

AudioConverterError AudioConverterError::failedToCreateBuffer() {
    return AudioConverterError(Case::failedToCreateBuffer, "Failed to create conversion buffer");
}

AudioConverterError AudioConverterError::sampleBufferFormatMissing() {
    return AudioConverterError(Case::sampleBufferFormatMissing,
                               "Sample buffer is missing a valid audio format description.");
}

AudioConverterError AudioConverterError::failedToCreateSourceFormat() {
    // AudioConverter also throws this kind for a sample rate the platform refuses, with no sample
    // buffer involved.
    return AudioConverterError(Case::failedToCreateSourceFormat,
                               "Failed to create a source audio format description for CMSampleBuffer.");
}

}  // namespace velomir
