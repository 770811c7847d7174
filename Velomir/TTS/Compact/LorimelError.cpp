/*
 * Builds the Lorimel errors, each factory pairing a case with a full sentence for what() and
 * keeping the raw details for the accessors. Factories go through the private constructor, and
 * durationOverflow adds its two counts afterwards.
 */
#include "Velomir/TTS/Compact/LorimelError.hpp"

#include <utility>

namespace velomir {

// The description goes to the base class and is what what() returns; the message is kept apart
// without the sentence around it.
LorimelError::LorimelError(Case errorCase, const std::string& description, std::string message, std::string underlying)
    : std::runtime_error(description),
      case_(errorCase),
      message_(std::move(message)),
      underlying_(std::move(underlying)) {}

LorimelError LorimelError::downloadFailed(const std::string& message) {
    return {Case::downloadFailed, "Lorimel model download failed: " + message, message};
}

LorimelError LorimelError::modelFileNotFound(const std::string& name) {
    return {Case::modelFileNotFound, "Lorimel model file not found: " + name, name};
}

LorimelError LorimelError::corruptedModel(const std::string& name, const std::string& underlying) {
    // message() holds the model's name here, and the reason is in underlying().
    return {Case::corruptedModel, "Lorimel model " + name + " failed to load: " + underlying, name, underlying};
}

LorimelError LorimelError::unsupportedComputeUnits(const std::string& name) {
    return {Case::unsupportedComputeUnits,
            "Lorimel does not support compute units " + name + ": the LSTMs abort on the GPU. " +
                "Use .cpuOnly or .cpuAndNeuralEngine.",
            name};
}

LorimelError LorimelError::inputProcessingFailed(const std::string& message) {
    return {Case::inputProcessingFailed, "Lorimel input processing failed: " + message, message};
}

LorimelError LorimelError::durationOverflow(long long frames, long long maxFrames) {
    // A named object is needed because the constructor takes no counts. For 700 frames and a limit
    // of 600 the text reads "Predicted duration 700 frames exceeds the model limit (600); shorten
    // the input.", and message() stays empty.
    LorimelError error(Case::durationOverflow, "Predicted duration " + std::to_string(frames) +
                                                   " frames exceeds the model limit (" + std::to_string(maxFrames) +
                                                   "); shorten the input.");
    error.frames_ = frames;
    error.maxFrames_ = maxFrames;
    return error;
}

LorimelError LorimelError::predictionFailed(const std::string& message) {
    return {Case::predictionFailed, "Lorimel CoreML prediction failed: " + message, message};
}

LorimelError LorimelError::notInitialized() {
    return {Case::notInitialized, "Lorimel backend is not initialized; call initialize() first."};
}

}  // namespace velomir
