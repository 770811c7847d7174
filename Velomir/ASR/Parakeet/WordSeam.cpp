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
        return word.key == key && std::abs(word.frame - frame) <= tolerance;
    });
}

std::string keyOf(std::span<const std::string> pieces, std::size_t begin, std::size_t end) {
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
    const std::size_t n = previousTokens.size(), m = currentTokens.size();
    const std::size_t F = lastWordStart;
    if (F < 1 || F >= n || previousFrames.size() != n || previousPieces.size() != n || m < 1 ||
        currentFrames.size() != m || currentPieces.size() != m)
        return {};
    const auto& PF = previousFrames;
    const auto& CF = currentFrames;
    const auto& pieces = currentPieces;
    // A punctuation mark of the window that the previous text already covers in time.
    auto isCoveredPunctuation = [&](std::size_t x) {
        return isPunctuationPiece(pieces[x]) && !startsWord(pieces, x) && CF[x] <= PF[F];
    };

    // The tail of a word cut by the window start belongs to the previous text's words.
    const std::size_t cutTailEnd = continuationEnd(pieces, 0);
    std::size_t x = cutTailEnd;

    // Words of the window head that repeat a word before the previous last word.
    const std::vector<TimedWord> earlierWords = timedWords(previousPieces, previousFrames, F);
    while (x < m) {
        if (isCoveredPunctuation(x)) {
            ++x;
            continue;
        }
        if (!startsWord(pieces, x)) break;
        const std::size_t end = wordEnd(pieces, x);
        const std::string key = keyOf(pieces, x, end);
        if (CF[x] > PF[F] + slack || key.empty() || !holdsWordNear(earlierWords, key, CF[x], tolerance))
            break;
        x = end;
    }

    // The previous last word goes when the window heard it whole as a longer, different word
    // (it had been cut by the previous window's end).
    const std::string previousLastWord = keyOf(previousPieces, F, n);
    const std::string currentFirstWord = normalizedWordKey(firstWordPieces(pieces.subspan(x)));
    const std::optional<std::size_t> d = nextWordStart(pieces, x);
    const int previousEnd = PF[n - 1];
    const bool replacesLastWord =
        d && *std::max_element(CF.begin(), CF.end()) > previousEnd + slack &&
        CF[*d] <= previousEnd + slack && !previousLastWord.empty() && !currentFirstWord.empty() &&
        previousLastWord != currentFirstWord &&
        (currentFirstWord.starts_with(previousLastWord) || cutTailEnd == 0 || CF[0] < PF[F]);
    const std::size_t droppedPrevious = replacesLastWord ? n - F : 0;

    const std::size_t keptCount = n - droppedPrevious;
    const int lastKeptFrame = keptCount > 0 ? PF[keptCount - 1] : -1;

    bool lastWordAlreadySuppressed = false;
    if (suppressedPieces.size() == suppressedFrames.size()) {
        const auto suppressedWords =
            timedWords(suppressedPieces, suppressedFrames, suppressedPieces.size());
        lastWordAlreadySuppressed =
            holdsWordNear(suppressedWords, previousLastWord, PF[F], tolerance);
    }

    // The window's copy of the previous last word goes, with what lies before it.
    if (droppedPrevious == 0 && !lastWordAlreadySuppressed && d &&
        currentFirstWord == previousLastWord && std::abs(CF[*d] - PF[F]) <= tolerance) {
        x = wordEnd(pieces, *d);
        if (isPunctuationPiece(previousPieces[n - 1]))
            while (x < m && isPunctuationPiece(pieces[x]) && !startsWord(pieces, x)) ++x;
    }

    // Tokens that repeat kept previous tokens one for one, near where they were heard.
    auto repeatsKeptToken = [&](std::size_t j) {
        for (std::size_t i = 0; i < keptCount; ++i)
            if (previousTokens[i] == currentTokens[j] && std::abs(PF[i] - CF[j]) <= tolerance)
                return true;
        return false;
    };
    while (x < m) {
        if (isCoveredPunctuation(x)) {
            ++x;
            continue;
        }
        if (CF[x] > lastKeptFrame + slack) break;
        const std::size_t end = startsWord(pieces, x) ? wordEnd(pieces, x) : x + 1;
        bool repeated = true;
        for (std::size_t j = x; j < end && repeated; ++j) repeated = repeatsKeptToken(j);
        if (!repeated) break;
        x = end;
    }
    return {droppedPrevious, x};
}

}  // namespace velomir
