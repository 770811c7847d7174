/*
 * Cuts a sequence of window probabilities into padded speech ranges, counted in samples.
 * speechRanges checks the settings, converts them to sample counts and feeds the windows in order
 * to a RangeCutter, which is either idle or inside speech. Speech starts at the upper threshold
 * and ends only after a long enough pause below the lower one, so values in between change neither
 * state. Speech that grows too long is split, preferably at a pause remembered on the way. Padding
 * is added in finish(), once all ranges are known.
 */
#include "Velomir/VAD/VadSpeechRanges.hpp"

#include "Velomir/VAD/VadConstants.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velomir::VadSegmentation {
namespace {

using Samples = std::int64_t;

// Fractions of a sample are cut off; 0.75 s becomes 12000.
Samples toSamples(double seconds) { return static_cast<Samples>(seconds * VadConstants::sampleRate); }

// A pause inside speech where a too-long segment may be cut.
struct CandidateSilence {
    Samples start = 0;
    Samples duration = 0;
    float minProbability = 1.0f;
};

struct Limits {
    Samples minSpeech, pad, minSilence, minSilenceAtMax;
    std::optional<Samples> maxSpeech;  // absent: no limit
    float on, off;
};

Limits limitsFor(const VadSegmentationConfig& config, float startThreshold) {
    Limits limits{};
    limits.minSpeech = toSamples(config.minSpeechDuration);
    limits.pad = toSamples(config.speechPadding);
    limits.minSilence = toSamples(config.minSilenceDuration);
    limits.minSilenceAtMax = toSamples(config.minSilenceAtMaxSpeech);
    // The length is checked against the start of the current window, so that window and the
    // padding on both sides are taken off first: 1.5 s is 24000 - 4096 - 3200 = 16704. The lower
    // bound of 0 covers limits shorter than that allowance.
    if (!std::isinf(config.maxSpeechDuration))
        limits.maxSpeech = std::max<Samples>(
            toSamples(config.maxSpeechDuration) - VadConstants::chunkSize - 2 * limits.pad, 0);
    limits.on = startThreshold;
    limits.off = config.effectiveNegativeThreshold(startThreshold);
    return limits;
}

// The pause to cut at: the longest quiet one, else the longest or the latest of all (earliest
// of equal lengths).
const CandidateSilence* chooseCut(const std::vector<CandidateSilence>& candidates,
                                  const VadSegmentationConfig& config) {
    const CandidateSilence* longestQuiet = nullptr;
    const CandidateSilence* longest = nullptr;
    // The strict comparisons keep the earlier of two equally long pauses.
    for (const auto& candidate : candidates) {
        if (candidate.minProbability <= config.silenceThresholdForSplit &&
            (!longestQuiet || candidate.duration > longestQuiet->duration))
            longestQuiet = &candidate;
        if (!longest || candidate.duration > longest->duration) longest = &candidate;
    }
    if (longestQuiet) return longestQuiet;
    if (candidates.empty()) return nullptr;
    return config.useMaxPossibleSilenceAtMaxSpeech ? longest : &candidates.back();
}

class RangeCutter {
public:
    RangeCutter(const Limits& limits, const VadSegmentationConfig& config, Samples total)
        : limits_(limits), config_(config), total_(total) {}

    // Takes one window, which starts at sample cur and has probability p. Windows must arrive in
    // ascending order, since every length is a difference from an earlier cur.
    void step(Samples cur, float p) {
        if (p >= limits_.on) {
            // A pause that speech has ended becomes a possible split point. This has to come
            // before clearPause(), and before the length check below so that the new candidate can
            // be chosen at once.
            if (pausing_ && cur - pauseStart_ > limits_.minSilenceAtMax)
                candidates_.push_back({pauseStart_, cur - pauseStart_, lowest_});
            clearPause();
            if (!triggered_) {
                speechStart_ = cur;
                triggered_ = true;
                return;
            }
        } else if (!triggered_) {
            return;
        }
        if (splitIfTooLong(cur, p)) return;
        trackPause(cur, p);
    }

    std::vector<SampleRange> finish() {
        // Speech still open runs to the real end of the audio, even if a pause was pending. The
        // first comparison skips speech that began in a window past total_.
        if (triggered_ && speechStart_ < total_ && total_ - speechStart_ >= limits_.minSpeech)
            speeches_.push_back({speechStart_, total_});
        // The ranges are moved out, so finish() can be called only once, after the last step.
        return padded(std::move(speeches_));
    }

private:
    // Returns true when the window is fully handled.
    bool splitIfTooLong(Samples cur, float p) {
        if (!limits_.maxSpeech || cur - speechStart_ <= *limits_.maxSpeech) return false;
        const CandidateSilence* chosen = chooseCut(candidates_, config_);
        const Samples cut = chosen ? chosen->start : cur;
        // Speech resumes after the chosen pause only if that pause ended before this window.
        // Otherwise the cutter goes idle and a later window has to start speech again.
        const std::optional<Samples> resumeAt =
            chosen && chosen->start + chosen->duration < cur
                ? std::optional<Samples>(chosen->start + chosen->duration)
                : std::nullopt;
        appendSpeech(speechStart_, cut);
        candidates_.clear();
        if (!resumeAt) {
            triggered_ = false;
            clearPause();
            return true;
        }
        speechStart_ = *resumeAt;
        // The pause that was pending belonged to the part before the split. If this window is
        // quiet, a new pause is counted from it.
        if (p >= limits_.off) {
            clearPause();
            return true;
        }
        startPause(cur, p);
        endIfSilentLongEnough(cur);
        return true;
    }

    void trackPause(Samples cur, float p) {
        if (p >= limits_.off) return;  // between the thresholds: neither starts nor ends a pause
        if (pausing_)
            lowest_ = std::min(lowest_, p);
        else
            startPause(cur, p);
        endIfSilentLongEnough(cur);
    }

    void startPause(Samples cur, float p) {
        pausing_ = true;
        pauseStart_ = cur;
        lowest_ = p;
    }

    void endIfSilentLongEnough(Samples cur) {
        // The length runs from the start of the first quiet window to the start of this one, so
        // that first window counts as 0 and ends the speech at once when the minimum is 0.
        if (cur - pauseStart_ < limits_.minSilence) return;
        // The speech ends where the pause began; the quiet windows are not part of it.
        appendSpeech(speechStart_, pauseStart_);
        candidates_.clear();
        clearPause();
        triggered_ = false;
    }

    void appendSpeech(Samples start, Samples end) {
        // The minimum length applies before padding, so padding cannot rescue speech that is too
        // short.
        if (start < end && end - start >= limits_.minSpeech)
            speeches_.push_back({start, std::min(end, total_)});
    }

    void clearPause() { pausing_ = false; }

    std::vector<SampleRange> padded(std::vector<SampleRange> speeches) const {
        if (speeches.empty()) return {};
        const Samples pad = limits_.pad;
        speeches.front().start = std::max<Samples>(speeches.front().start - pad, 0);
        for (std::size_t i = 0; i + 1 < speeches.size(); ++i) {
            auto& current = speeches[i];
            auto& next = speeches[i + 1];
            const Samples gap = next.start - current.end;
            // A gap too narrow for both paddings is halved so that the ranges meet but never
            // overlap: a gap of 4096 with a padding of 3200 moves each side by 2048.
            const Samples shift = gap < 2 * pad ? gap / 2 : pad;
            current.end = std::min(current.end + shift, total_);
            next.start = std::max<Samples>(next.start - shift, 0);
        }
        speeches.back().end = std::min(speeches.back().end + pad, total_);
        std::vector<SampleRange> kept;
        for (auto range : speeches) {
            // Brings every range inside the audio and drops those left empty.
            range.start = std::clamp<Samples>(range.start, 0, total_);
            range.end = std::clamp<Samples>(range.end, range.start, total_);
            if (range.start < range.end) kept.push_back(range);
        }
        return kept;
    }

    // Both references must outlive the cutter; speechRanges keeps the objects alive until finish()
    // has returned.
    const Limits& limits_;
    const VadSegmentationConfig& config_;
    const Samples total_;
    bool triggered_ = false;
    Samples speechStart_ = 0;
    // The pending pause: where it began and its lowest probability, meaningful while pausing_.
    bool pausing_ = false;
    Samples pauseStart_ = 0;
    float lowest_ = 1.0f;
    // Pauses of the current speech only; the list is emptied whenever that speech is ended or
    // split.
    std::vector<CandidateSilence> candidates_;
    std::vector<SampleRange> speeches_;
};

}  // namespace

std::vector<SampleRange> speechRanges(std::span<const float> probabilities, Samples totalSamples,
                                      const VadSegmentationConfig& config, float startThreshold) {
    // Comes before the conversion to samples, which relies on bounded durations, and applies to
    // empty input too.
    config.validate();
    if (probabilities.empty()) return {};
    const Limits limits = limitsFor(config, startThreshold);
    RangeCutter cutter(limits, config, totalSamples);
    for (std::size_t i = 0; i < probabilities.size(); ++i)
        cutter.step(static_cast<Samples>(i) * VadConstants::chunkSize, probabilities[i]);
    return cutter.finish();
}

}  // namespace velomir::VadSegmentation
