/*
 * Turns frames of CTC scores into text, either by taking the best id of each frame or by a prefix
 * beam search that can weigh words with a language model. Both work on a plain matrix; the
 * overloads for a model output copy it into one first. Both arrive at a list of ids with repeats
 * merged and blanks gone, which ctcTokensToText spells out. Beam scores are natural logs, so an
 * impossible alignment is minus infinity and two paths to one prefix are summed with logAddExp.
 */
#include "Velomir/ASR/Vocabulary/CtcDecoding.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

namespace velomir {
namespace {

constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();
const std::string kWordMark = "\u2581";

// Batch element 0 of [batch, frames, vocabulary].
CtcFrameMatrix framesOf(const coreml::MLMultiArray& output) {
    const auto& shape = output.shape();
    // A shape with zero frames passes this check and gives an empty matrix, which decodes to an
    // empty text.
    if (shape.size() != 3) throw ASRError::processingFailed("Unexpected CTC output rank for decoding");
    CtcFrameMatrix rows(std::size_t(shape[1]), std::vector<float>(std::size_t(shape[2]), 0.0f));
    for (std::int64_t t = 0; t < shape[1]; ++t)
        for (std::int64_t v = 0; v < shape[2]; ++v)
            rows[std::size_t(t)][std::size_t(v)] = float(output.value(std::vector<std::int64_t>{0, t, v}));
    return rows;
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string word;
    for (const auto& piece : pieces) word += piece;
    return word;
}

}  // namespace

std::string ctcTokensToText(const std::vector<int>& ids, const TokenVocabulary& vocabulary) {
    return displayText(vocabulary, ids);
}

std::vector<int> ctcCollapse(const std::vector<int>& frameIds, int blankId) {
    std::vector<int> emitted;
    int previous = -1;
    for (const int id : frameIds) {
        if (id != blankId && id != previous) emitted.push_back(id);
        // Blanks are remembered too, which is what lets a repeat through: with blank 4, frames 3 3
        // 4 3 1 1 give 3 3 1.
        previous = id;
    }
    return emitted;
}

std::string ctcGreedyDecode(const CtcFrameMatrix& logProbs, const TokenVocabulary& vocabulary, int blankId) {
    std::vector<int> best;
    // An empty row adds no id, so the frames on its two sides count as adjacent and equal ids
    // there merge.
    for (const auto& row : logProbs)
        if (!row.empty()) best.push_back(int(std::max_element(row.begin(), row.end()) - row.begin()));
    return ctcTokensToText(ctcCollapse(best, blankId), vocabulary);
}

std::string ctcGreedyDecode(const coreml::MLMultiArray& output, const TokenVocabulary& vocabulary, int blankId) {
    return ctcGreedyDecode(framesOf(output), vocabulary, blankId);
}

float CtcBeam::logAddExp(float a, float b) {
    // If both are minus infinity, a - m below would be NaN, hence the early returns. Otherwise the
    // larger term is factored out so that exp does not underflow: ln 0.25 and ln 0.5 give -0.693 +
    // ln(0.5 + 1) = -0.288, which is ln 0.75.
    if (a == kMinusInfinity) return b;
    if (b == kMinusInfinity) return a;
    const float m = std::max(a, b);
    return m + std::log(std::exp(a - m) + std::exp(b - m));
}

std::optional<int> CtcBeam::lastToken() const {
    if (prefix.empty()) return std::nullopt;
    return prefix.back();
}

std::string ctcBeamSearch(const CtcFrameMatrix& logProbs, const TokenVocabulary& vocabulary,
                          const CtcBeamSearchOptions& options) {
    if (logProbs.empty() || logProbs.front().empty()) return "";
    const std::size_t V = logProbs.front().size();
    const auto* lm = options.languageModel;
    // Beams in the order they are held (the first time their prefix was made), with an index.
    struct Beams {
        std::vector<CtcBeam> list;
        std::map<std::vector<int>, std::size_t> index;
        // The pointer holds until the next add, which may reallocate the list.
        CtcBeam* find(const std::vector<int>& prefix) {
            auto found = index.find(prefix);
            return found == index.end() ? nullptr : &list[found->second];
        }
        void add(CtcBeam beam) {
            index.emplace(beam.prefix, list.size());
            list.push_back(std::move(beam));
        }
    };
    Beams beams;
    // The empty prefix starts at log probability 0 on the blank side; it has no last token, so its
    // other side is impossible.
    beams.add(CtcBeam{{}, 0.0f, kMinusInfinity, 0.0f, {}, std::nullopt});

    for (const auto& x : logProbs) {
        if (x.size() != V) throw ASRError::processingFailed("CTC frames of different lengths");
        // A blank id outside the row makes blank paths impossible instead of reading past the row.
        const bool blankInRow = options.blankId >= 0 && std::size_t(options.blankId) < V;
        const float blankLP = blankInRow ? x[std::size_t(options.blankId)] : kMinusInfinity;
        std::vector<int> candidates;
        for (std::size_t v = 0; v < V; ++v)
            if (int(v) != options.blankId) candidates.push_back(int(v));
        // Stable, so equally likely tokens stay in id order and the cut below is repeatable.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](int a, int b) { return x[std::size_t(a)] > x[std::size_t(b)]; });
        candidates.resize(std::min(candidates.size(), std::size_t(std::max(options.tokenCandidates, 0))));

        Beams next;
        // A blank leaves the prefix unchanged. When the prefix is already in next, only the
        // probability is merged: the language model fields follow from the prefix alone, so the
        // first arrival's are right for both.
        const auto addBlank = [&](const CtcBeam& from, float p) {
            if (auto* beam = next.find(from.prefix)) beam->pBlank = CtcBeam::logAddExp(beam->pBlank, p);
            else next.add(CtcBeam{from.prefix, p, kMinusInfinity, from.lmScore, from.wordPieces, from.prevWord});
        };
        const auto addNonBlank = [&](const std::vector<int>& prefix, float p, const CtcBeam& made) {
            if (auto* beam = next.find(prefix)) beam->pNonBlank = CtcBeam::logAddExp(beam->pNonBlank, p);
            else next.add(CtcBeam{prefix, kMinusInfinity, p, made.lmScore, made.wordPieces, made.prevWord});
        };
        for (const auto& b : beams.list) {
            const float tb = b.total();
            addBlank(b, tb + blankLP);
            for (int c : candidates) {
                const float p = x[std::size_t(c)];
                CtcBeam extended{{}, 0, 0, b.lmScore, b.wordPieces, b.prevWord};
                if (lm) {
                    const auto piece = vocabulary.count(c) ? vocabulary.at(c) : std::string();
                    if (piece.starts_with(kWordMark)) {
                        const std::string finished = joined(b.wordPieces);
                        // A word is scored once the next word mark shows it is complete. The text
                        // is empty at the first word or after a bare mark, and then neither bonus
                        // nor score is added.
                        if (!finished.empty()) {
                            extended.lmScore += options.wordBonus +
                                                options.lmWeight * lm->score(finished, b.prevWord ? std::optional<std::string_view>(*b.prevWord) : std::nullopt);
                            extended.prevWord = finished;
                        }
                        const std::string rest = piece.substr(kWordMark.size());
                        extended.wordPieces = rest.empty() ? std::vector<std::string>{} : std::vector<std::string>{rest};
                    } else {
                        extended.wordPieces.push_back(piece);
                    }
                }
                auto longer = b.prefix;
                longer.push_back(c);
                // Repeating the last token without a blank between is still the same emission.
                // With prefix [3] and token 3, paths ending in 3 stay at [3], and those ending in
                // a blank go on to [3, 3].
                if (b.lastToken() == c) {
                    addNonBlank(b.prefix, b.pNonBlank + p, b);
                    addNonBlank(longer, b.pBlank + p, extended);
                } else {
                    addNonBlank(longer, tb + p, extended);
                }
            }
        }
        // Indices are sorted rather than beams, so the survivors can be moved out once the order
        // is known. A width of zero or less keeps no beam, and the result is an empty text.
        std::vector<std::size_t> order(next.list.size());
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return next.list[a].score() > next.list[b].score(); });
        order.resize(std::min(order.size(), std::size_t(std::max(options.beamWidth, 0))));
        Beams kept;
        for (std::size_t i : order) kept.add(std::move(next.list[i]));
        beams = std::move(kept);
    }

    // No word mark follows the last word, so it is scored here; this can change the ranking, which
    // is why the best beam is searched for afresh.
    for (auto& beam : beams.list) {
        const std::string word = joined(beam.wordPieces);
        if (lm && !word.empty())
            beam.lmScore += options.wordBonus +
                            options.lmWeight * lm->score(word, beam.prevWord ? std::optional<std::string_view>(*beam.prevWord) : std::nullopt);
    }
    const CtcBeam* best = nullptr;
    for (const auto& beam : beams.list)
        if (!best || beam.score() > best->score()) best = &beam;
    return best ? ctcTokensToText(best->prefix, vocabulary) : "";
}

std::string ctcBeamSearch(const coreml::MLMultiArray& output, const TokenVocabulary& vocabulary,
                          const CtcBeamSearchOptions& options) {
    return ctcBeamSearch(framesOf(output), vocabulary, options);
}

}  // namespace velomir
