/*
 * Builds each error in a factory that fixes the case and composes the full description at once,
 * since the constructor is private. The text goes to std::runtime_error and comes back through
 * what(), while the case and token count stay readable as values, so callers can branch without
 * parsing the message. Factories that pass no count leave it at 0.
 */
#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"

#include "Velomir/ModelHub/SynthesisModelNames.hpp"

#include <algorithm>

namespace velomir {

StyleTTS2Error StyleTTS2Error::modelFileNotFound(const std::string& name) {
    return {Case::modelFileNotFound, "StyleTTS2 model file not found: " + name};
}

StyleTTS2Error StyleTTS2Error::corruptedModel(const std::string& name, const std::string& underlying) {
    return {Case::corruptedModel, "StyleTTS2 model appears corrupted: " + name + " (" + underlying + ")"};
}

StyleTTS2Error StyleTTS2Error::downloadFailed(const std::string& message) {
    return {Case::downloadFailed, "StyleTTS2 download failed: " + message};
}

StyleTTS2Error StyleTTS2Error::unsupportedReferenceAudio(const std::string& message) {
    return {Case::unsupportedReferenceAudio, "StyleTTS2 reference audio could not be loaded: " + message};
}

// The limit is whatever the caller passes and appears only in the text; the count is also kept for
// tokenCount(). For 300 and 256 the message reads "Text produced 300 tokens; StyleTTS2 max bucket
// holds 256."
StyleTTS2Error StyleTTS2Error::textTooLong(long long tokenCount, long long maxLength) {
    return {Case::textTooLong,
            "Text produced " + std::to_string(tokenCount) + " tokens; StyleTTS2 max bucket holds " +
                std::to_string(maxLength) + ".",
            tokenCount};
}

StyleTTS2Error StyleTTS2Error::noBucketAvailable(long long tokenCount) {
    const auto& buckets = ModelNames::StyleTTS2::tokenBuckets;
    // The largest size is searched for, so the table needs no particular order; an empty table
    // reports 0 because max_element would return end(), which must not be dereferenced.
    const int largest = buckets.empty() ? 0 : *std::max_element(buckets.begin(), buckets.end());
    return {Case::noBucketAvailable,
            "No StyleTTS2 token-axis bucket fits " + std::to_string(tokenCount) + " tokens (max bucket = " +
                std::to_string(largest) + ").",
            tokenCount};
}

StyleTTS2Error StyleTTS2Error::phonemizationFailed(const std::string& message) {
    return {Case::phonemizationFailed, "StyleTTS2 phonemization failed: " + message};
}

StyleTTS2Error StyleTTS2Error::inferenceFailed(const std::string& stage, const std::string& underlying) {
    return {Case::inferenceFailed, "StyleTTS2 " + stage + " inference failed: " + underlying};
}

StyleTTS2Error StyleTTS2Error::invalidTensorShape(const std::string& stage, const std::string& expected,
                                                  const std::string& got) {
    return {Case::invalidTensorShape,
            "StyleTTS2 " + stage + " tensor shape mismatch: expected " + expected + ", got " + got};
}

StyleTTS2Error StyleTTS2Error::notInitialized() {
    return {Case::notInitialized, "StyleTTS2 manager has not been initialized. Call initialize() first."};
}

StyleTTS2Error StyleTTS2Error::invalidSetting(const std::string& message) {
    return {Case::invalidSetting, "StyleTTS2 setting invalid: " + message};
}

}  // namespace velomir
