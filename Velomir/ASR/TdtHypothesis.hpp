#pragma once
// The result of one token-and-duration decode: kept tokens with their global frames, frame
// advances and confidences, and the tokens suppressed before a given frame.
#include "Velomir/ASR/TdtDecoderState.hpp"

#include <optional>
#include <vector>

namespace velomir {

struct TdtHypothesis {
    float score = 0;  // sum of the kept tokens' confidences
    std::vector<int> ySequence;
    std::optional<TdtDecoderState> decState;  // the working state (shares the caller's arrays)
    std::vector<int> timestamps;
    std::vector<int> tokenDurations;
    std::vector<float> tokenConfidences;
    std::vector<int> suppressedTokens;
    std::vector<int> suppressedTimestamps;
    std::optional<int> lastToken;  // the last token emitted, kept or suppressed
};

}  // namespace velomir
