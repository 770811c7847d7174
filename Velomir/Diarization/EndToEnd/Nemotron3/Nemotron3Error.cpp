/*
 * Puts a fixed prefix for the error's case before the caller's message; tests compare the
 * resulting text word for word.
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Error.hpp"

namespace velomir {

std::string Nemotron3Error::describe(Case errorCase, const std::string& message) {
    switch (errorCase) {
    case Case::modelLoadFailed: return "Failed to load Nemotron 3 diarization model: " + message;
    case Case::inferenceFailed: return "Nemotron 3 diarization inference failed: " + message;
    case Case::invalidState: return "Invalid Nemotron 3 diarization state: " + message;
    }
    // Reached only by a value outside the enumerators.
    return message;
}

}  // namespace velomir
