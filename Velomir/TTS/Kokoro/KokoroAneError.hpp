#pragma once
// The Kokoro engine's errors; what() is the readable description and message() the text the
// case carries. The English phonemizer throws inputProcessingFailed for input that yields no
// phonemes; the Japanese front end throws modelNotLoaded for damaged dictionary files.
#include <stdexcept>
#include <string>

namespace velomir {

class KokoroAneError : public std::runtime_error {
public:
    enum class Case { inputProcessingFailed, modelNotLoaded };

    // "KokoroAne input processing failed: " + message.
    static KokoroAneError inputProcessingFailed(const std::string& message);
    // "KokoroAne model '" + name + "' not loaded. Call initialize() first."
    static KokoroAneError modelNotLoaded(const std::string& name);

    Case errorCase() const noexcept { return case_; }
    const std::string& message() const noexcept { return message_; }

private:
    KokoroAneError(Case errorCase, const std::string& description, std::string message)
        : std::runtime_error(description), case_(errorCase), message_(std::move(message)) {}
    Case case_;
    std::string message_;
};

}  // namespace velomir
