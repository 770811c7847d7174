#pragma once
// What the Lorimel and Ostrel engines' error types share: the cases both have, each with the
// readable description callers show or log ("<engine> model download failed: …"), and the
// figures a case carries. An engine's error derives from it with itself and its enum of cases,
// names its engine (`static constexpr std::string_view engine = "Lorimel";`), lets the base use
// its constructor, and adds its own cases and its own durationOverflow text (withDuration).
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace velomir {

// `engine` and the pieces of a description, joined.
std::string compactTtsDescription(std::string_view engine, std::initializer_list<std::string_view> pieces);

template <typename Error, typename CaseType>
class CompactTtsError : public std::runtime_error {
public:
    using Case = CaseType;

    static Error downloadFailed(const std::string& message) {
        return Error(Case::downloadFailed, text({" model download failed: ", message}), message);
    }
    static Error modelFileNotFound(const std::string& name) {
        return Error(Case::modelFileNotFound, text({" model file not found: ", name}), name);
    }
    static Error corruptedModel(const std::string& name, const std::string& underlying) {
        Error error(Case::corruptedModel, text({" model ", name, " failed to load: ", underlying}), name);
        error.underlying_ = underlying;
        return error;
    }
    static Error inputProcessingFailed(const std::string& message) {
        return Error(Case::inputProcessingFailed, text({" input processing failed: ", message}), message);
    }
    static Error predictionFailed(const std::string& message) {
        return Error(Case::predictionFailed, text({" CoreML prediction failed: ", message}), message);
    }
    // A setting out of its range, the message naming the field and its value.
    static Error invalidSetting(const std::string& message) {
        return Error(Case::invalidSetting, text({" setting invalid: ", message}), message);
    }
    static Error notInitialized() {
        return Error(Case::notInitialized, text({" backend is not initialized; call initialize() first."}), {});
    }

    Case errorCase() const noexcept { return case_; }
    // The case's text (message, file or model name, compute units' name); empty for
    // durationOverflow and notInitialized.
    const std::string& message() const noexcept { return message_; }
    // corruptedModel's underlying load error; empty otherwise.
    const std::string& underlying() const noexcept { return underlying_; }
    // durationOverflow's figures; 0 otherwise.
    long long frames() const noexcept { return frames_; }
    long long maxFrames() const noexcept { return maxFrames_; }

protected:
    CompactTtsError(Case errorCase, const std::string& description, std::string message)
        : std::runtime_error(description), case_(errorCase), message_(std::move(message)) {}

    // A durationOverflow error with its figures and the engine's own description.
    static Error withDuration(const std::string& description, long long frames, long long maxFrames) {
        Error error(Case::durationOverflow, description, {});
        error.frames_ = frames;
        error.maxFrames_ = maxFrames;
        return error;
    }

private:
    // The engine's name, then the pieces.
    static std::string text(std::initializer_list<std::string_view> pieces) {
        return compactTtsDescription(Error::engine, pieces);
    }

    Case case_;
    std::string message_;
    std::string underlying_;
    long long frames_ = 0;
    long long maxFrames_ = 0;
};

}  // namespace velomir
