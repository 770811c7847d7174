/*
 * Finds how many leading tokens of a new window repeat the end of the previous one and returns the
 * rest with that count. removeSeamOverlap works in a fixed order: a doubled sentence mark, then an
 * exact suffix-prefix overlap, then a repeated run near the seam. The first of the last two to
 * match decides the result, and a dropped mark is added to its count. Tokens are paired with
 * frames only after the mark is gone, so that both lists still line up.
 */
#include "Velomir/ASR/Parakeet/TokenSeam.hpp"

#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/SequenceMatchers.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <algorithm>
#include <string>

namespace velomir {
namespace {

// Only the last 15 previous tokens are searched for a repeated run.
constexpr int maxDuplicateLength = 15;

bool isPunctuationToken(int id, const std::set<std::int64_t>* punctuationTokenIds) {
    // A given set replaces the defaults entirely, so an empty set means that no token is
    // punctuation.
    if (punctuationTokenIds) return punctuationTokenIds->contains(id);
    const auto& defaults = ASRConstants::defaultPunctuationTokenIds;
    return std::find(defaults.begin(), defaults.end(), id) != defaults.end();
}

// The count is relative to the tokens left after the mark was dropped; adding alreadyRemoved makes
// it relative to the caller's original list.
SeamOverlapRemoval removingHead(std::span<const int> tokens, std::size_t count,
                                std::size_t alreadyRemoved) {
    return {{tokens.begin() + static_cast<std::ptrdiff_t>(count), tokens.end()},
            count + alreadyRemoved};
}

}  // namespace

std::vector<TimedToken> makeTimedTokens(std::span<const int> tokens,
                                        std::optional<std::span<const int>> timestamps) {
    // All or nothing: with two tokens and one timestamp both positions become -1, because nothing
    // tells which token the timestamp belongs to.
    const bool timed = timestamps && timestamps->size() == tokens.size();
    std::vector<TimedToken> timedTokens;
    timedTokens.reserve(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i)
        timedTokens.push_back({tokens[i], timed ? (*timestamps)[i] : -1});
    return timedTokens;
}

SeamOverlapRemoval removeSeamOverlap(std::span<const int> previousTokens,
                                     std::span<const int> currentTokens, int maxOverlap,
                                     std::optional<std::span<const int>> previousTimestamps,
                                     std::optional<std::span<const int>> currentTimestamps,
                                     int timeTolerance,
                                     const std::set<std::int64_t>* punctuationTokenIds,
                                     int boundarySearchFrames, const AppLogger& logger) {
    std::size_t bridged = 0;
    if (!previousTokens.empty() && !currentTokens.empty() &&
        previousTokens.back() == currentTokens.front() &&
        isPunctuationToken(currentTokens.front(), punctuationTokenIds)) {
        bridged = 1;
        currentTokens = currentTokens.subspan(1);
        // The mark's timestamp must go with it. Otherwise three tokens would face four timestamps,
        // makeTimedTokens would treat all of them as unknown, and a repeat far away in time could
        // be removed.
        if (currentTimestamps && !currentTimestamps->empty())
            currentTimestamps = currentTimestamps->subspan(1);
    }

    const auto previous = makeTimedTokens(previousTokens, previousTimestamps);
    const auto current = makeTimedTokens(currentTokens, currentTimestamps);

    // For previous 1, 2, 3, 4 and current 3, 4, 5 the overlap has length 2 and 5 is kept.
    if (auto overlap = findSuffixPrefixOverlap(previous, current, maxOverlap, timeTolerance)) {
        logger.debug("Found exact suffix-prefix overlap of length " +
                     std::to_string(overlap->length));
        return removingHead(currentTokens, static_cast<std::size_t>(overlap->length), bridged);
    }

    // The run can't be longer than the previous tokens, of which there may be fewer than 15 or
    // none.
    const int maxLength = std::min(static_cast<int>(previous.size()), maxDuplicateLength);
    if (auto duplicate = findDuplicateSequence(previous, current, maxLength, boundarySearchFrames,
                                               timeTolerance)) {
        logger.debug("Found duplicate sequence length=" + std::to_string(duplicate->length) +
                     " at currStart=" + std::to_string(duplicate->rightStartIndex) +
                     " (boundarySearch=" + std::to_string(boundarySearchFrames) + ")");
        // Counts up to the end of the run, so stray tokens before it go too: for previous 1, 2, 3
        // and current 9, 2, 3, 5 the run starts at 1 with length 2, and three tokens are removed.
        return removingHead(
            currentTokens,
            static_cast<std::size_t>(duplicate->rightStartIndex + duplicate->length), bridged);
    }
    // A dropped mark still counts here, although no overlap was found and nothing was logged.
    return removingHead(currentTokens, 0, bridged);
}

}  // namespace velomir
