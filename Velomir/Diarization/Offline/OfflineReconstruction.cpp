/*
 * Turns per-window speaker weights into a sorted list of speaker turns by voting on one shared
 * frame grid. The grid is built first; each frame then gets a speaker count from the summed
 * weights and takes that many of its best-voted speakers. Frames that have a count but no votes
 * can be given a speaker by embedding similarity, which has to happen before the frame choices are
 * joined into runs. The runs are then gap-merged, length-filtered and, if configured, trimmed so
 * they do not overlap. A separate static step averages the finished segments' embeddings per
 * speaker.
 */
#include "Velomir/Diarization/Offline/OfflineReconstruction.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Foundation/RowSearch.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velomir {
namespace {

using Segments = std::vector<TimedSpeakerSegment>;

std::string twoDecimals(double value) { return foundation::fixedDecimal(value, 2); }

std::string threeDecimals(double value) { return foundation::fixedDecimal(value, 3); }

// A frame grid of T frames by K global speakers, with every window's votes on it.
struct VoteGrid {
    // Zero frames means no grid could be built, and the caller returns no turns.
    std::size_t frames = 0;
    std::size_t speakers = 0;
    // Both are indexed [frame][speaker]. The count goes up only for a vote above zero, so dividing
    // the sum by it gives the mean over the windows that heard the speaker: votes of 0.8 and 0
    // average to 0.8, not 0.4.
    std::vector<std::vector<double>> voteSum, voteCount;
    // Per frame: how many window rows landed on it, and the total weight of all local speakers in
    // those rows, assigned or not. Their ratio estimates how many people speak at once.
    std::vector<double> coverage, weightSum;
};

// Falls back to back-to-back windows when a window has no stored offset: window 3 of 10 s then
// starts at 30 s.
double windowOffset(const SegmentationOutput& segmentation, std::size_t window,
                    double windowDuration) {
    return window < segmentation.chunkOffsets.size() ? segmentation.chunkOffsets[window]
                                                     : windowDuration * static_cast<double>(window);
}

// Adds each window row to its nearest grid frame. Weights of unassigned local speakers still enter
// weightSum, so a frame can show that someone speaks while no global speaker has a vote there; the
// re-embedding step in reconstruct looks for such frames.
VoteGrid vote(const SegmentationOutput& segmentation,
              const std::vector<std::vector<int>>& assignments, std::size_t speakers,
              double windowDuration) {
    const double F = segmentation.frameDuration;
    const auto chunks = static_cast<std::size_t>(segmentation.numChunks);
    // The grid reaches to the end of the latest window, not to the sum of the window lengths,
    // because windows may overlap.
    double covered = 0;
    for (std::size_t i = 0; i < chunks; ++i)
        covered = std::max(covered, windowOffset(segmentation, i, windowDuration) +
                                        F * static_cast<double>(segmentation.numFrames));
    VoteGrid grid;
    // Offsets that are not finite cannot be placed on a grid; such a segmentation gives no turns.
    if (!std::isfinite(covered / F)) return grid;
    grid.frames = static_cast<std::size_t>(std::max(1.0, std::ceil(covered / F)));
    grid.speakers = speakers;
    grid.voteSum.assign(grid.frames, std::vector<double>(speakers, 0.0));
    grid.voteCount = grid.voteSum;
    grid.coverage.assign(grid.frames, 0.0);
    grid.weightSum.assign(grid.frames, 0.0);

    // Stands in for windows that have no assignment row. The value -2 fails the k >= 0 test below,
    // so such a window casts no votes but still counts towards coverage.
    const std::vector<int> unassigned(static_cast<std::size_t>(std::max(segmentation.numSpeakers, 0)), -2);
    for (std::size_t i = 0; i < chunks && i < segmentation.speakerWeights.size(); ++i) {
        const auto& window = segmentation.speakerWeights[i];
        if (window.empty()) continue;
        const auto& assignment = i < assignments.size() ? assignments[i] : unassigned;
        const double offset = windowOffset(segmentation, i, windowDuration);
        for (std::size_t d = 0; d < window.size(); ++d) {
            // Rounding absorbs floating-point error that truncation would turn into a shift of one
            // frame. With an offset of 1.0 s and frames of 0.1 s, row 3 goes to frame 13.
            double position = std::round((offset + F * static_cast<double>(d)) / F);
            // std::max above keeps its first argument when the second is NaN, so a NaN offset can
            // get this far. It must be replaced before the cast, since converting NaN to an
            // integer is undefined.
            if (std::isnan(position)) position = 0;
            const auto g = static_cast<std::size_t>(
                std::clamp(position, 0.0, static_cast<double>(grid.frames - 1)));
            // Several local speakers of one window may map to the same global speaker. Taking the
            // largest weight gives that speaker one vote per window row: 0.6 and 0.9 count as a
            // single vote of 0.9.
            std::vector<double> row(speakers, 0.0);
            const auto& weights = window[d];
            for (std::size_t j = 0; j < assignment.size() && j < weights.size(); ++j) {
                const int k = assignment[j];
                if (k >= 0 && static_cast<std::size_t>(k) < speakers)
                    row[k] = std::max(row[k], static_cast<double>(weights[j]));
            }
            double sum = 0;
            for (float w : weights) sum += static_cast<double>(w);
            grid.weightSum[g] += sum;
            grid.coverage[g] += 1;
            for (std::size_t k = 0; k < speakers; ++k)
                if (row[k] > 0) {
                    grid.voteSum[g][k] += row[k];
                    grid.voteCount[g][k] += 1;
                }
        }
    }
    return grid;
}

// The vote uses at least one global speaker even with no centroids, so speaker 0 can get here
// without one. The embedding is then empty; otherwise the fallback is a zero vector of the
// centroids' length.
std::vector<float> speakerEmbedding(const std::vector<std::vector<double>>& centroids, int speaker) {
    if (speaker >= 0 && static_cast<std::size_t>(speaker) < centroids.size())
        return {centroids[speaker].begin(), centroids[speaker].end()};
    return std::vector<float>(centroids.empty() ? 0 : centroids.front().size(), 0.0f);
}

float clampedUnit(double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); }

TimedSpeakerSegment makeSegment(std::string speakerId, std::vector<float> embedding, double start,
                                double end, float quality) {
    return {foundation::UUID(), std::move(speakerId), std::move(embedding),
            static_cast<float>(start), static_cast<float>(end), quality};
}

// Stable, so segments with equal start times keep the order they came in.
void sortByStart(Segments& segments) {
    std::stable_sort(segments.begin(), segments.end(), [](const auto& a, const auto& b) {
        return a.startTimeSeconds < b.startTimeSeconds;
    });
}

// Joins neighbours in start order when they share a speaker and the pause is at most gap. Only the
// run just before is compared, so a turn of another speaker that starts in between keeps two turns
// apart even if their pause is short.
Segments mergeGaps(Segments segments, double gap) {
    if (segments.empty()) return {};
    sortByStart(segments);
    Segments merged;
    TimedSpeakerSegment current = segments.front();
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const auto& next = segments[i];
        // Negative when the two overlap, so overlapping turns of one speaker are joined as well.
        const double between = static_cast<double>(next.startTimeSeconds) -
                               static_cast<double>(current.endTimeSeconds);
        if (next.speakerId == current.speakerId && between <= gap) {
            const float currentDuration = current.durationSeconds();
            const float nextDuration = next.durationSeconds();
            const float total = currentDuration + nextDuration;
            // Weighted by duration: 4 s at 0.5 joined to 1 s at 1.0 gives 0.6. Two zero-length
            // segments would divide by zero and take the plain mean instead.
            const double quality =
                total > 0 ? (currentDuration * current.qualityScore + nextDuration * next.qualityScore) / total
                          : (current.qualityScore + next.qualityScore) / 2.0;
            // The later end is kept because next may lie wholly inside current. The embedding
            // stays that of the first segment.
            current = {foundation::UUID(), current.speakerId, current.embedding,
                       current.startTimeSeconds, std::max(current.endTimeSeconds, next.endTimeSeconds),
                       clampedUnit(quality)};
        } else {
            merged.push_back(std::move(current));
            current = next;
        }
    }
    merged.push_back(std::move(current));
    return merged;
}

// Drops short turns and then, in exclusive mode, gives overlapped time to the turn that started
// first. It runs after mergeGaps so that short pieces of one turn are joined before their length
// is judged.
Segments filterAndExclude(Segments segments, const OfflineDiarizerConfig& config) {
    sortByStart(segments);
    const float minimumSegment = static_cast<float>(config.embedding.minSegmentDurationSeconds);
    const float shortest = std::max(minimumSegment, static_cast<float>(config.segmentation.minDurationOn));
    Segments kept;
    for (auto& segment : segments)
        if (segment.durationSeconds() >= shortest) kept.push_back(std::move(segment));
    if (!config.postProcessing.exclusiveSegments) return kept;

    Segments exclusive;
    // Each kept turn ends later than the one before it, so comparing with the last end alone is
    // enough. A turn lying wholly inside earlier ones has no time left and is dropped.
    for (const auto& segment : kept) {
        const float start = exclusive.empty()
                                ? segment.startTimeSeconds
                                : std::max(segment.startTimeSeconds, exclusive.back().endTimeSeconds);
        const float end = segment.endTimeSeconds;
        if (!(end > start) || end - start < minimumSegment) continue;
        // Quality shrinks with the share of the turn that survives. A turn from 4 s to 9 s behind
        // one ending at 5 s keeps 4 of its 5 s, so its quality is multiplied by 0.8.
        const float untrimmed = end - segment.startTimeSeconds;
        const float fraction = untrimmed > 0 ? (end - start) / untrimmed : 1.0f;
        const float quality = std::max(0.0f, std::min(1.0f, segment.qualityScore * fraction));
        exclusive.push_back({foundation::UUID(), segment.speakerId, segment.embedding, start, end, quality});
    }
    return exclusive;
}

}  // namespace

std::vector<TimedSpeakerSegment> OfflineReconstruction::reconstruct(
    const SegmentationOutput& segmentation, const std::vector<std::vector<int>>& assignments,
    const std::vector<std::vector<double>>& centroids, const ReembedSpan& reembedSpan) const {
    const double F = segmentation.frameDuration;
    // Written as !(F > 0) so that a NaN frame duration is turned away too.
    if (segmentation.numChunks < 1 || segmentation.numFrames < 1 || !(F > 0)) return {};
    // At least one speaker, so frame choices and votes still have a column when there are no
    // centroids.
    const std::size_t K = std::max<std::size_t>(1, centroids.size());
    const VoteGrid grid =
        vote(segmentation, assignments, K, config_.segmentation.windowDurationSeconds);
    const std::size_t T = grid.frames;
    if (T == 0) return {};

    std::vector<std::vector<double>> meanActivation(T, std::vector<double>(K, 0.0));
    for (std::size_t f = 0; f < T; ++f)
        for (std::size_t k = 0; k < K; ++k)
            if (grid.voteCount[f][k] > 0) meanActivation[f][k] = grid.voteSum[f][k] / grid.voteCount[f][k];

    // Never above K, which keeps the partial copy of the sorted order below within its bounds.
    const int maxCount = std::min(std::max(segmentation.numSpeakers, 0), static_cast<int>(K));
    std::vector<std::int64_t> speakerCount(T, 0);
    std::map<std::int64_t, int> histogram;
    for (std::size_t f = 0; f < T; ++f) {
        // A frame no window reached keeps a count of 0 and stays silent; this also avoids dividing
        // 0 by 0.
        if (!(grid.coverage[f] > 0)) continue;
        // Two windows with weights of 2 and 1 average 1.5, which rounds to 2 speakers, while an
        // average of 0.5 rounds to 0.
        const double estimate = std::nearbyint(grid.weightSum[f] / grid.coverage[f]);  // halves to even
        speakerCount[f] = static_cast<std::int64_t>(std::clamp(estimate, 0.0, static_cast<double>(maxCount)));
        ++histogram[speakerCount[f]];
    }
    if (!histogram.empty()) {
        std::string text;
        for (const auto& [count, frames] : histogram)
            text += (text.empty() ? "" : ", ") + std::to_string(count) + ":" + std::to_string(frames);
        logger_.debug("Speaker-count histogram " + text);
    }

    std::vector<std::vector<int>> frameSpeakers(T);
    for (std::size_t f = 0; f < T; ++f) {
        if (speakerCount[f] < 1) continue;
        std::vector<int> order(K);
        std::iota(order.begin(), order.end(), 0);
        // Equal votes keep index order, so a frame with a count of 1 and no votes at all falls to
        // speaker 0, shown as S1.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return grid.voteSum[f][a] > grid.voteSum[f][b];
        });
        frameSpeakers[f].assign(order.begin(), order.begin() + speakerCount[f]);
    }

    // Replaces the tie-break choice on long enough stretches without votes. It needs a callback to
    // embed the audio and centroids to compare the result with.
    if (config_.zeroVoteReembed.enabled && reembedSpan && !centroids.empty()) {
        for (const auto& [first, last] : zeroVoteSpans(speakerCount, grid.voteSum, F,
                                                       config_.zeroVoteReembed.minDurationSeconds)) {
            const double start = F * static_cast<double>(first);
            const double end = F * static_cast<double>(last);
            const std::string span = "[" + twoDecimals(start) + "s\u2013" + twoDecimals(end) + "s]";
            std::optional<CosineMatch> match;
            if (auto embedding = reembedSpan(start, end))
                match = cosineArgmax({embedding->begin(), embedding->end()}, centroids);
            // Reached both when the callback returns nothing and when no centroid could be
            // matched.
            if (!match) {
                logger_.warning("Zero-vote re-embed " + span +
                                ": embedding failed; keeping tie-break assignment");
                continue;
            }
            // The whole list is replaced, so these frames hold one speaker even where the
            // estimated count was higher.
            for (auto f = first; f < last; ++f) frameSpeakers[f] = {static_cast<int>(match->index)};
            std::string cosines;
            for (double cosine : match->cosines)
                cosines += (cosines.empty() ? "" : ", ") + threeDecimals(cosine);
            logger_.info("Zero-vote re-embed " + span + ": assigned S" +
                         std::to_string(match->index + 1) + " (cosines [" + cosines + "])");
        }
    }

    Segments runs;
    // One open run per speaker active in the previous frame. Overlapping speakers each have their
    // own run.
    std::map<int, Accumulator> open;
    auto emit = [&](int speaker, const Accumulator& run, double end) {
        const double quality = run.frameCount > 0 ? run.scoreSum / run.frameCount : run.scoreSum;
        runs.push_back(makeSegment("S" + std::to_string(speaker + 1), speakerEmbedding(centroids, speaker),
                                   run.start, end, clampedUnit(quality)));
    };
    for (std::size_t f = 0; f < T; ++f) {
        const double s = F * static_cast<double>(f);
        const double e = F + s;
        const auto& active = frameSpeakers[f];
        // Runs of speakers missing from this frame close at its start, before the frame's own
        // speakers are added.
        for (auto it = open.begin(); it != open.end();) {
            if (std::find(active.begin(), active.end(), it->first) != active.end()) {
                ++it;
                continue;
            }
            if (it->second.start < s) emit(it->first, it->second, s);
            it = open.erase(it);
        }
        for (int k : active) {
            // Zero for a re-embedded frame, since nobody voted there; such frames lower the
            // quality of the run they join.
            const double score = static_cast<std::size_t>(k) < K ? meanActivation[f][k] : 0.0;
            // try_emplace leaves an existing run untouched and hands it back, so its start
            // survives and only the end, score and frame count move on.
            auto [it, opened] = open.try_emplace(k, Accumulator{s, e, score, 1});
            if (!opened) {
                it->second.end = e;
                it->second.scoreSum += score;
                it->second.frameCount += 1;
            }
        }
    }
    // Speakers still active in the last frame were never closed by the loop.
    for (const auto& [speaker, run] : open)
        if (run.start < run.end) emit(speaker, run, run.end);

    const double gap = std::max(config_.postProcessing.minGapDurationSeconds,
                                config_.segmentation.minDurationOff);
    // Runs arrive ordered by when they closed, not by when they began; mergeGaps sorts them before
    // it compares neighbours.
    return filterAndExclude(mergeGaps(std::move(runs), gap), config_);
}

std::map<std::string, std::vector<float>> OfflineReconstruction::buildSpeakerDatabase(
    const std::vector<TimedSpeakerSegment>& segments) {
    // Holds a running sum and a segment count per speaker. The speaker's first segment seeds the
    // sum and thereby fixes the length of the result.
    std::map<std::string, std::pair<std::vector<float>, int>> sums;
    for (const auto& segment : segments) {
        auto [it, added] = sums.try_emplace(segment.speakerId, segment.embedding, 1);
        if (added) continue;
        auto& [sum, count] = it->second;
        // Stops at the shorter of the two, so an embedding of another length adds just the values
        // both have.
        for (std::size_t i = 0; i < sum.size() && i < segment.embedding.size(); ++i)
            sum[i] += segment.embedding[i];
        ++count;
    }
    std::map<std::string, std::vector<float>> database;
    for (auto& [speaker, entry] : sums) {
        auto& [sum, count] = entry;
        // Sums of {4, 8} over two segments become {2, 4}. The count starts at 1, so the division
        // is defined.
        const float reciprocal = 1.0f / static_cast<float>(count);
        for (float& value : sum) value *= reciprocal;
        database.emplace(speaker, std::move(sum));
    }
    return database;
}

}  // namespace velomir
