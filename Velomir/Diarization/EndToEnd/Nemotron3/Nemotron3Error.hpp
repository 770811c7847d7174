/*
 * Gives callers one exception type that carries a case to branch on and the bare message beside
 * the full what() text. Errors are made through the named factory functions, since the constructor
 * is private.
 */
#pragma once
// The errors of the Nemotron 3 diarizer; what() is the case's prefix and its message.
#include <stdexcept>
#include <string>

namespace velomir {

class Nemotron3Error : public std::runtime_error {
public:
    enum class Case { modelLoadFailed, inferenceFailed, invalidState };

    static Nemotron3Error modelLoadFailed(std::string message) { return {Case::modelLoadFailed, std::move(message)}; }
    static Nemotron3Error inferenceFailed(std::string message) { return {Case::inferenceFailed, std::move(message)}; }
    static Nemotron3Error invalidState(std::string message) { return {Case::invalidState, std::move(message)}; }

    Case errorCase() const noexcept { return case_; }
    const std::string& message() const noexcept { return message_; }

    static std::string describe(Case errorCase, const std::string& message);

private:
    // The base class is initialised first, so describe() reads the message before it is moved into
    // message_.
    Nemotron3Error(Case errorCase, std::string message)
        : std::runtime_error(describe(errorCase, message)), case_(errorCase), message_(std::move(message)) {}
    Case case_;
    std::string message_;
};

}  // namespace velomir
