/*
 * Pairs each error case, which callers can branch on, with its finished message; the private
 * constructor leaves the two factories as the way to make one.
 */
#include "Velomir/TTS/NeuTTS/NeuTtsError.hpp"

namespace velomir {

NeuTtsError::NeuTtsError(Case errorCase, const std::string& description)
    : std::runtime_error(description), case_(errorCase) {}

NeuTtsError NeuTtsError::invalidSetting(const std::string& message) {
    return {Case::invalidSetting, "NeuTTS setting invalid: " + message};
}

NeuTtsError NeuTtsError::modelsUnavailable() { return {Case::modelsUnavailable, "NeuTTS models unavailable"}; }

}  // namespace velomir
