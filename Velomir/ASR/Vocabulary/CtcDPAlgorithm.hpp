#pragma once
// Where a term's CTC tokens were most plausibly said: a Viterbi pass over the term's label
// lattice (blank, t1, blank, t2, ..., tN, blank; id -1 a wildcard matching any frames for free)
// in which the term may start at any frame. Tables have T + 1 rows (row t has seen frames
// 0 ..< t) and N + 1 columns (column m: the first m tokens done). A detection is (score per
// non-wildcard token, start frame, end frame one past its last token frame).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velomir::CtcDPAlgorithm {

// The score of an impossible path; at or below half of it a path counts as unreachable.
inline constexpr float NEG = -3.4028235e38f;
inline constexpr float unreachable = -1.7014117e38f;

enum class SymbolKind { token, blank, wildcard };
struct ExpandedSymbol {
    SymbolKind kind;
    int tokenId = 0;  // of a token
    bool operator==(const ExpandedSymbol&) const = default;
};

struct Detection {
    float score;
    std::int64_t startFrame;
    std::int64_t endFrame;
    bool operator==(const Detection&) const = default;
};

struct Tables {
    std::vector<std::vector<float>> score;
    std::vector<std::vector<std::int64_t>> start;
    std::vector<std::vector<std::int64_t>> end;
};

using Matrix = std::vector<std::vector<float>>;

std::vector<ExpandedSymbol> expand(const std::vector<int>& keywordTokens);
std::size_t nonWildcardCount(const std::vector<int>& keywordTokens);

// The largest working table (frames + 1 by lattice positions) the search builds; past it
// ASRError::processingFailed names the frames and tokens.
inline constexpr std::size_t maximumTableCells = std::size_t(1) << 26;

// A blank id outside the rows makes blank frames free; a token id outside them impossible.
Tables fillTables(const Matrix& logProbs, const std::vector<int>& keywordTokens, int blankId);

// The local maxima along time of the full-term score that reach `threshold` (the best row
// alone when none is a maximum), merged where they overlap when asked.
std::vector<Detection> findDetections(const Matrix& logProbs, const std::vector<int>& keywordTokens,
                                      bool mergeOverlaps, int blankId, float threshold);

// Sorted by start frame (stable), each detection that starts at or before the end of the one
// kept before it merged into it: the larger score, its start (the earlier one's on a tie), the
// later end.
std::vector<Detection> mergeOverlapping(std::vector<Detection> detections);

// The best alignment of the term inside frames [startFrame, endFrame) (clamped to the matrix),
// frames absolute; minus infinity at the clamped start when the window cannot hold the term.
Detection scoreWindow(const Matrix& logProbs, const std::vector<int>& keywordTokens, std::int64_t startFrame,
                      std::int64_t endFrame, int blankId);

}  // namespace velomir::CtcDPAlgorithm
