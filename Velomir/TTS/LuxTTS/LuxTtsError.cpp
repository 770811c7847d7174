/*
 * Builds the errors through one named factory per case, all passing through the private
 * constructor. Each factory composes the full description for `what()` and also stores the bare
 * pieces, so callers can show the sentence or inspect the parts without parsing it.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"

#include <utility>

namespace velomir {

// The description lives only in the `std::runtime_error` base; the members keep the raw pieces.
LuxTtsError::LuxTtsError(Case errorCase, std::string description, std::string message, std::string underlying)
    : std::runtime_error(std::move(description)),
      case_(errorCase),
      message_(std::move(message)),
      underlying_(std::move(underlying)) {}

LuxTtsError LuxTtsError::downloadFailed(std::string message) {
    // `message` is used twice, joined into the description and then stored, so it must not be
    // moved in the first use.
    return {Case::downloadFailed, "LuxTTS model download failed: " + message, message};
}

LuxTtsError LuxTtsError::modelFileNotFound(std::string message) {
    return {Case::modelFileNotFound, "LuxTTS model file not found: " + message, message};
}

LuxTtsError LuxTtsError::corruptedModel(std::string name, std::string underlying) {
    // Here `message()` returns the model's name, and the cause goes to `underlying()`.
    return {Case::corruptedModel, "LuxTTS model " + name + " failed to load: " + underlying, name, underlying};
}

LuxTtsError LuxTtsError::tokenizerFailed(std::string message) {
    return {Case::tokenizerFailed, "LuxTTS tokenizer failure: " + message, message};
}

LuxTtsError LuxTtsError::invalidPromptAudio(std::string message) {
    return {Case::invalidPromptAudio, "LuxTTS prompt audio invalid: " + message, message};
}

LuxTtsError LuxTtsError::inputTooLong(std::string message) {
    return {Case::inputTooLong, "LuxTTS input exceeds the fixed CoreML shape bucket: " + message, message};
}

LuxTtsError LuxTtsError::degenerateDuration(long long featuresLength, long long tokensCount) {
    // Both counts appear only in the description; `message()` stays empty.
    return {Case::degenerateDuration,
            "LuxTTS duration estimate is degenerate: features length " + std::to_string(featuresLength) + " < " +
                "token count " + std::to_string(tokensCount) + " yields < 1 frame per token, which would collapse " +
                "every frame onto the pad slot (prompt too short or too many tokens)",
            {}};
}

LuxTtsError LuxTtsError::inferenceFailed(std::string stage, std::string underlying) {
    // The stage takes the place of the message, as the name does for a corrupted model.
    return {Case::inferenceFailed, "LuxTTS inference failed at " + stage + ": " + underlying, stage, underlying};
}

LuxTtsError LuxTtsError::invalidSetting(std::string message) {
    return {Case::invalidSetting, "LuxTTS setting invalid: " + message, message};
}

LuxTtsError LuxTtsError::notInitialized() {
    return {Case::notInitialized, "LuxTTS is not initialized. Call initialize() first.", {}};
}

}  // namespace velomir
