/*
 * Defines an exception that carries a case for code to branch on and a text for people to read.
 * Static factories are the way to make one, and the private constructor gets the what() text from
 * describe(), so case and text cannot disagree.
 */
#pragma once
// The diarizers' error type. The aligned-array factory of the foundation raises two of its cases,
// so it lives below the foundation, where every engine that allocates model buffers sees them.
#include <stdexcept>
#include <string>

namespace velomir {

class DiarizerError : public std::runtime_error {
public:
    enum class Case {
        processingFailed,
        notInitialized,
        modelDownloadFailed,
        modelCompilationFailed,
        embeddingExtractionFailed,
        invalidAudioData,
        memoryAllocationFailed,
        invalidArrayBounds,
    };

    // The one factory that takes a payload: "no speech" gives a what() of "Processing failed: no
    // speech", while message() returns just "no speech".
    static DiarizerError processingFailed(std::string message) {
        return DiarizerError(Case::processingFailed, std::move(message));
    }
    static DiarizerError notInitialized() { return DiarizerError(Case::notInitialized); }
    static DiarizerError modelDownloadFailed() { return DiarizerError(Case::modelDownloadFailed); }
    static DiarizerError modelCompilationFailed() {
        return DiarizerError(Case::modelCompilationFailed);
    }
    static DiarizerError embeddingExtractionFailed() {
        return DiarizerError(Case::embeddingExtractionFailed);
    }
    static DiarizerError invalidAudioData() { return DiarizerError(Case::invalidAudioData); }
    static DiarizerError memoryAllocationFailed() {
        return DiarizerError(Case::memoryAllocationFailed);
    }
    static DiarizerError invalidArrayBounds() { return DiarizerError(Case::invalidArrayBounds); }

    Case errorCase() const noexcept { return case_; }
    // The payload of processingFailed; empty for the other cases.
    const std::string& message() const noexcept { return message_; }

    // Public and static, so the text of a case can be had without constructing an error.
    static std::string describe(Case errorCase, const std::string& message);

private:
    // describe() runs in the base initializer, before message is moved into message_; the text
    // therefore still sees the full payload.
    DiarizerError(Case errorCase, std::string message = {})
        : std::runtime_error(describe(errorCase, message)), case_(errorCase),
          message_(std::move(message)) {}
    Case case_;
    std::string message_;
};

// Defined outside the class in a header, so inline is needed: without it, two source files
// including this header would each define the function and linking would fail. The message is used
// by processingFailed and ignored for the other cases.
inline std::string DiarizerError::describe(Case errorCase, const std::string& message) {
    switch (errorCase) {
    case Case::processingFailed: return "Processing failed: " + message;
    case Case::notInitialized: return "Diarization system not initialized. Call initialize() first.";
    case Case::modelDownloadFailed: return "Failed to download required models.";
    case Case::modelCompilationFailed: return "Failed to compile CoreML models.";
    case Case::embeddingExtractionFailed: return "Failed to extract speaker embedding from audio.";
    case Case::invalidAudioData: return "Invalid audio data provided.";
    case Case::memoryAllocationFailed: return "Failed to allocate ANE-aligned memory.";
    case Case::invalidArrayBounds: return "Array bounds exceeded for zero-copy view.";
    }
    // Gives an empty text for a value outside the enumerators. A new case needs its own branch
    // above, or its what() would be empty.
    return {};
}

}  // namespace velomir
