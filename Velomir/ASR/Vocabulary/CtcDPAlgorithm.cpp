/*
 * Aligns a keyword's tokens with a matrix of per-frame log probabilities by dynamic programming.
 * The keyword is expanded into a lattice with blanks around its tokens, and fillTables carries the
 * best score through it frame by frame, together with the start and end frames of the path.
 * findDetections reads the full-keyword column of those tables for peaks along time and may merge
 * them, while scoreWindow runs the same tables over a slice and keeps one best row. Scores are
 * divided by the number of non-wildcard tokens, so keywords of different lengths can be compared.
 */
#include "Velomir/ASR/Vocabulary/CtcDPAlgorithm.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ASR/Vocabulary/ContextBiasingConstants.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace velomir::CtcDPAlgorithm {

// N tokens give 2N + 1 symbols, and token m, counted from 1, sits at index 2m - 1 with its blank
// at 2m. fillTables relies on these positions.
std::vector<ExpandedSymbol> expand(const std::vector<int>& keywordTokens) {
    std::vector<ExpandedSymbol> symbols{{SymbolKind::blank}};
    for (int id : keywordTokens) {
        if (id == ContextBiasingConstants::wildcardTokenId) symbols.push_back({SymbolKind::wildcard});
        else symbols.push_back({SymbolKind::token, id});
        symbols.push_back({SymbolKind::blank});
    }
    return symbols;
}

std::size_t nonWildcardCount(const std::vector<int>& keywordTokens) {
    return std::size_t(std::count_if(keywordTokens.begin(), keywordTokens.end(),
                                     [](int id) { return id != ContextBiasingConstants::wildcardTokenId; }));
}

namespace {

// Whether the blank between two symbols may be left out. Equal neighbours need it, since CTC
// collapses a repeated token into one, and so do two wildcards. A blank is never entered this way,
// as that would jump over a token.
bool skipAllowed(const ExpandedSymbol& into, const ExpandedSymbol& from) {
    switch (into.kind) {
    case SymbolKind::token: return from.kind == SymbolKind::wildcard || (from.kind == SymbolKind::token && from.tokenId != into.tokenId);
    case SymbolKind::wildcard: return from.kind != SymbolKind::wildcard;
    case SymbolKind::blank: return false;
    }
    return false;
}

float emission(const ExpandedSymbol& symbol, const std::vector<float>& row, int blankId) {
    const auto inRow = [&](int id) { return id >= 0 && std::size_t(id) < row.size(); };
    switch (symbol.kind) {
    case SymbolKind::token: return inRow(symbol.tokenId) ? row[std::size_t(symbol.tokenId)] : NEG;
    case SymbolKind::blank: return inRow(blankId) ? row[std::size_t(blankId)] : 0.0f;
    case SymbolKind::wildcard: return 0.0f;
    }
    return NEG;
}

// A keyword of wildcards alone has nothing to average over; 1 avoids dividing by zero.
float normOf(const std::vector<int>& keywordTokens) {
    const auto count = nonWildcardCount(keywordTokens);
    return count == 0 ? 1.0f : float(count);
}

}  // namespace

Tables fillTables(const Matrix& logProbs, const std::vector<int>& keywordTokens, int blankId) {
    const std::size_t T = logProbs.size(), N = keywordTokens.size();
    const auto symbols = expand(keywordTokens);
    const std::size_t S = symbols.size();
    // Dividing the limit keeps the product from overflowing, and S is at least 1. Ten tokens give
    // S = 21, so T + 1 may reach 3195660.
    if (T + 1 > maximumTableCells / S)
        throw ASRError::processingFailed("CTC alignment too large: " + std::to_string(T) + " frames, " +
                                         std::to_string(N) + " tokens");
    std::vector<std::vector<float>> alpha(T + 1, std::vector<float>(S, NEG));
    std::vector<std::vector<std::int64_t>> begin(T + 1, std::vector<std::int64_t>(S, 0)), end = begin;
    Tables tables{std::vector<std::vector<float>>(T + 1, std::vector<float>(N + 1, NEG)),
                  std::vector<std::vector<std::int64_t>>(T + 1, std::vector<std::int64_t>(N + 1, 0)), {}};
    tables.end = tables.start;
    // Waiting before the keyword costs nothing at any row, which is what lets it start at any
    // frame; the start recorded here is inherited by the path that leaves from it.
    for (std::size_t t = 0; t <= T; ++t) {
        alpha[t][0] = 0.0f;
        begin[t][0] = std::int64_t(t);
        tables.score[t][0] = 0.0f;
    }
    if (N == 0) return tables;
    for (std::size_t t = 1; t <= T; ++t) {
        // Row t consumes frame t - 1, so row 0 stands for no frames seen.
        const auto& row = logProbs[t - 1];
        for (std::size_t s = 1; s < S; ++s) {
            const float stay = alpha[t - 1][s], advance = alpha[t - 1][s - 1];
            const float skip = s >= 2 && skipAllowed(symbols[s], symbols[s - 2]) ? alpha[t - 1][s - 2] : NEG;
            std::size_t from = s;
            float best = stay;
            // Strict comparisons settle ties in favour of staying, then advancing, so a path
            // already under way keeps its earlier start.
            if (advance > best) {
                best = advance;
                from = s - 1;
            }
            if (skip > best) {
                best = skip;
                from = s - 2;
            }
            // Leaves the cell at NEG. Adding another NEG emission to it would overflow to minus
            // infinity.
            if (best <= unreachable) continue;
            alpha[t][s] = emission(symbols[s], row, blankId) + best;
            begin[t][s] = begin[t - 1][from];
            // Trailing blanks do not move the end. A token said at frame 3 is entered at row 4
            // with start 3 and end 4, and the rows after it keep both.
            end[t][s] = symbols[s].kind == SymbolKind::blank ? end[t - 1][from] : std::int64_t(t);
        }
        for (std::size_t m = 1; m <= N; ++m) {
            const std::size_t inside = 2 * m - 1, after = 2 * m;
            // The first m tokens are done either while still in token m or in the blank after it;
            // a tie goes to the token.
            const std::size_t taken = alpha[t][inside] >= alpha[t][after] ? inside : after;
            tables.score[t][m] = alpha[t][taken];
            tables.start[t][m] = begin[t][taken];
            tables.end[t][m] = end[t][taken];
        }
    }
    return tables;
}

std::vector<Detection> findDetections(const Matrix& logProbs, const std::vector<int>& keywordTokens,
                                      bool mergeOverlaps, int blankId, float threshold) {
    const std::size_t T = logProbs.size(), N = keywordTokens.size();
    // Each token takes at least one frame, so fewer frames than tokens cannot hold the keyword.
    if (N == 0 || T == 0 || T < N) return {};
    const Tables tables = fillTables(logProbs, keywordTokens, blankId);
    const float norm = normOf(keywordTokens);
    const auto c = [&](std::size_t i) { return tables.score[i][N] / norm; };
    const auto at = [&](std::size_t i) { return Detection{c(i), tables.start[i][N], tables.end[i][N]}; };
    std::vector<Detection> found;
    for (std::size_t i = N; i <= T; ++i) {
        const float value = c(i);
        const float previous = i > N ? c(i - 1) : NEG;
        const float next = i < T ? c(i + 1) : NEG;
        // Accepting an equal previous row but not an equal next one reports a plateau once, at its
        // last row. NEG beyond both ends lets the first and last rows be peaks too.
        if (previous <= value && next < value && value >= threshold) found.push_back(at(i));
    }
    if (found.empty()) {
        std::size_t best = N;
        // A NaN neighbour fails the comparisons above and can hide a peak. Here a NaN held as best
        // gives way to the first number, since a plain greater-than would never replace it.
        for (std::size_t i = N + 1; i <= T; ++i)
            if (c(i) > c(best) || (std::isnan(c(best)) && !std::isnan(c(i)))) best = i;
        if (c(best) >= threshold) found.push_back(at(best));
    }
    return mergeOverlaps ? mergeOverlapping(std::move(found)) : found;
}

std::vector<Detection> mergeOverlapping(std::vector<Detection> detections) {
    std::stable_sort(detections.begin(), detections.end(),
                     [](const Detection& a, const Detection& b) { return a.startFrame < b.startFrame; });
    std::vector<Detection> merged;
    for (const auto& detection : detections) {
        // Ends are exclusive, yet touching spans merge as well: 0 to 10 and 10 to 12 become 0 to
        // 12.
        if (!merged.empty() && merged.back().endFrame >= detection.startFrame) {
            Detection& last = merged.back();
            // The start follows the better score, so it can move later: -2 over 0 to 10 with -1
            // over 8 to 20 gives -1 over 8 to 20.
            const std::int64_t start = detection.score > last.score ? detection.startFrame : last.startFrame;
            last = {std::max(last.score, detection.score), start, std::max(last.endFrame, detection.endFrame)};
        } else {
            merged.push_back(detection);
        }
    }
    return merged;
}

Detection scoreWindow(const Matrix& logProbs, const std::vector<int>& keywordTokens, std::int64_t startFrame,
                      std::int64_t endFrame, int blankId) {
    const std::int64_t lo = std::max<std::int64_t>(startFrame, 0);
    const std::int64_t hi = std::min<std::int64_t>(endFrame, std::int64_t(logProbs.size()));
    const float minusInfinity = -std::numeric_limits<float>::infinity();
    const std::size_t N = keywordTokens.size();
    // lo >= hi is tested before the subtraction is cast to unsigned, where a negative length would
    // look huge.
    if (N == 0 || lo >= hi || std::size_t(hi - lo) < N) return {minusInfinity, lo, lo};
    const Matrix slice(logProbs.begin() + lo, logProbs.begin() + hi);
    const Tables tables = fillTables(slice, keywordTokens, blankId);
    std::size_t best = N;
    // On a tie the earliest row stays, unlike the plateau rule in findDetections.
    for (std::size_t i = N + 1; i <= slice.size(); ++i)
        if (tables.score[i][N] > tables.score[best][N]) best = i;
    const auto count = nonWildcardCount(keywordTokens);
    const float score = count == 0 ? tables.score[best][N] : tables.score[best][N] / float(count);
    // The tables count frames from the slice's start. With a window from 2 to 6 and the token at
    // frame 3, they hold 1 and 2, and adding lo gives 3 and 4.
    return {score, lo + tables.start[best][N], lo + tables.end[best][N]};
}

}  // namespace velomir::CtcDPAlgorithm
