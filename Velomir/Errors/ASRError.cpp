/*
 * Builds recognition errors through one factory per case, since the constructor is private. Each
 * factory passes its case and payload to the constructor, where describe() makes the what() text,
 * while the raw payload stays readable through the accessors.
 */
#include "Velomir/Errors/ASRError.hpp"

namespace velomir {
namespace {

// Only fileAccessFailed reads the url, and the last four cases have fixed texts that ignore both
// payloads. unsupportedPlatform returns its message without a prefix, so the caller's text must
// make sense alone.
std::string describe(ASRError::Case errorCase, const std::string& message,
                     const std::filesystem::path& url) {
    using Case = ASRError::Case;
    switch (errorCase) {
    case Case::processingFailed: return "ASR processing failed: " + message;
    case Case::unsupportedPlatform: return message;
    case Case::streamingConversionFailed: return "Streaming audio conversion failed: " + message;
    case Case::fileAccessFailed:
        return "Failed to access audio file at " + url.string() + ": " + message;
    case Case::encoderInstantiationFailed:
        return "Encoder program failed to instantiate: " + message;
    case Case::notInitialized: return "AsrManager not initialized. Call initialize() first.";
    case Case::invalidAudioData:
        return "Invalid audio data provided. Must be at least 300ms of 16kHz audio.";
    case Case::modelLoadFailed: return "Failed to load Parakeet CoreML models.";
    case Case::modelCompilationFailed:
        return "CoreML model compilation failed after recovery attempts.";
    }
    // Reached only by a value that matches no enumerator; it keeps the function from running off
    // its end without a return value.
    return {};
}

}  // namespace

// The base class is initialized before the members, so describe() reads message and url while they
// are still intact, and only then are they moved into the fields.
ASRError::ASRError(Case errorCase, std::string message, std::filesystem::path url)
    : std::runtime_error(describe(errorCase, message, url)), case_(errorCase),
      message_(std::move(message)), url_(std::move(url)) {}

ASRError ASRError::processingFailed(std::string message) {
    return ASRError(Case::processingFailed, std::move(message));
}
ASRError ASRError::unsupportedPlatform(std::string message) {
    return ASRError(Case::unsupportedPlatform, std::move(message));
}
ASRError ASRError::streamingConversionFailed(std::string underlyingDescription) {
    return ASRError(Case::streamingConversionFailed, std::move(underlyingDescription));
}
ASRError ASRError::fileAccessFailed(std::filesystem::path url, std::string underlyingDescription) {
    return ASRError(Case::fileAccessFailed, std::move(underlyingDescription), std::move(url));
}
ASRError ASRError::encoderInstantiationFailed(std::string message) {
    return ASRError(Case::encoderInstantiationFailed, std::move(message));
}
ASRError ASRError::notInitialized() { return ASRError(Case::notInitialized); }
ASRError ASRError::invalidAudioData() { return ASRError(Case::invalidAudioData); }
ASRError ASRError::modelLoadFailed() { return ASRError(Case::modelLoadFailed); }
ASRError ASRError::modelCompilationFailed() { return ASRError(Case::modelCompilationFailed); }

}  // namespace velomir
