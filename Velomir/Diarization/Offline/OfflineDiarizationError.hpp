/*
 * Gives the offline diarizer a single exception type whose case tells the kind of failure and
 * whose text is composed once, at construction. The constructor is private, so errors are made
 * through the named factories, each of which pairs a case with its payload. describe turns that
 * pair into the string held by runtime_error, so handlers can branch on errorCase and leave what()
 * for display.
 */
#pragma once
// The offline diarizer's failures; what() is the readable description.
#include <stdexcept>
#include <string>

namespace velomir {

class OfflineDiarizationError : public std::runtime_error {
public:
    // A new case needs its own branch in describe, or its what() text will be empty.
    enum class Case {
        modelNotLoaded,
        invalidConfiguration,
        invalidBatchSize,
        processingFailed,
        exportFailed,
        noSpeechDetected,
    };

    // The braced return reaches the private constructor, which a static member may call.
    static OfflineDiarizationError modelNotLoaded(std::string name) {
        return {Case::modelNotLoaded, std::move(name)};
    }
    static OfflineDiarizationError invalidConfiguration(std::string message) {
        return {Case::invalidConfiguration, std::move(message)};
    }
    static OfflineDiarizationError invalidBatchSize(std::string message) {
        return {Case::invalidBatchSize, std::move(message)};
    }
    static OfflineDiarizationError processingFailed(std::string message) {
        return {Case::processingFailed, std::move(message)};
    }
    static OfflineDiarizationError exportFailed(std::string message) {
        return {Case::exportFailed, std::move(message)};
    }
    static OfflineDiarizationError noSpeechDetected() { return {Case::noSpeechDetected, {}}; }

    Case errorCase() const noexcept { return case_; }
    // The payload; empty for noSpeechDetected.
    const std::string& message() const noexcept { return message_; }

    static std::string describe(Case errorCase, const std::string& message);

private:
    // The base is initialised before the members, so describe reads the message before it is moved
    // into message_. describe is static and needs no finished object.
    OfflineDiarizationError(Case errorCase, std::string message)
        : std::runtime_error(describe(errorCase, message)), case_(errorCase),
          message_(std::move(message)) {}
    Case case_;
    std::string message_;
};

inline std::string OfflineDiarizationError::describe(Case errorCase, const std::string& message) {
    switch (errorCase) {
    case Case::modelNotLoaded: return "Model not loaded: " + message;
    case Case::invalidConfiguration: return "Invalid configuration: " + message;
    case Case::invalidBatchSize: return "Invalid batch size: " + message;
    case Case::processingFailed: return "Processing failed: " + message;
    case Case::exportFailed: return "Failed to export data: " + message;
    case Case::noSpeechDetected: return "No speech detected in audio";
    }
    // Reached only for a value outside the listed cases. Leaving out a default branch lets
    // compilers warn when an enumerator is not handled.
    return {};
}

}  // namespace velomir
