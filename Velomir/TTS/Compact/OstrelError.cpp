/*
 * Builds the Ostrel errors: each factory picks a case, writes the sentence for what() and keeps
 * the bare details for the accessors. Details the constructor does not take are set on the
 * finished object before it is returned.
 */
#include "Velomir/TTS/Compact/OstrelError.hpp"

#include <utility>

namespace velomir {

// The message defaults to empty, which is what durationOverflow and notInitialized leave it at.
OstrelError::OstrelError(Case errorCase, const std::string& description, std::string message)
    : std::runtime_error(description), case_(errorCase), message_(std::move(message)) {}

OstrelError OstrelError::downloadFailed(const std::string& message) {
    return {Case::downloadFailed, "Ostrel model download failed: " + message, message};
}

OstrelError OstrelError::modelFileNotFound(const std::string& name) {
    return {Case::modelFileNotFound, "Ostrel model file not found: " + name, name};
}

OstrelError OstrelError::corruptedModel(const std::string& name, const std::string& underlying) {
    // The constructor has no parameter for the load error's text, so it is stored afterwards;
    // message() is the model's name alone.
    OstrelError error(Case::corruptedModel, "Ostrel model " + name + " failed to load: " + underlying, name);
    error.underlying_ = underlying;
    return error;
}

OstrelError OstrelError::phonemizationFailed(const std::string& message) {
    return {Case::phonemizationFailed, "Ostrel phonemization failed: " + message, message};
}

OstrelError OstrelError::inputProcessingFailed(const std::string& message) {
    return {Case::inputProcessingFailed, "Ostrel input processing failed: " + message, message};
}

OstrelError OstrelError::durationOverflow(long long frames, long long maxFrames) {
    // For 900 frames and a largest bucket of 800 the text says "Predicted duration 900 frames
    // exceeds the largest bucket (800)", while frames() and maxFrames() give the same figures as
    // numbers.
    OstrelError error(Case::durationOverflow, "Predicted duration " + std::to_string(frames) +
                                                  " frames exceeds the largest bucket (" + std::to_string(maxFrames) +
                                                  "); shorten the input chunk.");
    error.frames_ = frames;
    error.maxFrames_ = maxFrames;
    return error;
}

OstrelError OstrelError::predictionFailed(const std::string& message) {
    return {Case::predictionFailed, "Ostrel CoreML prediction failed: " + message, message};
}

OstrelError OstrelError::notInitialized() {
    return {Case::notInitialized, "Ostrel backend is not initialized; call initialize() first."};
}

}  // namespace velomir
