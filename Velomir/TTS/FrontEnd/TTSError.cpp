/*
 * Turns an error case and its text into a readable sentence. Each factory only picks the case; the
 * constructor behind it runs description for what() and keeps the bare text for message().
 */
#include "Velomir/TTS/FrontEnd/TTSError.hpp"

namespace velomir {

std::string TTSError::description(Case errorCase, const std::string& text) {
    switch (errorCase) {
        case Case::downloadFailed: return "Download failed: " + text;
        case Case::corruptedModel: return "Model " + text + " is corrupted";
        case Case::modelNotFound: return "Model " + text + " not found";
        case Case::processingFailed: return "Processing failed: " + text;
    }
    // Reached only by a value outside the four enumerators, such as a cast integer.
    return text;
}

TTSError TTSError::downloadFailed(const std::string& message) { return {Case::downloadFailed, message}; }
TTSError TTSError::corruptedModel(const std::string& modelName) { return {Case::corruptedModel, modelName}; }
TTSError TTSError::modelNotFound(const std::string& modelName) { return {Case::modelNotFound, modelName}; }
TTSError TTSError::processingFailed(const std::string& message) { return {Case::processingFailed, message}; }

}  // namespace velomir
