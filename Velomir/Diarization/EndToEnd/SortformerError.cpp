/*
 * Builds the sentence that the SortformerError constructor passes to std::runtime_error, made of a
 * fixed prefix for the case and the caller's detail.
 */
#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"

namespace velomir {

std::string SortformerError::describe(Case errorCase, const std::string& message) {
    switch (errorCase) {
    case Case::modelLoadFailed: return "Failed to load Sortformer model: " + message;
    case Case::preprocessorFailed: return "Preprocessor failed: " + message;
    case Case::inferenceFailed: return "Inference failed: " + message;
    case Case::invalidState: return "Invalid state: " + message;
    case Case::configurationError: return "Configuration error: " + message;
    case Case::insufficientChunkLength: return "Insufficient chunk length: " + message;
    case Case::insufficientPredsLength: return "Insufficient preds length: " + message;
    case Case::notInitialized: return "Sortformer diarizer not initialized. Call initialize() first.";
    case Case::invalidAudioData: return "Invalid audio data provided.";
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler that
    // checks enum switches can report a case added without a text.
    return message;
}

}  // namespace velomir
