#pragma once
// The NeuTTS-2E engine's error type for its manager and its configuration: a setting out of its
// range (the message naming the field and its value) and models that could not be had. The
// prompt's and the synthesizer's own errors (NeuTtsPrompt::PromptError,
// NeuTtsSynthesizer::SynthesisError) stay theirs.
#include <stdexcept>
#include <string>

namespace velomir {

class NeuTtsError : public std::runtime_error {
public:
    enum class Case { invalidSetting, modelsUnavailable };

    static NeuTtsError invalidSetting(const std::string& message);
    static NeuTtsError modelsUnavailable();

    Case errorCase() const noexcept { return case_; }

private:
    NeuTtsError(Case errorCase, const std::string& description);
    Case case_;
};

}  // namespace velomir
