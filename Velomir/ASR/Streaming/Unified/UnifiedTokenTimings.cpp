/*
 * Builds display timings from decoded tokens: make looks up each token's piece, turns its frame
 * into seconds and passes it through append, which settles overlap with the timing before it.
 * Tokens are handled in the order given, without sorting.
 */
#include "Velomir/ASR/Streaming/Unified/UnifiedTokenTimings.hpp"

#include <algorithm>

namespace velomir::UnifiedTokenTimings {

std::string timingText(const std::string& piece) {
    static const std::string mark = "\u2581";
    std::string text;
    text.reserve(piece.size());
    for (std::size_t at = 0; at < piece.size();) {
        if (piece.compare(at, mark.size(), mark) == 0) {
            text += ' ';
            at += mark.size();
        } else {
            // Copying byte by byte keeps other multi-byte characters intact, since only a complete
            // mark is replaced.
            text += piece[at++];
        }
    }
    return text;
}

void append(std::vector<TokenTiming>& timings, TokenTiming timing) {
    // With 0.08 s frames, two tokens on frame 10 both start at 0.80, so the first one's end drops
    // from 0.88 to 0.80 and it lasts no time.
    if (!timings.empty() && timing.startTime < timings.back().endTime)
        timings.back().endTime = std::max(timing.startTime, timings.back().startTime);
    timings.push_back(std::move(timing));
}

std::vector<TokenTiming> make(const std::vector<ChunkToken>& tokens, const TokenVocabulary& vocabulary,
                              std::optional<double> audioDuration, double frameDuration) {
    std::vector<TokenTiming> timings;
    for (const auto& token : tokens) {
        const auto piece = vocabulary.find(token.token);
        if (piece == vocabulary.end()) continue;
        const double start = frameDuration * double(token.timestamp);
        append(timings, {timingText(piece->second), token.token, start, start + frameDuration, token.confidence});
    }
    if (audioDuration && !timings.empty() && timings.back().endTime > *audioDuration)
        timings.back().endTime = std::max(*audioDuration, timings.back().startTime);
    return timings;
}

}  // namespace velomir::UnifiedTokenTimings
