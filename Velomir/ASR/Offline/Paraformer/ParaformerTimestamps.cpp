/*
 * Gives each decoded token a time span by combining two sources: the predictor's weights say
 * roughly when a token fires, and the clip's loudness says where sound really starts and stops.
 * The weights become fire times, the samples become a smoothed 10 ms energy curve, and each token
 * in turn takes the loud run nearest its fire, searched from the previous token's end. Tokens must
 * therefore be handled in order. Word pieces are joined last, once each piece has its own span.
 */
#include "Velomir/ASR/Offline/Paraformer/ParaformerTimestamps.hpp"

#include "Velomir/ASR/Offline/Paraformer/ParaformerCif.hpp"
#include "Velomir/ASR/Offline/Paraformer/ParaformerConfig.hpp"
#include "Velomir/Foundation/Audio/AudioValidation.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>

namespace velomir {
namespace {

constexpr double kStepSeconds = 0.02;   // one weight step: a third of an encoder frame
constexpr double kEnergySeconds = 0.01; // one energy frame
// Just under 1, so that a sum left a hair short of 1 by float rounding still fires.
constexpr float kFireThreshold = 0.9999f;
constexpr std::size_t kShortestLoudRun = 3;
constexpr std::string_view kWordStart = "\u2581";
constexpr std::string_view kContinuation = "@@";

// Times are in seconds. The text still carries its word-start and "@@" marks, which joinedPieces
// needs.
struct TokenSpan {
    std::string text;
    double start;
    double end;
};

// The weights at 20 ms steps and their fire positions, rescaled once so that they fire once per
// token plus the closing fire when they did not.
std::vector<std::size_t> tokenFires(std::span<const float> alphas, std::size_t tokenCount) {
    std::vector<float> steps;
    steps.reserve(alphas.size() * 3 + 1);
    // Each weight is repeated at full value, not split in three, so the steps add up to three
    // times the weights plus the tail.
    for (const float alpha : alphas) steps.insert(steps.end(), 3, alpha);
    steps.push_back(ParaformerConfig::cifTailThreshold);
    auto fires = firePositions(steps, kFireThreshold);
    if (fires.size() == tokenCount + 1) return fires;
    float sum = 0.0f;
    for (const float step : steps) sum += step;
    // With 2 tokens and steps summing to 6 the scale is 3 / 6 = 0.5, which brings the total to 3:
    // two tokens and the closing fire. The lower bound avoids a division by zero when the weights
    // are all zero.
    const float scale = float(tokenCount + 1) / std::max(sum, 0.000001f);
    for (float& step : steps) step *= scale;
    // The count is not checked again, so the caller must cope with more or fewer fires than
    // tokenCount + 1.
    return firePositions(steps, kFireThreshold);
}

// The loud run (at least three frames above `threshold`) within frames k0 .. k1 whose middle is
// nearest `targetTwice` / 2; the earliest on a tie.
std::optional<std::pair<std::size_t, std::size_t>> nearestLoudRun(const std::vector<float>& energy, std::size_t k0,
                                                                  std::size_t k1, float threshold,
                                                                  long long targetTwice) {
    std::optional<std::pair<std::size_t, std::size_t>> best;
    long long bestDistance = 0;
    const auto consider = [&](std::size_t first, std::size_t last) {
        if (last - first + 1 < kShortestLoudRun) return;
        // first + last is twice the run's middle, so middles that fall between two frames stay
        // whole numbers. Run 11..18 against a doubled target of 24 gives |29 - 24| = 5.
        const long long distance = std::llabs(static_cast<long long>(first + last) - targetTwice);
        if (!best || distance < bestDistance) {
            best = {first, last};
            bestDistance = distance;
        }
    };
    std::optional<std::size_t> runStart;
    // k1 is included and energy is indexed unchecked, so the caller must keep k1 below
    // energy.size().
    for (std::size_t k = k0; k <= k1; ++k) {
        if (energy[k] > threshold) {
            if (!runStart) runStart = k;
        } else if (runStart) {
            consider(*runStart, k - 1);
            runStart.reset();
        }
    }
    // A run still loud at k1 met no quiet frame to close it, so it is offered here, cut at k1.
    if (runStart) consider(*runStart, k1);
    return best;
}

std::string withoutWordStart(std::string text) {
    if (text.starts_with(kWordStart)) text.erase(0, kWordStart.size());
    return text;
}

// Word pieces joined: a text ending in "@@" takes the next record's text (less its word-start
// mark) and end time until the joined text ends otherwise.
std::vector<TimestampedSegment> joinedPieces(const std::vector<TokenSpan>& spans) {
    std::vector<TimestampedSegment> segments;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        std::string text = spans[i].text;
        const double start = spans[i].start;
        double end = spans[i].end;
        // "he@@" followed by "▁llo" becomes "hello", from the first piece's start to the second's
        // end. Advancing i here also keeps the outer loop from emitting the consumed piece again.
        // A last token ending in "@@" just loses the mark.
        while (text.ends_with(kContinuation)) {
            text.erase(text.size() - kContinuation.size());
            if (i + 1 >= spans.size()) break;
            ++i;
            text += withoutWordStart(spans[i].text);
            end = spans[i].end;
        }
        text = withoutWordStart(std::move(text));
        // A token that was nothing but marks is empty by now and gives no segment.
        if (!text.empty()) segments.push_back({std::max(start, 0.0), end, std::move(text)});
    }
    return segments;
}

}  // namespace

std::vector<float> frameRms(std::span<const float> samples, double sampleRate, double frameSeconds) {
    // 16000 Hz times 0.01 s gives 160 samples. The minimum of 1 keeps the loop below advancing
    // when the product rounds down to 0. Samples after the last whole frame are left out.
    const auto length = std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate * frameSeconds));
    std::vector<float> energies;
    energies.reserve(samples.size() / length);
    for (std::size_t start = 0; start + length <= samples.size(); start += length)
        energies.push_back(AudioValidation::rms(samples.subspan(start, length)));
    return energies;
}

std::vector<float> movingAverage(std::span<const float> values, int window) {
    const std::size_t count = values.size();
    if (window <= 1 || std::size_t(window) >= count) return {values.begin(), values.end()};
    const std::size_t half = std::size_t(window) / 2;
    std::vector<float> averaged(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The window shrinks at the ends instead of padding: with a window of 3, index 0 averages
        // two values and inner ones three.
        const std::size_t first = i >= half ? i - half : 0, last = std::min(count - 1, i + half);
        float sum = 0.0f;
        for (std::size_t k = first; k <= last; ++k) sum += values[k];
        averaged[i] = sum / float(last - first + 1);
    }
    return averaged;
}

float percentile(std::span<const float> values, float fraction) {
    if (values.empty()) return 0.0f;
    std::vector<float> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    const float position = fraction * float(sorted.size() - 1);
    // Truncates to the lower rank without interpolating: 0.5 of four values is position 1.5, so
    // the second smallest is returned.
    const auto index = static_cast<long long>(position);
    return sorted[std::size_t(std::clamp<long long>(index, 0, static_cast<long long>(sorted.size()) - 1))];
}

std::vector<TimestampedSegment> timestampedSegments(const std::vector<std::string>& tokens,
                                                    std::span<const float> alphas, std::span<const float> samples) {
    if (tokens.empty()) return {};
    const auto fires = tokenFires(alphas, tokens.size());
    // A span needs its own fire and the one after it, so a single fire cannot place a token.
    if (fires.size() < 2) return {};
    std::vector<double> times;
    for (const std::size_t fire : fires) times.push_back(double(fire) * kStepSeconds);

    const auto energy = movingAverage(frameRms(samples, ParaformerConfig::sampleRate, kEnergySeconds), 3);
    // The 10th percentile stands for the clip's quiet level; a level of 0.01 makes 0.025 the
    // threshold. The minimum keeps it above zero when the background is digital silence.
    const float loud = energy.empty() ? 0.0001f : std::max(2.5f * percentile(energy, 0.1f), 0.0001f);

    // The last fire serves only as the end of a gap, so four fires place at most three tokens.
    // Tokens beyond G get no segment.
    const std::size_t G = std::min(times.size() - 1, tokens.size());
    double typical = 0.6;
    if (G >= 2) {
        std::vector<float> gaps;
        for (std::size_t k = 1; k < G; ++k) gaps.push_back(float(times[k] - times[k - 1]));
        // Twice the median gap between token fires, leaving out the closing one; a median of 0.3 s
        // gives 0.6 s.
        typical = 2.0 * double(percentile(gaps, 0.5f));
    }
    const double clipSeconds = double(samples.size()) / double(ParaformerConfig::sampleRate);

    std::vector<TokenSpan> spans;
    double previousEnd = 0.0;
    for (std::size_t i = 0; i < G; ++i) {
        const double fired = times[i];
        double gap = times[i + 1] - fired;
        // The last token does not use the closing fire. It gets the typical gap, or 0.4 s when
        // that is no longer than 0.4, and in both cases no more than the clip has left.
        if (i + 1 == G)
            gap = typical > 0.4 ? std::min(typical, clipSeconds - fired) : std::min(clipSeconds - fired, 0.4);
        // Fires at 0.12 and 0.42 s give a gap of 0.3 and a search up to 0.12 + 0.45 + 0.15 = 0.72
        // s.
        const double searchEnd = std::min(fired + 1.5 * gap + 0.15, clipSeconds);
        std::optional<std::pair<std::size_t, std::size_t>> run;
        if (!energy.empty() && previousEnd < searchEnd) {
            const auto k0 = static_cast<std::size_t>(std::max(0.0, previousEnd / kEnergySeconds));
            // The clip can outlast the energy curve by a partial frame, so k1 is held to the last
            // frame, and the check below skips the search when k0 is already past it.
            const auto k1 = std::min(std::max(k0, static_cast<std::size_t>(searchEnd / kEnergySeconds)), energy.size() - 1);
            if (k0 < energy.size())
                run = nearestLoudRun(energy, k0, k1, loud, 2 * static_cast<long long>(fired / kEnergySeconds));
        }
        TokenSpan span{tokens[i], previousEnd, 0.0};
        if (run) {
            span.start = double(run->first) * kEnergySeconds;
            span.end = double(run->second) * kEnergySeconds;
        } else {
            // With no loud run the token follows straight on from the previous one for at least
            // 0.1 s: from 1.0 s with a gap of 0.04 it ends at 1.1 s.
            span.end = std::min(previousEnd + std::max(gap, 0.1), clipSeconds);
        }
        previousEnd = span.end;
        spans.push_back(std::move(span));
    }
    return joinedPieces(spans);
}

}  // namespace velomir
