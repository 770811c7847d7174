#pragma once
// What an end-of-utterance recognizer is made with beside its chunk size (the catalogue's model
// gives that): the token-free audio that confirms an utterance's end after the end token, and
// whether each chunk's log-mel features are kept for dumpFeatures.
#include <string>

namespace velomir {

struct StreamingEouConfig {
    int eouDebounceMs = 1280;
    bool debugFeatures = false;

    // ASRError::processingFailed for a negative debounce.
    void validate() const;
    // "eouDebounceMs=1280, debugFeatures=false".
    std::string describe() const;
};

}  // namespace velomir
