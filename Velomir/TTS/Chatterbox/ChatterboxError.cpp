/*
 * Builds each error through a named factory that composes the readable description and keeps the
 * raw facts beside it: the message or language code, or the two budget figures. Callers can thus
 * branch on the case and its values without parsing what(). The wording is compared word for word
 * by the tests, so a change here needs one there.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxConstants.hpp"

namespace velomir {

// The factories return braced lists, which works because this constructor is not explicit. The
// base class keeps its own copy of the description; text_ holds just the short part.
ChatterboxError::ChatterboxError(Case errorCase, const std::string& description, std::string text, int tokens, int max)
    : std::runtime_error(description), case_(errorCase), text_(std::move(text)), tokens_(tokens), max_(max) {}

ChatterboxError ChatterboxError::downloadFailed(const std::string& message) {
    return {Case::downloadFailed, "Chatterbox download failed: " + message, message};
}
ChatterboxError ChatterboxError::modelNotFound(const std::string& message) {
    return {Case::modelNotFound, "Chatterbox model not found: " + message, message};
}
ChatterboxError ChatterboxError::malformedAsset(const std::string& message) {
    return {Case::malformedAsset, "Chatterbox asset is malformed: " + message, message};
}
ChatterboxError ChatterboxError::unsupportedLanguage(const std::string& code) {
    std::string supported;
    // The separator goes in front of each code but the first, so the list has no trailing comma.
    // The codes are string views and must become strings before they can be joined with +.
    for (const auto language : ChatterboxConstants::supportedLanguages)
        supported += (supported.empty() ? "" : ", ") + std::string(language);
    return {Case::unsupportedLanguage,
            "Chatterbox language '" + code +
                "' is not supported by the Sarvel frontend yet (needs language-specific text preprocessing). "
                "Supported: " +
                supported,
            code};
}
ChatterboxError ChatterboxError::textTooLong(int tokens, int max) {
    return {Case::textTooLong,
            "Text tokenizes to " + std::to_string(tokens) + " BPE tokens but the usable budget is " +
                std::to_string(max) + " (the prefill window minus the voice's conditioning); split the text",
            {},
            tokens,
            max};
}
// Speech runs at 25 tokens a second, since a token is 2 mel frames of 480 samples at 24000 Hz.
// Dividing by 25.0 keeps the fraction: 466 tokens give 18.64, printed as 18.6, where integer
// division would give 18.
ChatterboxError ChatterboxError::generationTooLong(int tokens, int max) {
    return {Case::generationTooLong,
            "Generated " + std::to_string(tokens) + " speech tokens but the usable budget is " + std::to_string(max) +
                " \u2248 " + foundation::fixedDecimal(max / 25.0, 1) +
                " s of audio (the flow bucket minus the voice's prompt tokens); split the text or load "
                "ChatterboxNanoOutputCapacity.extended (Nano only)",
            {},
            tokens,
            max};
}
ChatterboxError ChatterboxError::processingFailed(const std::string& message) {
    return {Case::processingFailed, "Chatterbox synthesis failed: " + message, message};
}

ChatterboxError ChatterboxError::invalidSetting(const std::string& message) {
    return {Case::invalidSetting, "Chatterbox setting invalid: " + message, message};
}

}  // namespace velomir
