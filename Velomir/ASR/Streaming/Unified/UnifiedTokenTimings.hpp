#pragma once
// Token timings of the Unified recognizers, one builder for both: a token lasts one encoder frame
// (0.08 s) from its frame's start, its piece with every word mark as a blank. A token that starts
// before the previous one ends (two tokens on one frame) cuts the previous end down to its start,
// never below the previous start; the last end is held within the audio, never below its start.
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/Chunked/ChunkToken.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"

#include <optional>
#include <string>
#include <vector>

namespace velomir::UnifiedTokenTimings {

// The piece as a timing shows it: every "▁" a blank.
std::string timingText(const std::string& piece);

// Appends `timing` to `timings` after lowering the previous end as above.
void append(std::vector<TokenTiming>& timings, TokenTiming timing);

// The timings of merged tokens (a token without a piece is left out); `audioDuration` in
// seconds clamps the last end when given.
std::vector<TokenTiming> make(const std::vector<ChunkToken>& tokens, const TokenVocabulary& vocabulary,
                              std::optional<double> audioDuration, double frameDuration);

}  // namespace velomir::UnifiedTokenTimings
