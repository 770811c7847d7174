#pragma once
// The Pocket synthesizer's error type, with the cases and descriptions of the generic TTSError;
// what() is the readable description and message() the text the case carries.
#include "Velomir/TTS/FrontEnd/TTSError.hpp"

#include <stdexcept>
#include <string>

namespace velomir {

class PocketTTSError : public std::runtime_error {
public:
    using Case = TTSError::Case;

    static PocketTTSError downloadFailed(const std::string& message);
    static PocketTTSError corruptedModel(const std::string& message);
    static PocketTTSError modelNotFound(const std::string& message);
    static PocketTTSError processingFailed(const std::string& message);

    Case errorCase() const noexcept { return case_; }
    const std::string& message() const noexcept { return message_; }

private:
    PocketTTSError(Case errorCase, std::string message)
        : std::runtime_error(TTSError::description(errorCase, message)), case_(errorCase), message_(std::move(message)) {}
    Case case_;
    std::string message_;
};

}  // namespace velomir
