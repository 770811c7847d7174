#pragma once
// The LuxTTS engine's error type: one case per way a LuxTTS call fails, each with the readable
// description callers show or log.
#include <stdexcept>
#include <string>

namespace velomir {

class LuxTtsError : public std::runtime_error {
public:
    enum class Case {
        downloadFailed,
        modelFileNotFound,
        corruptedModel,
        tokenizerFailed,
        invalidPromptAudio,
        inputTooLong,
        degenerateDuration,
        inferenceFailed,
        notInitialized,
        invalidSetting,
    };

    static LuxTtsError downloadFailed(std::string message);
    static LuxTtsError modelFileNotFound(std::string message);
    static LuxTtsError corruptedModel(std::string name, std::string underlying);
    static LuxTtsError tokenizerFailed(std::string message);
    static LuxTtsError invalidPromptAudio(std::string message);
    static LuxTtsError inputTooLong(std::string message);
    static LuxTtsError degenerateDuration(long long featuresLength, long long tokensCount);
    static LuxTtsError inferenceFailed(std::string stage, std::string underlying);
    static LuxTtsError notInitialized();
    // A synthesis setting out of its range, the message naming the field and its value.
    static LuxTtsError invalidSetting(std::string message);

    Case errorCase() const noexcept { return case_; }
    // The message, or the model's name or the stage; empty for the cases without text.
    const std::string& message() const noexcept { return message_; }
    // The wrapped error's description of corruptedModel and inferenceFailed; empty otherwise.
    const std::string& underlying() const noexcept { return underlying_; }

private:
    LuxTtsError(Case errorCase, std::string description, std::string message, std::string underlying = {});
    Case case_;
    std::string message_;
    std::string underlying_;
};

}  // namespace velomir
