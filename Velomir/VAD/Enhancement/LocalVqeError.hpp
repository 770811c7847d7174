/*
 * Carries the enhancer's failures as one exception type, told apart by a case instead of by
 * subclasses. Objects come from the static factories, since the constructor is private. A factory
 * writes the full text for what(), and those that take a detail also keep it alone in message().
 */
#pragma once
// The speech enhancer's error type; what() is the readable description.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace velomir {

class LocalVqeError : public std::runtime_error {
public:
    enum class Case { modelLoadingFailed, lengthMismatch, modelProcessingFailed, notInitialized };

    static LocalVqeError modelLoadingFailed(const std::string& message) {
        return LocalVqeError(Case::modelLoadingFailed, "Failed to load LocalVQE model: " + message,
                             message);
    }
    // lengthMismatch(10, 9) reads "LocalVQE mic (10) and reference (9) sample counts differ". The
    // counts are set afterwards because the constructor does not take them, and message() stays
    // empty.
    static LocalVqeError lengthMismatch(std::int64_t mic, std::int64_t reference) {
        LocalVqeError error(Case::lengthMismatch,
                            "LocalVQE mic (" + std::to_string(mic) + ") and reference (" +
                                std::to_string(reference) + ") sample counts differ");
        error.mic_ = mic;
        error.reference_ = reference;
        return error;
    }
    static LocalVqeError modelProcessingFailed(const std::string& message) {
        return LocalVqeError(Case::modelProcessingFailed, "LocalVQE processing failed: " + message,
                             message);
    }
    static LocalVqeError notInitialized() {
        return LocalVqeError(Case::notInitialized, "LocalVQE not initialized");
    }

    Case errorCase() const noexcept { return case_; }
    const std::string& message() const noexcept { return message_; }
    // The sample counts of lengthMismatch.
    std::int64_t mic() const noexcept { return mic_; }
    std::int64_t reference() const noexcept { return reference_; }

private:
    LocalVqeError(Case errorCase, const std::string& description, std::string message = {})
        : std::runtime_error(description), case_(errorCase), message_(std::move(message)) {}
    Case case_;
    std::string message_;
    // Both counts stay 0 in the other cases, so they mean something only when errorCase() is
    // lengthMismatch.
    std::int64_t mic_ = 0;
    std::int64_t reference_ = 0;
};

}  // namespace velomir
