/*
 * Scores hypothesised speaker turns against reference turns on a grid of equal frames. After the
 * input checks, both sides become frame-by-speaker activity tables, whose shared frames decide a
 * one-to-one mapping of hypothesis to reference speakers. Frames outside the collars are then
 * counted as missed, false alarm or confused speech and turned into seconds and a rate. The table
 * indexes a speaker gets at first sight are used throughout, so both speaker tables must be filled
 * before any activity is drawn.
 */
#include "Velomir/Diarization/Streaming/DiarizationDER.hpp"

#include "Velomir/Diarization/LinearAssignment.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace velomir::DiarizationDER {
namespace {

// The grid's frames times its speakers: far beyond any recording (a day at 1 ms per frame for
// forty speakers) and well inside what memory holds.
constexpr double maximumCells = 4e9;
// Speakers on either side: the mapping's square cost matrix and its cubic assignment stay small.
constexpr std::size_t maximumSpeakers = 1000;

// The negated comparisons reject NaN as well, and the finite checks reject infinity, which would
// pass the comparisons.
void checkSettings(double step, double collar) {
    if (!(step > 0) || !std::isfinite(step))
        throw std::invalid_argument("the frame step must be a finite number above 0, not " + numberDescription(step));
    if (!(collar >= 0) || !std::isfinite(collar))
        throw std::invalid_argument("the collar must be a finite number of at least 0 seconds, not " +
                                    numberDescription(collar));
}

void checkTimes(const std::vector<DERSpeakerSegment>& segments) {
    for (const auto& segment : segments)
        for (double time : {segment.start, segment.end})
            if (!std::isfinite(time))
                throw std::invalid_argument("speaker " + segment.speaker + " has a turn time that is not finite: " +
                                            numberDescription(time));
}

// A frame position clamped into [0, numFrames] before it becomes an integer.
std::int64_t frameIndex(double position, std::int64_t numFrames) {
    // Also catches NaN. Clamping comes first because converting a double outside the integer's
    // range is undefined behaviour.
    if (!(position > 0)) return 0;
    if (position >= static_cast<double>(numFrames)) return numFrames;
    return static_cast<std::int64_t>(position);
}

struct SpeakerTable {
    std::vector<std::string> labels;
    // The inverse of the label list: labels[indexOf[x]] is x for every label added.
    std::unordered_map<std::string, std::size_t> indexOf;
    std::size_t add(const std::string& label) {
        // A known label keeps its first index and is not appended again.
        const auto [found, added] = indexOf.try_emplace(label, labels.size());
        if (added) labels.push_back(label);
        return found->second;
    }
};

// Frame-major activity: cell t × speakers + s is speaker s at frame t.
std::vector<std::uint8_t> activity(const std::vector<DERSpeakerSegment>& segments, SpeakerTable& table,
                                   std::int64_t numFrames, double step) {
    const std::size_t speakers = table.labels.size();
    std::vector<std::uint8_t> active(static_cast<std::size_t>(numFrames) * speakers, 0);
    for (const auto& segment : segments) {
        // A turn that is empty or runs backwards marks no frame, though compute has already given
        // its speaker an index.
        if (!(segment.start < segment.end)) continue;
        // Throws for a label that is not in the table, so the caller must have added every
        // segment's speaker.
        const std::size_t s = table.indexOf.at(segment.speaker);
        // A frame belongs to a turn when its centre lies in [start, end). With a step of 0.5 s, a
        // turn from 1 to 2 s gives 2 and 4, so frames 2 and 3 with centres 1.25 and 1.75 are
        // marked. Turns that touch therefore never share a frame.
        const auto first = frameIndex(std::ceil(segment.start / step - 0.5), numFrames);
        const auto last = frameIndex(std::ceil(segment.end / step - 0.5), numFrames);
        for (std::int64_t t = first; t < last; ++t) active[static_cast<std::size_t>(t) * speakers + s] = 1;
    }
    return active;
}

}  // namespace

std::vector<bool> collarMask(const std::vector<DERSpeakerSegment>& reference, std::int64_t numFrames, double step,
                             double collar) {
    checkSettings(step, collar);
    checkTimes(reference);
    if (numFrames < 0 || static_cast<double>(numFrames) > maximumCells)
        throw std::invalid_argument("the frame count must lie between 0 and 4e9, not " + std::to_string(numFrames));
    std::vector<bool> scored(static_cast<std::size_t>(numFrames), true);
    // Needed for a zero collar: the outward rounding below would otherwise drop a whole frame
    // wherever a boundary falls inside one.
    if (collar <= 0) return scored;
    for (const auto& segment : reference) {
        if (!(segment.start < segment.end)) continue;
        for (double boundary : {segment.start, segment.end}) {
            // Half the collar lies on each side and the range is rounded outwards. With a step of
            // 0.5 s, a collar of 1 s and a boundary at 3 s, the range is 5 to 7, so frames 5 and 6
            // (2.5 to 3.5 s) go unscored.
            const auto from = frameIndex(std::floor((boundary - collar / 2) / step), numFrames);
            const auto to = frameIndex(std::ceil((boundary + collar / 2) / step), numFrames);
            for (std::int64_t t = from; t < to; ++t) scored[static_cast<std::size_t>(t)] = false;
        }
    }
    return scored;
}

DERResult compute(const std::vector<DERSpeakerSegment>& reference, const std::vector<DERSpeakerSegment>& hypothesis,
                  double step, double collar) {
    checkSettings(step, collar);
    checkTimes(reference);
    checkTimes(hypothesis);

    SpeakerTable referenceSpeakers, hypothesisSpeakers;
    // Starting from 0 keeps the frame count at 1 or more even when all turns end before time zero.
    double maxEnd = 0;
    for (const auto& segment : reference) {
        referenceSpeakers.add(segment.speaker);
        maxEnd = std::max(maxEnd, segment.end);
    }
    for (const auto& segment : hypothesis) {
        hypothesisSpeakers.add(segment.speaker);
        maxEnd = std::max(maxEnd, segment.end);
    }
    const std::size_t R = referenceSpeakers.labels.size(), H = hypothesisSpeakers.labels.size();
    if (R == 0 && H == 0) return {};
    if (std::max(R, H) > maximumSpeakers)
        throw std::invalid_argument("at most 1000 speakers can be scored on either side, not " +
                                    std::to_string(std::max(R, H)));
    // One spare frame follows the last turn: an end at 2 s with a step of 0.5 s gives 5 frames.
    // The count stays a double until the limit is checked, so a huge or infinite value cannot
    // overflow an integer.
    const double frames = std::ceil(maxEnd / step) + 1;
    const double cells = frames * static_cast<double>(std::max<std::size_t>(R + H, 1));
    if (!std::isfinite(frames) || cells > maximumCells)
        throw std::invalid_argument("a turn ending at " + numberDescription(maxEnd) + " s needs " +
                                    numberDescription(frames) + " frames of " + numberDescription(step) +
                                    " s, more than can be held");
    const auto numFrames = static_cast<std::int64_t>(frames);

    const auto ref = activity(reference, referenceSpeakers, numFrames, step);
    const auto hyp = activity(hypothesis, hypothesisSpeakers, numFrames, step);

    // Cell h × R + r counts the frames in which both speakers are active, over the whole grid, so
    // frames inside collars still help to choose the mapping.
    std::vector<std::int64_t> overlap(H * R, 0);
    for (std::int64_t t = 0; t < numFrames; ++t) {
        const auto frame = static_cast<std::size_t>(t);
        for (std::size_t h = 0; h < H; ++h)
            if (hyp[frame * H + h])
                for (std::size_t r = 0; r < R; ++r) overlap[h * R + r] += ref[frame * R + r];
    }

    // Hypothesis speakers as rows, reference speakers as columns; padding stands for nobody.
    const std::size_t n = std::max(R, H);
    // With speakers on one side only the matrix is empty, and max_element would give an end
    // iterator that must not be read.
    const std::int64_t maxOverlap = overlap.empty() ? 0 : *std::max_element(overlap.begin(), overlap.end());
    // The assignment looks for the lowest total cost, so overlaps are inverted: with a maximum of
    // 30, overlaps of 30 and 10 cost 0 and 20. Padding costs the maximum, the same as a pair that
    // shares no frame.
    std::vector<std::int64_t> cost(n * n, maxOverlap);
    for (std::size_t h = 0; h < H; ++h)
        for (std::size_t r = 0; r < R; ++r) cost[h * n + r] = maxOverlap - overlap[h * R + r];
    const auto assigned = hungarianAssignment(cost, static_cast<std::int64_t>(n));
    std::vector<std::int64_t> mapped(H, -1);
    DERResult result;
    for (std::size_t h = 0; h < H; ++h) {
        const std::int64_t r = assigned[h];
        // A column from R upwards is padding. A real pair without a shared frame is dropped too,
        // because the assignment gives every row a column whether it fits or not.
        if (r >= 0 && static_cast<std::size_t>(r) < R && overlap[h * R + static_cast<std::size_t>(r)] > 0) {
            mapped[h] = r;
            result.mapping[hypothesisSpeakers.labels[h]] = referenceSpeakers.labels[static_cast<std::size_t>(r)];
        }
    }

    // Collars surround the reference boundaries only; those of the hypothesis leave no frame
    // unscored.
    const auto scored = collarMask(reference, numFrames, step, collar);
    std::int64_t miss = 0, falseAlarm = 0, confusion = 0, total = 0;
    for (std::int64_t t = 0; t < numFrames; ++t) {
        const auto frame = static_cast<std::size_t>(t);
        if (!scored[frame]) continue;
        // For this frame, l counts active reference speakers, k active hypothesis speakers, and
        // correct those of the k whose mapped reference speaker is active.
        std::int64_t l = 0, k = 0, correct = 0;
        for (std::size_t r = 0; r < R; ++r) l += ref[frame * R + r];
        for (std::size_t h = 0; h < H; ++h) {
            if (!hyp[frame * H + h]) continue;
            ++k;
            if (mapped[h] >= 0 && ref[frame * R + static_cast<std::size_t>(mapped[h])]) ++correct;
        }
        // With two reference speakers and one hypothesis speaker mapped to neither, the frame adds
        // 1 miss, 0 false alarms, 1 confusion and 2 to the total.
        miss += std::max<std::int64_t>(0, l - k);
        falseAlarm += std::max<std::int64_t>(0, k - l);
        // Never negative: the mapping is one-to-one, so correct cannot exceed either count.
        confusion += std::min(k, l) - correct;
        total += l;
    }
    result.miss = static_cast<double>(miss) * step;
    result.falseAlarm = static_cast<double>(falseAlarm) * step;
    result.confusion = static_cast<double>(confusion) * step;
    result.totalRefSpeech = static_cast<double>(total) * step;
    // Without scored reference speech the rate is 0 whatever the false alarms, which then show
    // only in their own field. Otherwise it can exceed 1, since false alarms are not bounded by
    // the reference speech.
    result.der = total > 0 ? (result.confusion + (result.falseAlarm + result.miss)) / result.totalRefSpeech : 0;
    return result;
}

}  // namespace velomir::DiarizationDER
