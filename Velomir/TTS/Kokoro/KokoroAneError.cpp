/*
 * Keeps the bare argument beside the full sentence, so that code such as plainErrorText can print
 * a short form without parsing what().
 */
#include "Velomir/TTS/Kokoro/KokoroAneError.hpp"

namespace velomir {

KokoroAneError KokoroAneError::inputProcessingFailed(const std::string& message) {
    return {Case::inputProcessingFailed, "KokoroAne input processing failed: " + message, message};
}

KokoroAneError KokoroAneError::modelNotLoaded(const std::string& name) {
    return {Case::modelNotLoaded, "KokoroAne model '" + name + "' not loaded. Call initialize() first.", name};
}

}  // namespace velomir
