#pragma once
// The one error of both Chatterbox engines; what() is the readable description.
#include <stdexcept>
#include <string>

namespace velomir {

class ChatterboxError : public std::runtime_error {
public:
    enum class Case {
        downloadFailed,
        modelNotFound,
        malformedAsset,
        unsupportedLanguage,
        textTooLong,
        generationTooLong,
        processingFailed,
        invalidSetting,
    };

    static ChatterboxError downloadFailed(const std::string& message);
    static ChatterboxError modelNotFound(const std::string& message);
    static ChatterboxError malformedAsset(const std::string& message);
    static ChatterboxError unsupportedLanguage(const std::string& code);
    static ChatterboxError textTooLong(int tokens, int max);
    static ChatterboxError generationTooLong(int tokens, int max);
    static ChatterboxError processingFailed(const std::string& message);
    // A synthesis setting out of its range, the message naming the field and its value.
    static ChatterboxError invalidSetting(const std::string& message);

    Case errorCase() const noexcept { return case_; }
    // The message or language code; empty for the two budget cases.
    const std::string& text() const noexcept { return text_; }
    // The budget cases' figures; 0 for the others.
    int tokens() const noexcept { return tokens_; }
    int max() const noexcept { return max_; }

    bool operator==(const ChatterboxError& other) const {
        return case_ == other.case_ && text_ == other.text_ && tokens_ == other.tokens_ && max_ == other.max_;
    }

private:
    ChatterboxError(Case errorCase, const std::string& description, std::string text, int tokens = 0, int max = 0);
    Case case_;
    std::string text_;
    int tokens_;
    int max_;
};

}  // namespace velomir
