/*
 * Carries a failure as a case that callers can branch on, the bare detail, and a readable sentence
 * for logs. Objects are made through the static factories, because the constructor is private;
 * each factory fixes the case and takes a detail only where the sentence uses one.
 */
#pragma once
// The errors of the Sortformer diarizers (streaming and offline); what() is the description.
#include <stdexcept>
#include <string>

namespace velomir {

class SortformerError : public std::runtime_error {
public:
    enum class Case {
        modelLoadFailed,
        preprocessorFailed,
        inferenceFailed,
        invalidState,
        configurationError,
        insufficientChunkLength,
        insufficientPredsLength,
        notInitialized,
        invalidAudioData,
    };

    // The braced return reaches the private two-argument constructor, which must stay non-explicit
    // for this form to compile.
    static SortformerError modelLoadFailed(std::string message) { return {Case::modelLoadFailed, std::move(message)}; }
    static SortformerError preprocessorFailed(std::string message) {
        return {Case::preprocessorFailed, std::move(message)};
    }
    static SortformerError inferenceFailed(std::string message) { return {Case::inferenceFailed, std::move(message)}; }
    static SortformerError invalidState(std::string message) { return {Case::invalidState, std::move(message)}; }
    static SortformerError configurationError(std::string message) {
        return {Case::configurationError, std::move(message)};
    }
    static SortformerError insufficientChunkLength(std::string message) {
        return {Case::insufficientChunkLength, std::move(message)};
    }
    static SortformerError insufficientPredsLength(std::string message) {
        return {Case::insufficientPredsLength, std::move(message)};
    }
    static SortformerError notInitialized() { return {Case::notInitialized, {}}; }
    static SortformerError invalidAudioData() { return {Case::invalidAudioData, {}}; }

    Case errorCase() const noexcept { return case_; }
    // The text after the case's prefix; empty for the last two cases.
    const std::string& message() const noexcept { return message_; }

    // Static because it runs while the base class is being initialized, before any member of the
    // object exists.
    static std::string describe(Case errorCase, const std::string& message);

private:
    // The base is initialized before the members, so describe reads message while it is still
    // intact; the move into message_ comes afterwards.
    SortformerError(Case errorCase, std::string message)
        : std::runtime_error(describe(errorCase, message)), case_(errorCase), message_(std::move(message)) {}
    Case case_;
    std::string message_;
};

}  // namespace velomir
