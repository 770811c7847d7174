#pragma once
// The window decoder a sliding-window stream drives: one window of at most 15 s with the stream's
// decoder state and the tokens it holds so far, and the text, timing and confidence helpers of
// that decoder. The transducer recognizer (AsrManager) is the one in use; the adapter below wraps
// it, sharing the recognizer with whoever made it.
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/Parakeet/AsrManager.hpp"
#include "Velomir/ASR/Language.hpp"
#include "Velomir/ASR/TdtDecoderState.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

class SlidingWindowRecognizer {
public:
    virtual ~SlidingWindowRecognizer() = default;

    virtual int decoderLayerCount() const = 0;
    // The window's new tokens after the seam with `tokens` (absolute frames in `timestamps`, -1
    // where none); frames relative to the window; droppedPreviousCount trailing earlier tokens
    // the caller removes. Updates `state`; throws the decode's error.
    virtual StreamingChunkResult transcribeWindow(const std::vector<float>& samples, TdtDecoderState& state,
                                                  const std::vector<int>& tokens,
                                                  const std::vector<int>& timestamps, int windowStartFrame,
                                                  bool isLastChunk, std::optional<Language> language) = 0;
    virtual std::string tokensToText(const std::vector<int>& tokenIds) const = 0;
    virtual std::vector<TokenTiming> createTokenTimings(const std::vector<int>& tokenIds,
                                                        const std::vector<int>& frames,
                                                        const std::vector<float>& confidences) const = 0;
    virtual float calculateConfidence(int tokenCount, bool isEmpty, const std::vector<float>& confidences) const = 0;
    // Releases the decoder's models.
    virtual void cleanup() = 0;
};

std::shared_ptr<SlidingWindowRecognizer> makeSlidingWindowRecognizer(std::shared_ptr<AsrManager> manager);

}  // namespace velomir
