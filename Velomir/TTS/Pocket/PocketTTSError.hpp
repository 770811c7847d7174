#pragma once
// The Pocket synthesizer's error type; what() is the readable description and message() the
// text the case carries.
#include <stdexcept>
#include <string>

namespace velomir {

class PocketTTSError : public std::runtime_error {
public:
    enum class Case { downloadFailed, corruptedModel, modelNotFound, processingFailed };

    static PocketTTSError downloadFailed(const std::string& message);
    static PocketTTSError corruptedModel(const std::string& message);
    static PocketTTSError modelNotFound(const std::string& message);
    static PocketTTSError processingFailed(const std::string& message);

    Case errorCase() const noexcept { return case_; }
    const std::string& message() const noexcept { return message_; }

private:
    PocketTTSError(Case errorCase, const std::string& description, std::string message)
        : std::runtime_error(description), case_(errorCase), message_(std::move(message)) {}
    Case case_;
    std::string message_;
};

}  // namespace velomir
