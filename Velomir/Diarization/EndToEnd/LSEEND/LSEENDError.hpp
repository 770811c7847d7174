/*
 * Builds exceptions that pair a machine-readable case with a message; callers branch on
 * errorCase() and print what().
 */
#pragma once
// The errors of the LS-EEND engine; what() is the message the case carries.
#include <stdexcept>
#include <string>

namespace velomir {

class LSEENDError : public std::runtime_error {
public:
    enum class Case { initializationFailed, inferenceFailed, invalidInputSize, notInitialized };

    static LSEENDError initializationFailed(std::string message) {
        return {Case::initializationFailed, std::move(message)};
    }
    static LSEENDError inferenceFailed(std::string message) { return {Case::inferenceFailed, std::move(message)}; }
    static LSEENDError invalidInputSize(std::string message) { return {Case::invalidInputSize, std::move(message)}; }
    // The text is fixed here because this case has no detail to pass on.
    static LSEENDError notInitialized() { return {Case::notInitialized, "LS-EEND diarizer is not initialized"}; }

    Case errorCase() const noexcept { return case_; }

private:
    // Private, so an error is made through the named functions above, which keep case and message
    // matched.
    LSEENDError(Case errorCase, std::string message) : std::runtime_error(std::move(message)), case_(errorCase) {}
    Case case_;
};

}  // namespace velomir
