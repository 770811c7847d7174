/*
 * Cuts and reweighs a list of logits in place and draws one index from what is left. An entry is
 * ruled out by setting it to −∞, a mark the later steps respect: it gets weight 0 and the penalty
 * passes over it. As the penalty comes after the cuts, it changes the odds among the survivors but
 * not which entries survive.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxNanoSampler.hpp"

#include "Velomir/TTS/Chatterbox/ChatterboxSampler.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace velomir {

namespace {

constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

// exp(logit − largest) in single precision, 0 for −∞ entries.
std::vector<float> softmaxWeights(const std::vector<float>& logits) {
    // Subtracting the largest logit makes the top weight exp(0) = 1, which keeps large finite
    // logits from overflowing. The weights are not normalized, so callers work with their sum.
    float largest = minusInfinity;
    for (const float logit : logits) largest = std::max(largest, logit);
    std::vector<float> weights(logits.size(), 0.0f);
    for (std::size_t v = 0; v < logits.size(); ++v)
        if (logits[v] != minusInfinity) weights[v] = std::exp(logits[v] - largest);
    return weights;
}

// Needs topK from 1 to the list's size. nth_element works on a copy, because it reorders entries
// and an index here is a token id. For {5, 3, 3, 1} and topK 2 the threshold is 3, so three
// entries stay.
void keepTopK(std::vector<float>& logits, int topK) {
    std::vector<float> sorted = logits;
    std::nth_element(sorted.begin(), sorted.begin() + (topK - 1), sorted.end(), std::greater<>());
    const float threshold = sorted[static_cast<std::size_t>(topK - 1)];
    for (float& logit : logits)
        if (logit < threshold) logit = minusInfinity;
}

void keepNucleus(std::vector<float>& logits, float topP) {
    const std::vector<float> weights = softmaxWeights(logits);
    const float sum = std::accumulate(weights.begin(), weights.end(), 0.0f);
    std::vector<std::size_t> order(logits.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A stable sort keeps equal weights in index order, so ties at the cut are settled the same
    // way each time.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return weights[a] > weights[b]; });
    float mass = 0.0f;
    for (std::size_t k = 0; k < order.size(); ++k) {
        mass += weights[order[k]] / sum;
        // The entry that reaches topP is itself kept, so one survives even at topP 0. If rounding
        // keeps the mass below topP, nothing is cut.
        if (mass >= topP) {
            for (std::size_t later = k + 1; later < order.size(); ++later) logits[order[later]] = minusInfinity;
            return;
        }
    }
}

}  // namespace

void shapeNanoLogits(std::vector<float>& logits, std::span<const int> history,
                     const ChatterboxNanoSamplingSettings& settings) {
    if (settings.temperature > 0.0f && settings.temperature != 1.0f) {
        const float factor = 1.0f / settings.temperature;
        for (float& logit : logits) logit *= factor;
    }
    if (settings.topK > 0 && static_cast<std::size_t>(settings.topK) < logits.size()) keepTopK(logits, settings.topK);
    if (settings.topP < 1.0f && !logits.empty()) keepNucleus(logits, settings.topP);
    if (settings.repetitionPenalty != 1.0f) {
        std::unordered_set<int> seen;
        for (const int token : history) {
            // insert reports a repeated token, so a token is penalized once however often it
            // occurs; ids outside the list are passed over before they can index it.
            if (token < 0 || static_cast<std::size_t>(token) >= logits.size() || !seen.insert(token).second) continue;
            float& logit = logits[static_cast<std::size_t>(token)];
            if (!std::isfinite(logit)) continue;
            // For a penalty above 1 both branches lower the logit: at 1.2, 2.4 becomes 2.0 and
            // −1.0 becomes −1.2.
            logit = logit >= 0.0f ? logit / settings.repetitionPenalty : logit * settings.repetitionPenalty;
        }
    }
}

int sampleNanoToken(std::vector<float>& logits, std::span<const int> history, SplitMix64& random,
                    const ChatterboxNanoSamplingSettings& settings) {
    shapeNanoLogits(logits, history, settings);
    const std::vector<float> weights = softmaxWeights(logits);
    const float sum = std::accumulate(weights.begin(), weights.end(), 0.0f);
    // Scaling the draw by the sum saves normalizing the weights.
    float target = sum * static_cast<float>(ChatterboxRandom::uniform(random));
    int lastPositive = 0;
    for (std::size_t v = 0; v < weights.size(); ++v) {
        if (!(weights[v] > 0.0f)) continue;
        lastPositive = static_cast<int>(v);
        target -= weights[v];
        if (target <= 0.0f) return lastPositive;
    }
    // Reached when rounding leaves a little of target after the last weight, or when no weight is
    // positive, in which case the result is 0.
    return lastPositive;
}

}  // namespace velomir
