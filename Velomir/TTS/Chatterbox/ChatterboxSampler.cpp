/*
 * Draws one token index from a list of logits and supplies the uniform and normal values behind
 * it. Each filter works on the probabilities left by the one before and rescales them to sum to 1,
 * so the final walk can use a single uniform. The generator belongs to the caller and moves on
 * with each draw, so the order of calls decides the results.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxSampler.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

namespace velomir {

double ChatterboxRandom::uniform(SplitMix64& random) { return random.nextUniform53(); }

float ChatterboxRandom::normal(SplitMix64& random) {
    // Drawn in separate statements because the order of evaluation inside one expression is not
    // fixed, and swapping the two would change the value.
    const double u1 = uniform(random);
    const double u2 = uniform(random);
    return static_cast<float>(std::sqrt(-2.0 * std::log(std::max(u1, 1e-12))) * std::cos(6.283185307179586 * u2));
}

int sampleToken(std::vector<float>& logits, std::span<const int> history, SplitMix64& random,
                const ChatterboxSamplingSettings& settings) {
    const std::size_t size = logits.size();
    if (settings.repetitionPenalty != 1.0f) {
        std::unordered_set<int> seen;
        for (const int token : history) {
            if (token < 0 || static_cast<std::size_t>(token) >= size || !seen.insert(token).second) continue;
            float& logit = logits[static_cast<std::size_t>(token)];
            // Dividing a negative logit would raise it, so it is multiplied: with a penalty of 2,
            // 3 becomes 1.5 and -3 becomes -6.
            logit = logit >= 0.0f ? logit / settings.repetitionPenalty : logit * settings.repetitionPenalty;
        }
    }
    if (settings.temperature != 1.0f) {
        const float factor = 1.0f / std::max(settings.temperature, 1e-6f);
        for (float& logit : logits) logit *= factor;
    }
    // Returns before the uniform is drawn, so empty logits leave the generator where it was.
    if (size == 0) return 0;

    std::vector<float> probabilities(size);
    const float largest = *std::max_element(logits.begin(), logits.end());
    float sum = 0.0f;
    for (std::size_t v = 0; v < size; ++v) {
        // With the largest subtracted no exponent is above 0, so exp cannot overflow even for
        // logits of 2e6.
        probabilities[v] = std::exp(logits[v] - largest);
        sum += probabilities[v];
    }
    for (float& p : probabilities) p /= sum;

    if (settings.minP > 0.0f) {
        const float threshold = settings.minP * *std::max_element(probabilities.begin(), probabilities.end());
        float kept = 0.0f;
        for (float& p : probabilities) {
            if (p < threshold) p = 0.0f;
            kept += p;
        }
        for (float& p : probabilities) p /= kept;
    }

    if (settings.topP < 1.0f) {
        std::vector<std::size_t> order(size);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return probabilities[a] > probabilities[b]; });
        float mass = 0.0f;
        for (std::size_t k = 0; k < size; ++k) {
            mass += probabilities[order[k]];
            // The token that crosses topP is kept: at 0.9, masses 0.5, 0.8, 0.95 keep three.
            if (mass >= settings.topP) {
                for (std::size_t later = k + 1; later < size; ++later) probabilities[order[later]] = 0.0f;
                break;
            }
        }
        for (float& p : probabilities) p /= mass;
    }

    float u = static_cast<float>(ChatterboxRandom::uniform(random));
    int lastPositive = 0;
    for (std::size_t v = 0; v < size; ++v) {
        // Without this skip, a uniform of exactly 0 would pick a dropped token.
        if (!(probabilities[v] > 0.0f)) continue;
        lastPositive = static_cast<int>(v);
        u -= probabilities[v];
        if (u <= 0.0f) return static_cast<int>(v);
    }
    // Rounding can leave u just above 0 after the last token.
    return lastPositive;
}

}  // namespace velomir
