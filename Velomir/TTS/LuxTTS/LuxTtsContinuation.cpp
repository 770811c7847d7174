/*
 * Helpers for speaking a long text span by span: they cut token ids into spans, place the pauses
 * expected from the text, count the pauses present in audio and join the audio slices. The
 * fractions from textPausePositions are what distributePauses maps onto span lengths, and the runs
 * found by speechRuns are what pauseCount turns into a number. Each function works from its
 * arguments and shares no changing state with the others.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsContinuation.hpp"

#include "Velomir/TTS/LuxTTS/LuxTtsConstants.hpp"

#include "Platform/Unicode/TextScanning.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace velomir::LuxTtsContinuation {

namespace Lux = LuxTtsConstants;

namespace {

// Gives the length that remains, which is 0 when the span holds nothing but breaks.
std::size_t withoutTrailingBreaks(std::span<const std::int32_t> span, const TokenSet& breakIds) {
    std::size_t end = span.size();
    while (end > 0 && breakIds.contains(span[end - 1])) --end;
    return end;
}

}  // namespace

// The smallest of three limits: the token slots left beside the prompt and one pad, the fixed span
// cap, and the tokens whose frames fit the budget at the prompt's own pace. With 300 prompt frames
// for 50 tokens at speed 1, a token takes 6 frames and 468 / 6 = 78 wins over 205 and 102.
int spanTokenLimit(long long promptFrames, long long promptTokens, double speed) {
    long long limit = std::min<long long>(Lux::maxTokens - 1 - promptTokens, Lux::maxSpanTokens);
    if (promptFrames > 0 && promptTokens > 0 && speed > 0) {
        const double framesPerToken = double(promptFrames) / double(promptTokens);
        const double budget = std::floor(speed * double(Lux::spanFrameBudget) / framesPerToken);
        // Cast only once it is known to be below the limit, so a huge quotient does not overflow
        // the integer.
        if (budget < double(limit)) limit = (long long)budget;
    }
    // At least 1, even when the prompt has used up the token slots.
    return int(std::max<long long>(limit, 1));
}

// Uses the fewest spans that respect the limit and evens out their lengths, preferring to cut just
// after a break id. Ten tokens with a limit of 4 and no breaks give 3, 4 and 3. The spans joined
// in order are the input again.
std::vector<Span> balancedSpans(std::span<const std::int32_t> tokens, int maxTokens, const TokenSet& breakIds) {
    const long long n = (long long)tokens.size(), a = std::max(maxTokens, 1);
    if (n == 0) return {};
    if (a >= n) return {Span(tokens.begin(), tokens.end())};
    const long long spanCount = (n + a - 1) / a;
    std::vector<Span> spans;
    long long start = 0;
    for (long long i = 0; i + 1 < spanCount; ++i) {
        const long long remaining = spanCount - i, after = remaining - 1;
        const long long ideal = start + (long long)std::round(double(n - start) / double(remaining));
        // `lo` leaves no more tokens than the later spans can hold; `hi` keeps this span within
        // the limit and leaves at least one token for each later span.
        const long long lo = std::max(n - a * after, start + 1), hi = std::min(n - after, start + a);
        const long long reach = std::max<long long>(a, 4) / 4;
        long long cut = -1;
        for (long long j = std::max(ideal - reach, lo); j <= std::min(ideal + reach, hi); ++j) {
            if (!breakIds.contains(tokens[std::size_t(j - 1)])) continue;
            // The strict comparison keeps the earlier of two breaks equally far from the ideal.
            if (cut < 0 || std::llabs(j - ideal) < std::llabs(cut - ideal)) cut = j;
        }
        if (cut < 0) cut = std::min(hi, std::max(lo, ideal));
        spans.emplace_back(tokens.begin() + start, tokens.begin() + cut);
        start = cut;
    }
    spans.emplace_back(tokens.begin() + start, tokens.end());
    return spans;
}

// Positions are fractions of the grapheme count, not of bytes, so accented or multi-byte text does
// not shift them. In "Hi... (yes)", 11 graphemes long, they are 2/11, 6/11 and 10/11.
std::vector<double> textPausePositions(std::string_view text) {
    static const std::unordered_set<std::string_view> marks{"…", "\"", "(", ")", "[", "]", "«", "»"};
    const auto chars = unicode::graphemeClusters(text);
    const std::size_t count = chars.size();
    std::vector<double> positions;
    for (std::size_t i = 0; i < count;) {
        // Three dots count as one pause, like the single ellipsis character; a lone full stop is
        // not counted.
        if (chars[i] == "." && i + 2 < count && chars[i + 1] == "." && chars[i + 2] == ".") {
            positions.push_back(double(i) / double(count));
            i += 3;
            continue;
        }
        if (marks.contains(chars[i])) positions.push_back(double(i) / double(count));
        ++i;
    }
    return positions;
}

// Scales each fraction to the summed span lengths and credits the span it falls in: with lengths
// 3, 4, 3 the position 0.5 becomes 5 and goes to the second.
std::vector<int> distributePauses(std::span<const int> spanLengths, std::span<const double> positions) {
    std::vector<int> shares(spanLengths.size(), 0);
    if (spanLengths.empty()) return shares;
    long long total = 0;
    for (const int length : spanLengths) total += length;
    if (total <= 0) return shares;
    for (const double position : positions) {
        const long long p = (long long)(position * double(total));
        // The last span takes positions that reach the total, such as 1.0.
        std::size_t owner = spanLengths.size() - 1;
        long long end = 0;
        for (std::size_t s = 0; s < spanLengths.size(); ++s) {
            end += spanLengths[s];
            if (end > p) {
                owner = s;
                break;
            }
        }
        ++shares[owner];
    }
    return shares;
}

// Trailing break ids are dropped first, so a pause id that is also a break does not count at the
// span's end.
int interiorPauseCount(std::span<const std::int32_t> span, const TokenSet& pauseIds, const TokenSet& breakIds) {
    const std::size_t end = withoutTrailingBreaks(span, breakIds);
    return int(std::count_if(span.begin(), span.begin() + std::ptrdiff_t(end),
                             [&](std::int32_t id) { return pauseIds.contains(id); }));
}

// Skips trailing breaks but stops at one that is also a pause id, which withoutTrailingBreaks
// would step over.
bool endsAtPause(std::span<const std::int32_t> span, const TokenSet& pauseIds, const TokenSet& breakIds) {
    std::size_t end = span.size();
    while (end > 0 && breakIds.contains(span[end - 1]) && !pauseIds.contains(span[end - 1])) --end;
    return end > 0 && pauseIds.contains(span[end - 1]);
}

// Splits the audio into windows of about 10 ms and returns the loud stretches as half-open ranges
// of window indexes. Loudness is judged against the clip's own peak, so overall gain hardly
// matters; silent audio gives no runs.
SpeechRuns speechRuns(std::span<const float> samples, int sampleRate) {
    if (sampleRate < 1 || samples.empty()) return {};
    const std::size_t window = sampleRate < 100 ? 1 : std::size_t(sampleRate / 100);
    SpeechRuns result{{}, window};
    if (samples.size() < window) return result;
    float peak = 0;
    for (const float sample : samples) peak = std::max(peak, std::abs(sample));
    if (!(peak > 0)) return result;
    // Runs shorter than 50 ms are dropped as clicks: at 48 kHz a window has 480 samples and a run
    // needs 5 windows.
    const auto minRun = std::max<std::size_t>(1, std::size_t(std::ceil(double(sampleRate) * 0.05 / double(window))));
    // The factor is 10^-4.5, a power ratio of -45 dB, applied to the squared peak because the
    // windows are compared by mean square.
    const float threshold = peak * peak * 3.1622778e-5f;
    const std::size_t windows = samples.size() / window;
    std::size_t runStart = 0;
    bool inRun = false;
    // Goes one step past the last window, where `active` stays false, to close a run that lasts to
    // the end.
    for (std::size_t k = 0; k <= windows; ++k) {
        bool active = false;
        if (k < windows) {
            float sum = 0;
            for (std::size_t n = 0; n < window; ++n) sum += samples[k * window + n] * samples[k * window + n];
            active = sum / float(window) > threshold;
        }
        if (active && !inRun) {
            runStart = k;
            inRun = true;
        } else if (!active && inRun) {
            if (k - runStart >= minRun) result.runs.emplace_back(runStart, k);
            inRun = false;
        }
    }
    return result;
}

// Counts gaps between neighbouring runs, not silence before the first or after the last. The rate
// must be the one given to speechRuns; at 48 kHz a gap needs 8 windows.
int SpeechRuns::pauseCount(int sampleRate) const {
    if (runs.size() < 2) return 0;
    const auto minGap = std::max<std::size_t>(
        1, std::size_t(std::ceil(double(sampleRate) * Lux::minPauseSeconds / double(windowSize))));
    int pauses = 0;
    for (std::size_t i = 1; i < runs.size(); ++i)
        if (runs[i].first - runs[i - 1].second >= minGap) ++pauses;
    return pauses;
}

// The result is shorter than both parts together by the overlap, which shrinks to fit the shorter
// part. `slice` must not point into `output`, whose storage may move on insertion.
void appendCrossfaded(std::span<const float> slice, std::vector<float>& output, std::size_t crossfade) {
    if (output.empty()) {
        output.assign(slice.begin(), slice.end());
        return;
    }
    if (slice.empty()) return;
    const std::size_t length = std::min({slice.size(), output.size(), crossfade});
    const std::size_t offset = output.size() - length;
    // A one-sample overlap is averaged, as the ramp below would divide by zero. For 5 samples the
    // weights run 0, 0.25, 0.5, 0.75, 1.
    if (length == 1) {
        output[offset] = (output[offset] + slice[0]) * 0.5f;
    } else {
        for (std::size_t k = 0; k < length; ++k) {
            const float w = float(k) / float(length - 1);
            output[offset + k] = (1 - w) * output[offset + k] + w * slice[k];
        }
    }
    output.insert(output.end(), slice.begin() + std::ptrdiff_t(length), slice.end());
}

// Cuts the end off or pads it with silence to reach a whole number of hops: 3 frames make 768
// samples, and a negative count empties the prompt.
void fitPrompt(std::vector<float>& samples, long long frames) {
    samples.resize(std::size_t(std::max<long long>(frames, 0)) * Lux::hopLength, 0.0f);
}

}  // namespace velomir::LuxTtsContinuation
