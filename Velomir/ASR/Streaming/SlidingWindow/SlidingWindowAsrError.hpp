#pragma once
// The failures of sliding-window recognition: the stream raises and recovers from them, the
// session that keys streams by source raises streamAlreadyExists. what() is the description; a
// wrapped error contributes its own description and stays available as `underlying`.
#include "Velomir/Audio/AudioSource.hpp"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace velomir {

class SlidingWindowAsrError : public std::runtime_error {
public:
    enum class Case {
        streamAlreadyExists,
        audioBufferProcessingFailed,
        audioConversionFailed,
        modelProcessingFailed,
        invalidConfiguration,
        modelsNotLoaded,
        bufferOverflow,
    };

    static SlidingWindowAsrError streamAlreadyExists(AudioSource source);
    static SlidingWindowAsrError audioBufferProcessingFailed(std::exception_ptr error);
    static SlidingWindowAsrError audioConversionFailed(std::exception_ptr error);
    static SlidingWindowAsrError modelProcessingFailed(std::exception_ptr error);
    static SlidingWindowAsrError invalidConfiguration(const std::string& message);
    static SlidingWindowAsrError modelsNotLoaded();
    static SlidingWindowAsrError bufferOverflow();

    Case kind() const noexcept { return kind_; }
    std::optional<AudioSource> source() const noexcept { return source_; }
    const std::exception_ptr& underlying() const noexcept { return underlying_; }

private:
    SlidingWindowAsrError(Case kind, std::string description, std::optional<AudioSource> source = std::nullopt,
                          std::exception_ptr underlying = nullptr)
        : std::runtime_error(std::move(description)), kind_(kind), source_(source),
          underlying_(std::move(underlying)) {}

    Case kind_;
    std::optional<AudioSource> source_;
    std::exception_ptr underlying_;
};

}  // namespace velomir
