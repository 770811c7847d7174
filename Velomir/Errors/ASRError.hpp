#pragma once
// The recognizer's error type. Other engines that report recognition-side failures (the FSMN
// detector, the offline diarizer's clustering) raise its processingFailed case, so it lives
// below every engine.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace velomir {

class ASRError : public std::runtime_error {
public:
    enum class Case {
        processingFailed,
        unsupportedPlatform,
        streamingConversionFailed,
        fileAccessFailed,
        encoderInstantiationFailed,
        notInitialized,
        invalidAudioData,
        modelLoadFailed,
        modelCompilationFailed,
    };

    static ASRError processingFailed(std::string message);
    static ASRError unsupportedPlatform(std::string message);
    static ASRError streamingConversionFailed(std::string underlyingDescription);
    static ASRError fileAccessFailed(std::filesystem::path url, std::string underlyingDescription);
    static ASRError encoderInstantiationFailed(std::string message);
    static ASRError notInitialized();
    static ASRError invalidAudioData();
    static ASRError modelLoadFailed();
    static ASRError modelCompilationFailed();

    Case errorCase() const noexcept { return case_; }
    // The text payload (the message, or the wrapped error's description); empty when none.
    const std::string& message() const noexcept { return message_; }
    // The file of fileAccessFailed; empty otherwise.
    const std::filesystem::path& url() const noexcept { return url_; }

private:
    ASRError(Case errorCase, std::string message = {}, std::filesystem::path url = {});
    Case case_;
    std::string message_;
    std::filesystem::path url_;
};

}  // namespace velomir
