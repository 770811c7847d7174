#pragma once
// Which input a live stream comes from, and the failure of the sample-source factory.
#include <stdexcept>
#include <string>
#include <string_view>

namespace velomir {

enum class AudioSource { microphone, system };

// The case name, as messages show a source: "microphone", "system".
constexpr std::string_view caseName(AudioSource source) {
    return source == AudioSource::system ? "system" : "microphone";
}

class AudioSourceError : public std::runtime_error {
public:
    enum class Case { processingFailed };

    static AudioSourceError processingFailed(std::string message) {
        return AudioSourceError(std::move(message));
    }
    Case kind() const noexcept { return Case::processingFailed; }
    const std::string& message() const noexcept { return message_; }

private:
    explicit AudioSourceError(std::string message)
        : std::runtime_error("Processing failed: " + message), message_(std::move(message)) {}
    std::string message_;
};

}  // namespace velomir
