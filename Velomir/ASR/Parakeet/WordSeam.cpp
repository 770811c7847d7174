/*
 * Compares words and token ids on both sides of the seam and returns two counts, leaving the lists
 * untouched. The cut index in the window moves only forward: over the tail of a cut word, over
 * repeats of earlier words, over the copy of the previous last word, and finally over tokens that
 * match kept ones by id. Whether the previous last word is replaced is settled after the repeats
 * of earlier words, because the later steps depend on which previous tokens remain.
 */
#include "Velomir/ASR/Parakeet/WordSeam.hpp"

#include "Velomir/ASR/Parakeet/TokenPieceWords.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace velomir {
namespace {

using namespace TokenPieceWords;

bool holdsWordNear(const std::vector<TimedWord>& words, const std::string& key, int frame,
                   int tolerance) {
    return std::any_of(words.begin(), words.end(), [&](const TimedWord& word) {
        // Both ends count: with a tolerance of 10, a word at frame 10 matches frames 0 to 20.
        return word.key == key && std::abs(word.frame - frame) <= tolerance;
    });
}

std::string keyOf(std::span<const std::string> pieces, std::size_t begin, std::size_t end) {
    // The key covers all pieces of the word together, so a word split into other pieces can still
    // compare equal.
    return normalizedWordKey(pieces.subspan(begin, end - begin));
}

std::optional<std::size_t> nextWordStart(std::span<const std::string> pieces, std::size_t from) {
    for (std::size_t i = from; i < pieces.size(); ++i)
        if (startsWord(pieces, i)) return i;
    return std::nullopt;
}

}  // namespace

WordSeamDrops reconcileWordSeam(std::span<const int> previousTokens,
                                std::span<const int> previousFrames, std::size_t lastWordStart,
                                std::span<const int> currentTokens,
                                std::span<const int> currentFrames,
                                std::span<const std::string> currentPieces,
                                std::span<const std::string> previousPieces,
                                std::span<const std::string> suppressedPieces,
                                std::span<const int> suppressedFrames, int slack, int tolerance) {
    const std::size_t previousCount = previousTokens.size(), currentCount = currentTokens.size();
    // The indexing below rests on this check. A lastWordStart of at least 1 also leaves a previous
    // token standing when the last word is dropped.
    if (lastWordStart < 1 || lastWordStart >= previousCount ||
        previousFrames.size() != previousCount || previousPieces.size() != previousCount ||
        currentCount < 1 || currentFrames.size() != currentCount ||
        currentPieces.size() != currentCount)
        return {};
    const auto& pieces = currentPieces;
    const int lastWordFrame = previousFrames[lastWordStart];
    // A punctuation mark of the window that the previous text already covers in time.
    auto isCoveredPunctuation = [&](std::size_t index) {
        return isPunctuationPiece(pieces[index]) && !startsWord(pieces, index) &&
               currentFrames[index] <= lastWordFrame;
    };

    // The tail of a word cut by the window start belongs to the previous text's words.
    const std::size_t cutTailEnd = continuationEnd(pieces, 0);
    std::size_t headEnd = cutTailEnd;

    // Words of the window head that repeat a word before the previous last word.
    const std::vector<TimedWord> earlierWords =
        timedWords(previousPieces, previousFrames, lastWordStart);
    while (headEnd < currentCount) {
        if (isCoveredPunctuation(headEnd)) {
            ++headEnd;
            continue;
        }
        if (!startsWord(pieces, headEnd)) break;
        const std::size_t end = wordEnd(pieces, headEnd);
        const std::string key = keyOf(pieces, headEnd, end);
        // The frame limit holds even for a word close to an earlier one: with the last word at 20
        // and a slack of 5, a word at 26 ends the scan.
        if (currentFrames[headEnd] > lastWordFrame + slack || key.empty() ||
            !holdsWordNear(earlierWords, key, currentFrames[headEnd], tolerance))
            break;
        headEnd = end;
    }

    // The previous last word goes when the window heard it whole as a longer, different word
    // (it had been cut by the previous window's end).
    const std::string previousLastWord = keyOf(previousPieces, lastWordStart, previousCount);
    const std::string currentFirstWord =
        normalizedWordKey(firstWordPieces(pieces.subspan(headEnd)));
    const std::optional<std::size_t> firstWordStart = nextWordStart(pieces, headEnd);
    const int previousEnd = previousFrames[previousCount - 1];
    // The window must reach more than slack past the previous end, and its first remaining word
    // must start no later than that limit. With "recogn" at 20 and slack 5, "recognition" at 19
    // followed by a word at 30 qualifies. A word that does not continue the old one needs a window
    // that starts on a word or before the last word's frame; otherwise the old word stays. Testing
    // firstWordStart first guards the dereference.
    const bool replacesLastWord =
        firstWordStart &&
        *std::max_element(currentFrames.begin(), currentFrames.end()) > previousEnd + slack &&
        currentFrames[*firstWordStart] <= previousEnd + slack && !previousLastWord.empty() &&
        !currentFirstWord.empty() && previousLastWord != currentFirstWord &&
        (currentFirstWord.starts_with(previousLastWord) || cutTailEnd == 0 ||
         currentFrames[0] < lastWordFrame);
    const std::size_t droppedPrevious = replacesLastWord ? previousCount - lastWordStart : 0;

    // Tokens of a replaced last word are left out here, so the final scan cannot count them as
    // repeats.
    const std::size_t keptCount = previousCount - droppedPrevious;
    const int lastKeptFrame = keptCount > 0 ? previousFrames[keptCount - 1] : -1;

    bool lastWordAlreadySuppressed = false;
    // Lists of unequal length count as nothing suppressed; they do not void the whole result as
    // the other lists do.
    if (suppressedPieces.size() == suppressedFrames.size()) {
        const auto suppressedWords =
            timedWords(suppressedPieces, suppressedFrames, suppressedPieces.size());
        lastWordAlreadySuppressed =
            holdsWordNear(suppressedWords, previousLastWord, lastWordFrame, tolerance);
    }

    // The window's copy of the previous last word goes, with what lies before it.
    if (droppedPrevious == 0 && !lastWordAlreadySuppressed && firstWordStart &&
        currentFirstWord == previousLastWord &&
        std::abs(currentFrames[*firstWordStart] - lastWordFrame) <= tolerance) {
        headEnd = wordEnd(pieces, *firstWordStart);
        // Marks after the copy go only if the previous text already ends in one, and they need not
        // be the same mark. After "think", the window's comma is new and stays.
        if (isPunctuationPiece(previousPieces[previousCount - 1]))
            while (headEnd < currentCount && isPunctuationPiece(pieces[headEnd]) &&
                   !startsWord(pieces, headEnd))
                ++headEnd;
    }

    // Tokens that repeat kept previous tokens one for one, near where they were heard.
    auto repeatsKeptToken = [&](std::size_t j) {
        for (std::size_t i = 0; i < keptCount; ++i)
            if (previousTokens[i] == currentTokens[j] &&
                std::abs(previousFrames[i] - currentFrames[j]) <= tolerance)
                return true;
        return false;
    };
    while (headEnd < currentCount) {
        if (isCoveredPunctuation(headEnd)) {
            ++headEnd;
            continue;
        }
        if (currentFrames[headEnd] > lastKeptFrame + slack) break;
        // A word goes whole or not at all: if one of its tokens has no kept match, the scan stops
        // before the word. A loose piece is judged alone.
        const std::size_t end =
            startsWord(pieces, headEnd) ? wordEnd(pieces, headEnd) : headEnd + 1;
        bool repeated = true;
        for (std::size_t j = headEnd; j < end && repeated; ++j) repeated = repeatsKeptToken(j);
        if (!repeated) break;
        headEnd = end;
    }
    return {droppedPrevious, headEnd};
}

}  // namespace velomir
