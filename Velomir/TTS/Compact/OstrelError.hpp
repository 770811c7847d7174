#pragma once
// The Ostrel engine's error type: one case per way an Ostrel call fails, each with the readable
// description callers show or log (numbers in plain decimal).
#include <stdexcept>
#include <string>

namespace velomir {

class OstrelError : public std::runtime_error {
public:
    enum class Case {
        downloadFailed,
        modelFileNotFound,
        corruptedModel,
        phonemizationFailed,
        inputProcessingFailed,
        durationOverflow,
        predictionFailed,
        notInitialized,
    };

    static OstrelError downloadFailed(const std::string& message);
    static OstrelError modelFileNotFound(const std::string& name);
    static OstrelError corruptedModel(const std::string& name, const std::string& underlying);
    static OstrelError phonemizationFailed(const std::string& message);
    static OstrelError inputProcessingFailed(const std::string& message);
    static OstrelError durationOverflow(long long frames, long long maxFrames);
    static OstrelError predictionFailed(const std::string& message);
    static OstrelError notInitialized();

    Case errorCase() const noexcept { return case_; }
    // The case's text (message or file name); empty for durationOverflow and notInitialized.
    const std::string& message() const noexcept { return message_; }
    // The load error's text of corruptedModel; empty otherwise.
    const std::string& underlying() const noexcept { return underlying_; }
    // The counts of durationOverflow; 0 otherwise.
    long long frames() const noexcept { return frames_; }
    long long maxFrames() const noexcept { return maxFrames_; }

private:
    OstrelError(Case errorCase, const std::string& description, std::string message = {});
    Case case_;
    std::string message_;
    std::string underlying_;
    long long frames_ = 0;
    long long maxFrames_ = 0;
};

}  // namespace velomir
