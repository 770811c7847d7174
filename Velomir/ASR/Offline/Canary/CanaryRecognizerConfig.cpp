/*
 * Checks a recognizer's settings and renders them as one line of text. validate stops at the first
 * problem, in the order precision, prompt length, prompt tokens; describe checks nothing, so it
 * also works on a config that validate would reject.
 */
#include "Velomir/ASR/Offline/Canary/CanaryRecognizerConfig.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

namespace velomir {

void CanaryRecognizerConfig::validate() const {
    if (const auto problem = unknownCase("precision", precision)) throw ASRError::processingFailed(*problem);
    if (const auto problem = belowLowest("prompt's length", std::int64_t(prompt.size()), 1))
        throw ASRError::processingFailed(*problem);
    // Both bounds are inclusive: 0 passes, and so does vocabularySize - 1, the last id.
    for (const auto token : prompt)
        if (const auto problem = outsideRange("a prompt token", double(token), 0, CanaryConfig::vocabularySize - 1))
            throw ASRError::processingFailed(*problem);
}

std::string CanaryRecognizerConfig::describe() const {
    std::string tokens;
    for (const auto token : prompt) tokens += (tokens.empty() ? "" : " ") + std::to_string(token);
    return ConfigFields().add("precision", precision).add("prompt", tokens.empty() ? "none" : tokens).text();
}

}  // namespace velomir
