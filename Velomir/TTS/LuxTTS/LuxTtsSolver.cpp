/*
 * Pure functions with no shared state, which compute the decoder's times, lengths, token indices
 * and steps.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsSolver.hpp"

#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"

#include <algorithm>
#include <cmath>

namespace velomir::LuxTtsSolver {

std::vector<double> timeSteps(int count, double shift) {
    // A count of zero or less still yields one entry, 0.
    std::vector<double> steps(std::size_t(std::max(count, 0)) + 1);
    for (int j = 0; j <= count; ++j) {
        const double u = count > 0 ? double(j) / double(count) : 0.0;
        steps[std::size_t(j)] = shift * u / ((shift - 1) * u + 1);
    }
    return steps;
}

long long estimateFeaturesLength(long long promptFrames, long long promptTokens, long long textTokens, double speed) {
    // Dividing as doubles keeps the fraction: 100 frames, 40 tokens, 30 text tokens and speed 2
    // give 37.5, rounded up to 38, so 138.
    const double generated = std::ceil(double(promptFrames) / double(promptTokens) * double(textTokens) / speed);
    return promptFrames + (long long)generated;
}

std::vector<int> tokenIndices(int tokenCount, int featuresLength) {
    const int perToken = tokenCount > 0 ? featuresLength / tokenCount : 0;
    // Also catches zero tokens and a negative length, before the length becomes a vector size.
    if (perToken < 1) throw LuxTtsError::degenerateDuration(featuresLength, tokenCount);
    std::vector<int> indices(std::size_t(featuresLength), tokenCount);
    // With 10 frames and 3 tokens, each token fills 3 and frame 9 keeps the pad index 3.
    for (int token = 0; token < tokenCount; ++token)
        std::fill_n(indices.begin() + std::ptrdiff_t(token) * perToken, perToken, token);
    return indices;
}

std::vector<double> eulerStep(std::span<const double> x, std::span<const double> v, double t, double nextT,
                              bool isLast) {
    std::vector<double> result(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double x1 = x[i] + (1 - t) * v[i];
        // Algebraically the blend is x + (nextT - t) v; the last step ignores nextT.
        result[i] = isLast ? x1 : (1 - nextT) * (x[i] - t * v[i]) + nextT * x1;
    }
    return result;
}

}  // namespace velomir::LuxTtsSolver
