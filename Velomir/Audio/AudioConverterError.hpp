/*
 * Carries every failure of the converter as one exception type, so callers catch it once and
 * branch on kind(). Objects come from the named factories, which pair each kind with its text and
 * details. It is a std::runtime_error, so general handlers catch it too.
 */
#pragma once
// The failures of AudioConverter; what() is the readable description.
#include "Platform/Foundation/Error.hpp"

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace velomir {

class AudioConverterError : public std::runtime_error {
public:
    // A new case needs a factory as well, since the constructor is private.
    enum class Case {
        conversionFailed,
        sampleBufferCopyFailed,
        failedToCreateConverter,
        failedToCreateBuffer,
        sampleBufferFormatMissing,
        failedToCreateSourceFormat,
    };

    static AudioConverterError conversionFailed(std::optional<foundation::Error> error);
    static AudioConverterError sampleBufferCopyFailed(int32_t status);
    static AudioConverterError failedToCreateConverter();
    static AudioConverterError failedToCreateBuffer();
    static AudioConverterError sampleBufferFormatMissing();
    static AudioConverterError failedToCreateSourceFormat();

    Case kind() const noexcept { return kind_; }
    // The platform error of conversionFailed, when there was one.
    const std::optional<foundation::Error>& error() const noexcept { return error_; }
    // The status of sampleBufferCopyFailed.
    int32_t status() const noexcept { return status_; }

private:
    // The defaults mean that kinds without details have an empty error() and a status() of 0, so
    // read those only after checking kind().
    AudioConverterError(Case kind, const std::string& description,
                        std::optional<foundation::Error> error = std::nullopt, int32_t status = 0)
        : std::runtime_error(description), kind_(kind), error_(std::move(error)), status_(status) {}

    Case kind_;
    std::optional<foundation::Error> error_;
    int32_t status_;
};

}  // namespace velomir
