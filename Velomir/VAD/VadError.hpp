#pragma once
// The voice-activity detector's error type; what() is the readable description.
#include <stdexcept>
#include <string>

namespace velomir {

class VadError : public std::runtime_error {
public:
    enum class Case { modelProcessingFailed, notInitialized, modelLoadingFailed };

    static VadError modelProcessingFailed(const std::string& message) {
        return VadError(Case::modelProcessingFailed, "Model processing failed: " + message, message);
    }
    static VadError notInitialized() {
        return VadError(Case::notInitialized, "VAD system not initialized");
    }
    static VadError modelLoadingFailed() {
        return VadError(Case::modelLoadingFailed, "Failed to load VAD model");
    }

    Case errorCase() const noexcept { return case_; }
    // The text carried by modelProcessingFailed; empty for the other cases.
    const std::string& message() const noexcept { return message_; }

private:
    VadError(Case errorCase, const std::string& description, std::string message = {})
        : std::runtime_error(description), case_(errorCase), message_(std::move(message)) {}
    Case case_;
    std::string message_;
};

}  // namespace velomir
