#pragma once
// The arithmetic of the LuxTTS flow-matching decoder: its shifted time schedule, the frames a
// text is given at the prompt's pace, the token each frame is conditioned on, and one Euler step.
#include <cstdint>
#include <span>
#include <vector>

namespace velomir::LuxTtsSolver {

// count + 1 times t_j = s u / ((s - 1) u + 1), u = j / count: 0, 1/7, 1/3, 0.6, 1 for 4 and 0.5.
std::vector<double> timeSteps(int count, double shift);

// promptFrames + ceil(promptFrames / promptTokens × textTokens / speed), in that order; the caller
// keeps the estimate within the 64-bit range (the synthesizer refuses larger ones first).
long long estimateFeaturesLength(long long promptFrames, long long promptTokens, long long textTokens, double speed);

// featuresLength entries: token i on frames i a .. (i + 1) a - 1 with a = featuresLength /
// tokenCount, the rest on the pad slot tokenCount. LuxTtsError::degenerateDuration when a < 1.
std::vector<int> tokenIndices(int tokenCount, int featuresLength);

// x + (1 - t) v for the last step, else (1 - nextT)(x - t v) + nextT (x + (1 - t) v).
std::vector<double> eulerStep(std::span<const double> x, std::span<const double> v, double t, double nextT,
                              bool isLast);

}  // namespace velomir::LuxTtsSolver
