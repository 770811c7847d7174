#pragma once
// The transducer recognizer's error type. Only the case other engines raise exists so far; the
// recognizer adds its own cases here when it lands.
#include <stdexcept>
#include <string>

namespace velomir {

class ASRError : public std::runtime_error {
public:
    enum class Case { processingFailed };

    static ASRError processingFailed(std::string message) {
        return ASRError(Case::processingFailed, std::move(message));
    }

    Case errorCase() const noexcept { return case_; }
    const std::string& message() const noexcept { return message_; }

private:
    ASRError(Case errorCase, std::string message)
        : std::runtime_error("ASR processing failed: " + message), case_(errorCase),
          message_(std::move(message)) {}
    Case case_;
    std::string message_;
};

}  // namespace velomir
