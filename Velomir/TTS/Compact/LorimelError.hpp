#pragma once
// The Lorimel engine's error type, raised by its model store, synthesizer and manager: one case
// per way a Lorimel call fails, what() the readable description callers show or log.
#include <stdexcept>
#include <string>

namespace velomir {

class LorimelError : public std::runtime_error {
public:
    enum class Case {
        downloadFailed,
        modelFileNotFound,
        corruptedModel,
        unsupportedComputeUnits,
        inputProcessingFailed,
        durationOverflow,
        predictionFailed,
        notInitialized,
    };

    static LorimelError downloadFailed(const std::string& message);
    static LorimelError modelFileNotFound(const std::string& name);
    static LorimelError corruptedModel(const std::string& name, const std::string& underlying);
    // `name` is the compute units' name ("cpuAndGPU", "all", "unknown").
    static LorimelError unsupportedComputeUnits(const std::string& name);
    static LorimelError inputProcessingFailed(const std::string& message);
    static LorimelError durationOverflow(long long frames, long long maxFrames);
    static LorimelError predictionFailed(const std::string& message);
    static LorimelError notInitialized();

    Case errorCase() const noexcept { return case_; }
    // The message, the file or model name, or the compute units' name; empty for the others.
    const std::string& message() const noexcept { return message_; }
    // corruptedModel's underlying error text; empty otherwise.
    const std::string& underlying() const noexcept { return underlying_; }
    // durationOverflow's figures; 0 otherwise.
    long long frames() const noexcept { return frames_; }
    long long maxFrames() const noexcept { return maxFrames_; }

private:
    LorimelError(Case errorCase, const std::string& description, std::string message = {},
                 std::string underlying = {});
    Case case_;
    std::string message_;
    std::string underlying_;
    long long frames_ = 0;
    long long maxFrames_ = 0;
};

}  // namespace velomir
