/*
 * Builds sliding-window errors from a fixed text plus, where there is one, the varying detail: a
 * source's name, a wrapped exception's description or a caller's message. The factories that take
 * an exception use it twice, as text for what() and as the pointer underlying() returns, so a
 * handler can still rethrow it by its own type.
 */
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.hpp"

#include "Velomir/ModelHub/DownloadError.hpp"

namespace velomir {

SlidingWindowAsrError SlidingWindowAsrError::streamAlreadyExists(AudioSource source) {
    // No other factory here sets source(); for them it is empty.
    return {Case::streamAlreadyExists, "A stream already exists for source: " + std::string(caseName(source)), source};
}
SlidingWindowAsrError SlidingWindowAsrError::audioBufferProcessingFailed(std::exception_ptr error) {
    // The nullopt fills the source's place, since the wrapped exception is the fourth argument.
    return {Case::audioBufferProcessingFailed, "Audio buffer processing failed: " + describeError(error), std::nullopt, error};
}
SlidingWindowAsrError SlidingWindowAsrError::audioConversionFailed(std::exception_ptr error) {
    return {Case::audioConversionFailed, "Audio conversion failed: " + describeError(error), std::nullopt, error};
}
SlidingWindowAsrError SlidingWindowAsrError::modelProcessingFailed(std::exception_ptr error) {
    return {Case::modelProcessingFailed, "Model processing failed: " + describeError(error), std::nullopt, error};
}
SlidingWindowAsrError SlidingWindowAsrError::invalidConfiguration(const std::string& message) {
    return {Case::invalidConfiguration, "Invalid configuration: " + message};
}
SlidingWindowAsrError SlidingWindowAsrError::modelsNotLoaded() {
    return {Case::modelsNotLoaded, "ASR models have not been loaded"};
}
SlidingWindowAsrError SlidingWindowAsrError::bufferOverflow() {
    return {Case::bufferOverflow, "Audio buffer overflow occurred"};
}

}  // namespace velomir
