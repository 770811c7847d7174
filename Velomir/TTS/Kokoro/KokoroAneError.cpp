#include "Velomir/TTS/Kokoro/KokoroAneError.hpp"

namespace velomir {

KokoroAneError KokoroAneError::inputProcessingFailed(const std::string& message) {
    return {Case::inputProcessingFailed, "KokoroAne input processing failed: " + message, message};
}

}  // namespace velomir
