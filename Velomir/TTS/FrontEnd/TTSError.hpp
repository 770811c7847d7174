#pragma once
// The synthesis side's generic error; what() is the readable description and message() the
// text the case carries (a message or a model name).
#include <stdexcept>
#include <string>

namespace velomir {

class TTSError : public std::runtime_error {
public:
    enum class Case { downloadFailed, corruptedModel, modelNotFound, processingFailed };

    static TTSError downloadFailed(const std::string& message);
    static TTSError corruptedModel(const std::string& modelName);
    static TTSError modelNotFound(const std::string& modelName);
    static TTSError processingFailed(const std::string& message);

    // "Download failed: ", "Model <name> is corrupted", "Model <name> not found" and
    // "Processing failed: " around the text; the Pocket engine's errors read the same.
    static std::string description(Case errorCase, const std::string& text);

    Case errorCase() const noexcept { return case_; }
    const std::string& message() const noexcept { return message_; }

private:
    TTSError(Case errorCase, std::string text)
        : std::runtime_error(description(errorCase, text)), case_(errorCase), message_(std::move(text)) {}
    Case case_;
    std::string message_;
};

}  // namespace velomir
