/*
 * Checks a recognizer's settings and renders them as one line of text. validate throws at the
 * first bad field, chunkMs before language; describe checks nothing, so it can also print settings
 * that validate would refuse.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualRecognizerConfig.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/ConfigFields.hpp"

#include <algorithm>

namespace velomir {
namespace {

// Compares against ASCII ranges by hand, so the result doesn't follow the C locale as std::isalnum
// would: "en-US" passes, "é" does not.
bool isLanguageCode(std::string_view code) {
    return !code.empty() && code.size() <= 16 && std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

}  // namespace

void NemotronMultilingualRecognizerConfig::validate() const {
    if (const auto problem = belowLowest("chunkMs", chunkMs, 1)) throw ASRError::processingFailed(*problem);
    // No language skips the check, but an empty string is refused.
    if (language && !isLanguageCode(*language))
        throw ASRError::processingFailed(fieldOutOfRange("language", "a language code", std::string_view("'" + *language + "'")));
}

std::string NemotronMultilingualRecognizerConfig::describe() const {
    std::optional<std::string> folder;
    if (models) folder = models->string();
    return ConfigFields()
        .add("language", language.value_or("auto"))
        .add("chunkMs", chunkMs)
        .add("forcedPrefix", forcedPrefix)
        .add("appendTerminalPunctuation", appendTerminalPunctuation)
        .add("models", folder)
        .text();
}

}  // namespace velomir
