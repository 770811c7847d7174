#pragma once
// The word seam between a stream's text so far and a window that was decoded again from a
// little before the previous text's last word: which trailing previous tokens and which leading
// window tokens repeat each other. All frames are global encoder frames (counted from the start
// of the stream), so the window's frames must be shifted by its start frame before the call.
#include <cstddef>
#include <span>
#include <string>

namespace velomir {

struct WordSeamDrops {
    std::size_t droppedPrevious = 0;  // trailing previous tokens to remove (the whole last word)
    std::size_t droppedCurrent = 0;   // leading window tokens to remove
    bool operator==(const WordSeamDrops&) const = default;
};

// `lastWordStart` is the index of the previous text's last word (see
// TokenPieceWords::lastWordStartIndex). The suppressed pieces and frames are what the restarted
// decoder heard before its suppression boundary: a previous last word found among them is not
// taken for a repetition again. A word counts as repeated when its key equals an earlier word's
// within `tolerance` frames; `slack` frames bound how far past the previous text the repeated
// head may start. Inconsistent list lengths, a last word at index 0 or an empty window give
// {0, 0}.
WordSeamDrops reconcileWordSeam(std::span<const int> previousTokens,
                                std::span<const int> previousFrames, std::size_t lastWordStart,
                                std::span<const int> currentTokens,
                                std::span<const int> currentFrames,
                                std::span<const std::string> currentPieces,
                                std::span<const std::string> previousPieces,
                                std::span<const std::string> suppressedPieces,
                                std::span<const int> suppressedFrames, int slack, int tolerance);

}  // namespace velomir
