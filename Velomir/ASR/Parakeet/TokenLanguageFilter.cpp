/*
 * Replaces tokens in the wrong script, or French confusable ones, with the best fitting entry of
 * the top-K lists. Both entry points change token and confidence in place, and leave both alone
 * when an input is missing or no candidate fits. Candidates are ranked by raw logit, and just the
 * winner's logit is turned into a probability by softmaxShare, whose sum also covers the rejected
 * candidates.
 */
#include "Velomir/ASR/Parakeet/TokenLanguageFilter.hpp"

#include "Velomir/ASR/ASRConstants.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velomir::TokenLanguageFilter {
namespace {

// Removes the mark wherever it stands in the piece, not only in front, so that it can't count as a
// character outside the script.
std::string normalizedPiece(const std::string& piece) {
    return unicode::replacingOccurrences(piece, ASRConstants::wordBoundaryMarker, "");
}

// In the script, or only word marks (which belong to every script).
bool pieceFitsScript(const std::string& piece, Script script) {
    const std::string normalized = normalizedPiece(piece);
    return normalized.empty() || !hasCharacterOutside(script, normalized);
}

// The share of exp(logit - max) in the sum over all logits: NaN or 0 when the sum is not a
// positive number.
double softmaxShare(float logit, const std::vector<float>& logits, std::size_t count) {
    // Needs a count of at least 1 and at most the number of logits, since the result of
    // max_element is read at once. Both callers get here only after they have found a winner.
    const float largest = *std::max_element(logits.begin(), logits.begin() + count);
    // An infinite maximum would make the differences below infinity minus infinity, so NaN is
    // returned at once and the callers turn it into confidence 0.
    if (!std::isfinite(largest)) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    // Subtracting the maximum keeps each exponent at or below 0, so large logits can't overflow.
    // For logits 3, 1, 2 the share of 2 is exp(-1) / (1 + exp(-2) + exp(-1)), about 0.245.
    for (std::size_t i = 0; i < count; ++i) sum += std::exp(static_cast<double>(logits[i]) - largest);
    if (!(sum > 0)) return 0;
    return std::exp(static_cast<double>(logit) - largest) / sum;
}

}  // namespace

const std::set<int>& frenchConfusableTokenIds() {
    // Built on the first call and kept, so the returned reference stays valid between calls.
    static const std::set<int> ids = {
        506,  1502, 575,  1976, 2530, 1180, 3247, 1868, 1050, 7603, 1974, 5831, 1647, 3109, 924,
        4020, 4250, 1714, 4908, 4223, 6167, 2783, 4396, 3357, 4611, 3470, 6843, 4333, 4980, 1491,
        3592, 2681, 1960, 547,  2336, 750,  1842, 3285, 3629, 1103, 4384, 1535, 4421, 5726};
    return ids;
}

std::optional<std::pair<int, float>> bestCandidate(const std::vector<int>& topKIds,
                                                   const std::vector<float>& topKLogits,
                                                   const TokenVocabulary& vocabulary,
                                                   Script script) {
    // An id without a logit, or a logit without an id, is left out when the lists differ in
    // length.
    const std::size_t count = std::min(topKIds.size(), topKLogits.size());
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < count; ++i) {
        auto entry = vocabulary.find(topKIds[i]);
        // An id with no piece can't be checked against the script, so it is passed over.
        if (entry == vocabulary.end() || !pieceFitsScript(entry->second, script)) continue;
        if (!best || topKLogits[i] > topKLogits[*best]) best = i;
    }
    if (!best) return std::nullopt;
    const double share = softmaxShare(topKLogits[*best], topKLogits, count);
    const float probability = std::isnan(share) ? 0.0f : static_cast<float>(std::min(share, 1.0));
    return std::pair{topKIds[*best], probability};
}

void filterToken(int& token, float& confidence, const std::optional<std::vector<int>>& topKIds,
                 const std::optional<std::vector<float>>& topKLogits,
                 std::optional<Language> language, const TokenVocabulary* vocabulary,
                 int blankId) {
    // Blank is tested first because it marks the absence of a token and must survive any language
    // hint.
    if (token == blankId || !language || !vocabulary || !topKIds || !topKLogits || topKIds->empty())
        return;
    auto entry = vocabulary->find(token);
    if (entry == vocabulary->end()) return;
    // A token that already fits keeps its confidence too; the top-K lists are consulted only for a
    // misfit.
    if (pieceFitsScript(entry->second, script(*language))) return;
    auto candidate = bestCandidate(*topKIds, *topKLogits, *vocabulary, script(*language));
    if (!candidate) return;
    token = candidate->first;
    const float probability = candidate->second;
    confidence = std::isfinite(probability) ? std::clamp(probability, 0.0f, 1.0f) : 0.0f;
}

// Takes no language, so the caller decides when French applies. Unlike filterToken it replaces a
// token that is already in the Latin script, because the id alone condemns it.
void frenchRescue(int& token, float& confidence, const std::optional<std::vector<int>>& topKIds,
                  const std::optional<std::vector<float>>& topKLogits,
                  const TokenVocabulary* vocabulary, int blankId) {
    const auto& confusable = frenchConfusableTokenIds();
    if (token == blankId || !confusable.contains(token) || !topKIds || !topKLogits || !vocabulary)
        return;
    const std::size_t count = std::min(topKIds->size(), topKLogits->size());
    std::optional<std::size_t> winner;
    for (std::size_t i = 0; i < count; ++i) {
        const int id = (*topKIds)[i];
        // Skipping the whole confusable set keeps one confusable id from being swapped for
        // another, even when that one has the greatest logit.
        if (id == blankId || confusable.contains(id)) continue;
        auto entry = vocabulary->find(id);
        if (entry == vocabulary->end() || !pieceFitsScript(entry->second, Script::latin)) continue;
        if (!winner || (*topKLogits)[i] > (*topKLogits)[*winner]) winner = i;
    }
    if (!winner) return;
    token = (*topKIds)[*winner];
    const double share = softmaxShare((*topKLogits)[*winner], *topKLogits, topKLogits->size());
    // The comparison is false for NaN as well as for 0, so both give confidence 0.
    confidence = share > 0 ? static_cast<float>(share) : 0.0f;
}

}  // namespace velomir::TokenLanguageFilter
