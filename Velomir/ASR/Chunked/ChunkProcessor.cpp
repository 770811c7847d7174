#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Velomir/ASR/ASRError.hpp"

namespace velomir {

// Until the chunked road is built, audio longer than one window is refused rather than cut.
ASRResult ChunkProcessor::process(ChunkRecognizer&, std::chrono::system_clock::time_point,
                                  const ProgressHandler&, std::optional<Language>) const {
    throw ASRError::processingFailed(
        "Audio longer than one 15 s window cannot be recognized yet: chunked recognition is not "
        "available in this build");
}

}  // namespace velomir
