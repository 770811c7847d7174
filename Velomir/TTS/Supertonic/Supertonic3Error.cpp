/*
 * Composes the synthesizer's exceptions. A factory builds the readable sentence from its
 * arguments, and the private constructor splits the result: the sentence goes to
 * std::runtime_error for what(), while the case and the raw texts stay in fields that a handler
 * can test without parsing the message. Factories return the error by value and raise nothing
 * themselves, so the caller has to write `throw` in front of the call.
 */
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Constants.hpp"

#include <utility>

namespace velomir {

// The base class keeps its own copy of the description, so the message outlives the strings passed
// in. A factory that leaves out the last arguments gets the header's defaults, and subject() or
// underlying() is then empty.
Supertonic3Error::Supertonic3Error(Case errorCase, std::string description, std::string subject, std::string underlying)
    : std::runtime_error(std::move(description)),
      case_(errorCase),
      subject_(std::move(subject)),
      underlying_(std::move(underlying)) {}

Supertonic3Error Supertonic3Error::modelFileNotFound(std::string name) {
    // `name` is read twice, for the message and as the subject, so it is copied here and not
    // moved.
    return {Case::modelFileNotFound, "Supertonic3 model file not found: " + name, name};
}

Supertonic3Error Supertonic3Error::corruptedModel(std::string name, std::string underlying) {
    return {Case::corruptedModel, "Supertonic3 model appears corrupted: " + name + " (" + underlying + ")", name,
            underlying};
}

Supertonic3Error Supertonic3Error::downloadFailed(std::string text) {
    return {Case::downloadFailed, "Supertonic3 download failed: " + text, text};
}

Supertonic3Error Supertonic3Error::unsupportedLanguage(std::string code) {
    std::string available;
    // Puts a separator before each code but the first: the text grows from "en" to "en, ko" and
    // never ends in a comma.
    for (const auto language : Supertonic3Constants::supportedLanguages)
        available += (available.empty() ? "" : ", ") + std::string(language);
    return {Case::unsupportedLanguage, "Supertonic3 unsupported language '" + code + "'. Available: " + available, code};
}

Supertonic3Error Supertonic3Error::voiceStyleLoadFailed(std::string path, std::string underlying) {
    return {Case::voiceStyleLoadFailed, "Supertonic3 voice style load failed at " + path + ": " + underlying, path,
            underlying};
}

Supertonic3Error Supertonic3Error::voiceStyleShapeMismatch(std::string component,
                                                           const std::vector<std::int64_t>& expected,
                                                           const std::vector<std::int64_t>& got) {
    // The two shapes survive only as text in the message; subject() carries the component and
    // underlying() stays empty.
    return {Case::voiceStyleShapeMismatch,
            "Supertonic3 voice style " + component + " shape mismatch: expected " + coreml::shapeText(expected) +
                ", got " + coreml::shapeText(got),
            component};
}

Supertonic3Error Supertonic3Error::unicodeIndexerLoadFailed(std::string text) {
    return {Case::unicodeIndexerLoadFailed, "Supertonic3 unicode_indexer.json load failed: " + text, text};
}

Supertonic3Error Supertonic3Error::configLoadFailed(std::string text) {
    return {Case::configLoadFailed, "Supertonic3 tts.json load failed: " + text, text};
}

Supertonic3Error Supertonic3Error::textTooLong(std::int64_t charCount, std::int64_t maxLength) {
    // No payload is passed, so both counts can be read only from the message.
    return {Case::textTooLong, "Supertonic3 input chunk has " + std::to_string(charCount) +
                                   " chars; max chunk length is " + std::to_string(maxLength) + "."};
}

Supertonic3Error Supertonic3Error::inferenceFailed(std::string stage, std::string underlying) {
    return {Case::inferenceFailed, "Supertonic3 " + stage + " inference failed: " + underlying, stage, underlying};
}

Supertonic3Error Supertonic3Error::invalidTensorShape(std::string stage, std::string expected, std::string got) {
    return {Case::invalidTensorShape, "Supertonic3 " + stage + " tensor shape mismatch: expected " + expected +
                                          ", got " + got,
            stage};
}

Supertonic3Error Supertonic3Error::notInitialized() {
    return {Case::notInitialized, "Supertonic3 manager has not been initialized. Call initialize() first."};
}

Supertonic3Error Supertonic3Error::emptyText() {
    return {Case::emptyText, "Supertonic3 received empty text after normalization."};
}

Supertonic3Error Supertonic3Error::invalidSetting(std::string text) {
    return {Case::invalidSetting, "Supertonic3 setting invalid: " + text, text};
}

}  // namespace velomir
