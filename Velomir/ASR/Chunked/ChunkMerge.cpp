/*
 * Joins the token lists of overlapping chunks into one without doubling or splitting words at the
 * seams. Lists are folded left to right: each pair is aligned on tokens that agree in id and time,
 * first as one long run, then as a common subsequence, and is cut at the middle of the overlap
 * when nothing aligns. Word-start ids and the case-fold map, both derived from the vocabulary,
 * refine the cuts and the matching; without them the merge works on bare ids and times.
 */
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ASR/Chunked/ChunkVocabulary.hpp"
#include "Velomir/ASR/LongestCommonSubsequence.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace velomir {

namespace {

constexpr double frameSeconds = 0.08;

using Tokens = std::vector<ChunkToken>;
using IndexedToken = ChunkProcessor::IndexedToken;
using WordBoundaryTokenIds = ChunkProcessor::WordBoundaryTokenIds;

// Keeps the position in the full list, so a match found inside an overlap window can be traced
// back to it.
IndexedToken indexed(const Tokens& tokens, size_t k) {
    const double start = tokens[k].timestamp * frameSeconds;
    return {int(k), tokens[k], start, start + frameSeconds};
}

// Dereferences the optional, so callers must first check that the boundary set exists.
bool isBoundary(const WordBoundaryTokenIds& boundaries, const ChunkToken& token) {
    return boundaries->contains(token.token);
}

// An empty or reversed range appends nothing, which lets callers pass a begin at the end of the
// list.
void append(Tokens& out, const Tokens& from, size_t begin, size_t end) {
    if (begin < end) out.insert(out.end(), from.begin() + long(begin), from.begin() + long(end));
}

// The first position at or after `from` whose token may open a cut; `none` when there is none.
size_t nextBoundary(const Tokens& tokens, size_t from, const WordBoundaryTokenIds& boundaries,
                    size_t none) {
    for (size_t k = from; k < tokens.size(); ++k)
        if (isBoundary(boundaries, tokens[k])) return k;
    return none;
}

struct Pair {
    size_t left, right;  // positions in the left and right lists
};

// Joins the lists along matched pairs: matched tokens and the fuller gap between two matches
// come from the left, then the right list's tail, cut so that no word is split or doubled.
Tokens stitchMatchedTokens(const Tokens& left, const Tokens& right, const std::vector<Pair>& pairs,
                           const WordBoundaryTokenIds& boundaries) {
    // Pairs must be non-empty and strictly rising on both sides; otherwise the unsigned gap sizes
    // below would wrap around.
    Tokens out;
    append(out, left, 0, pairs.front().left);
    for (size_t k = 0; k < pairs.size(); ++k) {
        out.push_back(left[pairs[k].left]);
        if (k + 1 == pairs.size()) break;
        // Gaps arise from common-subsequence pairs, as a contiguous run has none. Two unmatched
        // tokens on the left against three on the right take the right's three; a tie stays with
        // the left.
        const size_t leftGap = pairs[k + 1].left - pairs[k].left - 1;
        const size_t rightGap = pairs[k + 1].right - pairs[k].right - 1;
        if (rightGap > leftGap)
            append(out, right, pairs[k].right + 1, pairs[k + 1].right);
        else
            append(out, left, pairs[k].left + 1, pairs[k + 1].left);
    }

    const size_t lastLeft = pairs.back().left, lastRight = pairs.back().right;
    const size_t r = lastRight + 1;
    if (r >= right.size()) return out;
    // The tail opens a new word, or there is no word information, so it can follow the last match
    // directly.
    if (!boundaries || isBoundary(boundaries, right[r])) {
        append(out, right, r, right.size());
        return out;
    }
    // The right tail continues a word that began at or before the last match: take that word
    // whole from the right list when both sides know where it starts.
    for (size_t s = lastRight + 1; s-- > 0;) {
        // Left "and cat" and right "cat s sat", matched on "cat": the tail starts with "s", the
        // walk back finds the right's "cat", the left's "cat" is erased, and "cat s sat" is
        // appended, giving "and cats sat".
        if (!isBoundary(boundaries, right[s])) continue;
        const auto lastWordStart = std::find_if(out.rbegin(), out.rend(), [&](const ChunkToken& t) {
            return isBoundary(boundaries, t);
        });
        if (lastWordStart == out.rend()) break;
        // base() points one past the found token, so prev() steps back onto the word start and
        // erases it as well.
        out.erase(std::prev(lastWordStart.base()), out.end());
        append(out, right, s, right.size());
        return out;
    }
    // No common word start is known, so the left finishes its own word and the right resumes at
    // its next word.
    const size_t leftWordEnd = nextBoundary(left, lastLeft + 1, boundaries, left.size());
    append(out, left, lastLeft + 1, leftWordEnd);
    // If the right has no later word start, the fallback r keeps its whole tail instead of
    // dropping it.
    append(out, right, nextBoundary(right, r, boundaries, r), right.size());
    return out;
}

// Times are compared in whole frames (the cut in half frames), so the rounding of frame times
// in seconds can never put a token on the wrong side.
Tokens cutAtMidpoint(const Tokens& left, const Tokens& right, int leftEndFrame,
                     int rightStartFrame, const WordBoundaryTokenIds& boundaries) {
    // Twice the cut frame, which keeps half frames exact. A left end of 37 and a right start of 31
    // give 68, a cut at frame 34; a token at 34 counts as after the cut.
    const int64_t doubledCut = int64_t(leftEndFrame) + rightStartFrame;
    const auto firstFrom = [doubledCut](const Tokens& tokens) {
        size_t k = 0;
        while (k < tokens.size() && 2 * int64_t(tokens[k].timestamp) < doubledCut) ++k;
        return k;
    };
    size_t i = firstFrom(left), j = firstFrom(right);
    if (boundaries) {
        // A cut inside a left word moves on to that word's end, or to the end of the list if no
        // word follows. At i = 0 nothing is kept from the left, so there is no word to finish.
        if (i > 0 && i < left.size()) i = nextBoundary(left, i, boundaries, left.size());
        // Skips the rest of a right word whose beginning was cut off; with no later word start the
        // cut stays where it was.
        if (j > 0 && j < right.size()) j = nextBoundary(right, j, boundaries, j);
    }
    Tokens out;
    append(out, left, 0, i);
    append(out, right, j, right.size());
    return out;
}

}  // namespace

bool ChunkProcessor::hasWordCharacter(const std::string& piece) {
    // The word mark U+2581 counts as a symbol, so a marked comma has no word character, and
    // neither has an empty piece.
    for (char32_t c : unicode::codePoints(piece))
        if (!unicode::isPunctuation(c) && !unicode::isSymbol(c)) return true;
    return false;
}

ChunkProcessor::WordBoundaryTokenIds ChunkProcessor::wordBoundaryTokenIds(
    const TokenVocabulary& vocabulary) {
    // No set at all, unlike an empty one, tells the merge to cut purely by time.
    if (vocabulary.empty()) return std::nullopt;
    std::unordered_set<int> ids;
    // Punctuation may open a cut as well. The empty check comes first because an empty piece has
    // no word character and would otherwise pass as punctuation.
    for (const auto& [id, piece] : vocabulary)
        if (!piece.empty() && (chunked::opensWord(piece) || !hasWordCharacter(piece)))
            ids.insert(int(id));
    return ids;
}

ChunkProcessor::CaseFoldMap ChunkProcessor::caseFoldTokenMap(const TokenVocabulary& vocabulary) {
    if (vocabulary.empty()) return std::nullopt;
    // Ordered by id so the canonical choice does not depend on the hash order.
    std::map<std::string, std::vector<std::pair<int64_t, const std::string*>>> groups;
    // Holds pointers into the caller's vocabulary, so no piece is copied.
    std::map<int64_t, const std::string*> byId;
    for (const auto& [id, piece] : vocabulary) byId.emplace(id, &piece);
    for (const auto& [id, piece] : byId) groups[unicode::lowercased(*piece)].push_back({id, piece});

    std::unordered_map<int, int> map;
    for (const auto& [lowered, members] : groups) {
        if (members.size() < 2) continue;
        // The all-lower-case member wins if there is one: ids 2 "the" and 3 "The" both map to 2.
        // "Xy" 20 and "XY" 21 have none, so both map to 20.
        int64_t canonical = members.front().first;  // the smallest id
        for (const auto& [id, piece] : members)
            if (*piece == lowered) {
                canonical = id;
                break;
            }
        // The canonical id maps to itself too, because the matcher needs to find both tokens in
        // the map.
        for (const auto& member : members) map[int(member.first)] = int(canonical);
    }
    if (map.empty()) return std::nullopt;
    return map;
}

std::vector<ChunkToken> ChunkProcessor::mergeChunkTokens(
    const std::vector<ChunkToken>& left, const std::vector<ChunkToken>& right,
    const WordBoundaryTokenIds& boundaries, const CaseFoldMap& caseFoldMap) const {
    if (left.empty()) return right;
    if (right.empty()) return left;
    // One frame past the last token's start; its duration is not consulted. Left ending at frame
    // 10 and right starting at 11 do not overlap and are simply joined.
    const int leftEndFrame = left.back().timestamp + 1;
    const int rightStartFrame = right.front().timestamp;
    if (leftEndFrame <= rightStartFrame) {
        Tokens out = left;
        append(out, right, 0, right.size());
        return out;
    }

    // The overlap windows: left tokens ending less than one overlap before the right list
    // starts, right tokens starting less than one overlap after the left list ends.
    std::vector<IndexedToken> a, b;
    for (size_t k = 0; k < left.size(); ++k)
        if ((left[k].timestamp + 1 - rightStartFrame) * frameSeconds > -overlapSeconds)
            a.push_back(indexed(left, k));
    for (size_t k = 0; k < right.size(); ++k)
        if ((right[k].timestamp - leftEndFrame) * frameSeconds < overlapSeconds)
            b.push_back(indexed(right, k));
    // A single token on either side is too little to align, so time alone decides.
    if (a.size() < 2 || b.size() < 2)
        return cutAtMidpoint(left, right, leftEndFrame, rightStartFrame, boundaries);

    // With a 2 s overlap this is 1 s: equal tokens 12 frames apart (0.96 s) match, 13 frames apart
    // (1.04 s) do not.
    const double tolerance = overlapSeconds / 2;
    const auto tokensMatch = [&](const IndexedToken& x, const IndexedToken& y) {
        bool same = x.token.token == y.token.token;
        if (!same && caseFoldMap && !caseFoldMap->empty()) {
            const auto fx = caseFoldMap->find(x.token.token), fy = caseFoldMap->find(y.token.token);
            same = fx != caseFoldMap->end() && fy != caseFoldMap->end() && fx->second == fy->second;
        }
        return same && std::abs(x.token.timestamp - y.token.timestamp) * frameSeconds < tolerance;
    };

    // Longest run of consecutive matches over all pairs of starting points; the strict comparison
    // keeps the earliest run when lengths tie.
    size_t bestI = 0, bestJ = 0, bestLength = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j) {
            size_t length = 0;
            while (i + length < a.size() && j + length < b.size() &&
                   tokensMatch(a[i + length], b[j + length]))
                ++length;
            if (length > bestLength) bestI = i, bestJ = j, bestLength = length;
        }

    std::vector<Pair> pairs;
    // The run must cover about half of the left window: 4 or 5 tokens need 2. Raising the size to
    // 3 makes a window of two need one match rather than resting on 2 / 2 alone.
    if (bestLength > 0 && bestLength >= std::max<size_t>(a.size(), 3) / 2) {
        for (size_t k = 0; k < bestLength; ++k)
            pairs.push_back({size_t(a[bestI + k].index), size_t(b[bestJ + k].index)});
    } else {
        // Short runs fall back to matches that may have gaps between them. Their indices refer to
        // the windows and are translated to full-list positions here.
        for (const SequenceMatch& match : longestCommonSubsequence(a, b, tokensMatch))
            pairs.push_back({size_t(a[size_t(match.leftStartIndex)].index),
                             size_t(b[size_t(match.rightStartIndex)].index)});
    }
    if (pairs.empty())
        return cutAtMidpoint(left, right, leftEndFrame, rightStartFrame, boundaries);
    return stitchMatchedTokens(left, right, pairs, boundaries);
}

std::vector<ChunkToken> ChunkProcessor::mergeChunkLists(std::vector<std::vector<ChunkToken>> lists,
                                                        const WordBoundaryTokenIds& boundaries,
                                                        const CaseFoldMap& caseFoldMap) const {
    if (lists.empty()) return {};
    // The lists must come in time order, since each one is merged onto the end of everything
    // before it.
    Tokens merged = std::move(lists.front());
    for (size_t k = 1; k < lists.size(); ++k)
        merged = mergeChunkTokens(merged, lists[k], boundaries, caseFoldMap);
    return merged;
}

std::vector<ChunkToken> ChunkProcessor::enforceMonotonicTimestamps(std::vector<ChunkToken> tokens) {
    // Stitching can place a right token after a left one with a later time. The running maximum
    // lifts frames 10, 12, 11, 13 to 10, 12, 12, 13 and leaves order, confidence and duration
    // alone.
    for (size_t k = 1; k < tokens.size(); ++k)
        tokens[k].timestamp = std::max(tokens[k].timestamp, tokens[k - 1].timestamp);
    return tokens;
}

}  // namespace velomir
