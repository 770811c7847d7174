#pragma once
// How the LuxTTS manager fits a long text into the models' fixed shapes: the tokens a span may
// hold, balanced spans that end after a space or punctuation where they can, the pauses the text
// allows each span, the speech runs and pauses of a synthesized span, the crossfade that joins
// spans and the next span's prompt audio. Pure functions; nothing here keeps state or throws.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velomir::LuxTtsContinuation {

using TokenSet = std::unordered_set<std::int32_t>;
using Span = std::vector<std::int32_t>;

struct SpeechRuns {
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // windows [start, end), in order
    std::size_t windowSize = 1;                              // samples in one window

    // Consecutive runs at least 80 ms apart.
    int pauseCount(int sampleRate) const;
    bool operator==(const SpeechRuns&) const = default;
};

// min(255 - promptTokens, 102), further limited by the 468-frame span budget at the prompt's
// frames per token and the speed when all three are positive; at least 1.
int spanTokenLimit(long long promptFrames, long long promptTokens, double speed);

// ceil(n / maxTokens) spans of at most maxTokens (≥ 1) tokens each, the cuts near an even split,
// moved up to a quarter span to fall after a break token.
std::vector<Span> balancedSpans(std::span<const std::int32_t> tokens, int maxTokens, const TokenSet& breakIds);

// Where the text allows a pause outside its punctuation tokens, as fractions of its characters:
// an ellipsis ("..." or "…"), quotes, brackets and guillemets.
std::vector<double> textPausePositions(std::string_view text);

// Each position counted in the span holding that share of the tokens.
std::vector<int> distributePauses(std::span<const int> spanLengths, std::span<const double> positions);

// The pause tokens of a span before its trailing breaks.
int interiorPauseCount(std::span<const std::int32_t> span, const TokenSet& pauseIds, const TokenSet& breakIds);

// Whether the span's last token before its trailing spaces is a pause token.
bool endsAtPause(std::span<const std::int32_t> span, const TokenSet& pauseIds, const TokenSet& breakIds);

// 10 ms windows louder than -45 dB of the peak's power, joined into runs of at least 50 ms.
SpeechRuns speechRuns(std::span<const float> samples, int sampleRate);

// Appends `slice` to `output`, blending the overlap of up to `crossfade` samples linearly.
void appendCrossfaded(std::span<const float> slice, std::vector<float>& output, std::size_t crossfade);

// Pads with zeros or cuts the samples to frames × 256.
void fitPrompt(std::vector<float>& samples, long long frames);

}  // namespace velomir::LuxTtsContinuation
