/*
 * Shrinks a speaker cache to a fixed number of slots by ranking (speaker, frame) pairs rather than
 * frames, so one frame may be kept for several speakers. Scores are computed, weak pairs are set
 * to minus infinity, and bonuses then raise new and strong ones; a discarded pair stays discarded
 * because adding to minus infinity changes nothing. Placeholder rows of infinite score reserve
 * slots for silence. The chosen pairs are put back in speaker and time order before their rows are
 * copied.
 */
#include "Velomir/Diarization/EndToEnd/SpeakerCacheCompression.hpp"

#include "Platform/Accelerate/VectorOps.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace velomir {
namespace speaker_cache {
namespace {

constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
constexpr float plusInfinity = std::numeric_limits<float>::infinity();

// The best `capacity` (value, key) pairs seen, highest value first, equal values in the order
// they came; a newcomer displaces the last one only when strictly greater.
class BestList {
public:
    explicit BestList(std::size_t capacity) : capacity_(capacity) { entries_.reserve(capacity); }
    void offer(float value, int key) {
        // Without this, the full-list test below would read the back of an empty vector.
        if (capacity_ == 0) return;
        if (entries_.size() == capacity_) {
            if (!(value > entries_.back().value)) return;
            entries_.pop_back();
        }
        // The list descends, so the comparison is reversed. The position found lies behind equal
        // values: offering 2 to 5, 2, 1 gives 5, 2, 2, 1 with the newcomer second of the two.
        auto at = std::upper_bound(entries_.begin(), entries_.end(), value,
                                   [](float v, const Entry& e) { return v > e.value; });
        entries_.insert(at, Entry{value, key});
    }
    struct Entry {
        float value;
        int key;
    };
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::size_t capacity_;
    std::vector<Entry> entries_;
};

}  // namespace

// The speaker's own ln(1 - p) cancels out, leaving ln(p) + ln 2 + the other speakers' ln(1 - p).
// Speech by one speaker therefore scores above overlap: with a threshold of 0.25, 0.9 beside 0
// gives about 0.59, but 0.9 beside 0.9 gives about -0.80.
std::vector<float> frameScores(std::span<const float> predictions, int numSpeakers, int frameCount, float threshold) {
    const std::size_t count = std::size_t(frameCount) * std::size_t(numSpeakers);
    std::vector<float> clampedUp(count), logActive(count), logInactive(count);
    // Keeps 1 - p at `threshold` or above, so a probability of 1 does not lead to the logarithm of
    // zero.
    const float ceiling = 1.0f - threshold;
    for (std::size_t i = 0; i < count; ++i) {
        const float p = predictions[i];
        clampedUp[i] = std::max(p, threshold);
        logInactive[i] = std::log1p(-std::min(std::max(p, 0.0f), ceiling));
    }
    accelerate::naturalLog(clampedUp, logActive);
    const float ln2 = std::log(2.0f);
    std::vector<float> scores(count);
    for (int t = 0; t < frameCount; ++t) {
        const std::size_t row = std::size_t(t) * std::size_t(numSpeakers);
        float inactiveSum = 0;
        for (int k = 0; k < numSpeakers; ++k) inactiveSum += logInactive[row + k];
        for (int s = 0; s < numSpeakers; ++s)
            scores[row + s] = logActive[row + s] - logInactive[row + s] + ln2 + inactiveSum;
    }
    return scores;
}

// A probability of 0.5 or less is always discarded. A non-positive score, typical of overlap, is
// discarded only if the speaker has enough better frames, so a rarely heard speaker keeps what
// there is.
void discardWeakFrames(std::span<const float> predictions, std::span<float> scores, int numSpeakers, int frameCount,
                       int minPositive) {
    const auto at = [numSpeakers](int t, int s) { return std::size_t(t) * std::size_t(numSpeakers) + std::size_t(s); };
    for (int s = 0; s < numSpeakers; ++s) {
        int positives = 0;
        for (int t = 0; t < frameCount; ++t)
            if (predictions[at(t, s)] > 0.5f && scores[at(t, s)] > 0) ++positives;
        const bool enough = positives >= minPositive;
        for (int t = 0; t < frameCount; ++t) {
            float& score = scores[at(t, s)];
            if (predictions[at(t, s)] <= 0.5f || (enough && score <= 0)) score = minusInfinity;
        }
    }
}

// The bonuses are added after a speaker's ranking is complete, so they do not affect who is picked
// in the same call. Discarded frames are not offered, so a speaker with fewer than `count` usable
// frames gets fewer bonuses.
void boostTopFrames(std::span<float> scores, int numSpeakers, int count, int frameCount, float bonus) {
    if (count < 1) return;
    for (int s = 0; s < numSpeakers; ++s) {
        BestList best{std::size_t(count)};
        for (int t = 0; t < frameCount; ++t) {
            const float score = scores[std::size_t(t) * std::size_t(numSpeakers) + std::size_t(s)];
            if (score != minusInfinity) best.offer(score, t);
        }
        for (const auto& entry : best.entries())
            scores[std::size_t(entry.key) * std::size_t(numSpeakers) + std::size_t(s)] += bonus;
    }
}

// Each pair is packed into one key, speaker * frameCount + frame, so sorting the keys groups the
// picks by speaker and keeps time order within each group. `maxIndex` marks empty slots; it must
// be larger than any key, or a real pick would be taken for an empty slot and the empty ones would
// not sort last.
CacheSelection selectCacheFrames(std::span<const float> scores, int numSpeakers, int frameCount, int capacity,
                                 int placeholderFrames, int maxIndex) {
    CacheSelection selection;
    if (capacity < 1 || numSpeakers < 1) return selection;
    BestList best{std::size_t(capacity)};
    for (int s = 0; s < numSpeakers; ++s)
        for (int t = 0; t < frameCount; ++t)
            best.offer(scores[std::size_t(t) * std::size_t(numSpeakers) + std::size_t(s)], s * frameCount + t);
    std::vector<int> entries(std::size_t(capacity), maxIndex);
    for (std::size_t l = 0; l < best.entries().size(); ++l)
        if (best.entries()[l].value != minusInfinity) entries[l] = best.entries()[l].key;
    std::sort(entries.begin(), entries.end());
    selection.disabled.assign(entries.size(), false);
    for (std::size_t l = 0; l < entries.size(); ++l) {
        if (entries[l] != maxIndex) {
            // Drops the speaker from the key: with 4 frames, key 6 is speaker 1, frame 2.
            entries[l] %= frameCount;
            if (entries[l] < frameCount - placeholderFrames) continue;
        }
        selection.disabled[l] = true;
        // Only a filler; callers have to look at `disabled` before using the index.
        entries[l] = 0;
    }
    selection.indices = std::move(entries);
    return selection;
}

}  // namespace speaker_cache

CompressedSpeakerCache compressSpeakerCache(const SpeakerCacheCompressionSettings& settings,
                                            std::span<const float> embeddings, std::span<const float> predictions,
                                            int frameCount, std::span<const float> silenceEmbedding) {
    using namespace speaker_cache;
    const int n = settings.numSpeakers, capacity = settings.capacity, silence = settings.silenceFramesPerSpeaker;
    const std::size_t dims = std::size_t(settings.embeddingDims);
    // Slots per speaker left after the silent ones. 188 slots, 4 speakers and 3 silent frames each
    // give 47 - 3 = 44; the division drops a remainder, and the casts below round the rates'
    // shares toward zero.
    const float quota = float(capacity / n - silence);
    const int strong = int(settings.strongBoostRate * quota);
    const int weak = int(settings.weakBoostRate * quota);
    const int minPositive = int(settings.minPosScoresRate * quota);

    auto scores = frameScores(predictions, n, frameCount, settings.predScoreThreshold);
    discardWeakFrames(predictions, scores, n, frameCount, minPositive);
    // Rows from `capacity` on are the latest, since the updater appends moved frames at the end of
    // the cache.
    if (!settings.recencyBonusOnlyWhenPositive || settings.scoresBoostLatest > 0)
        for (int t = capacity; t < frameCount; ++t)
            for (int s = 0; s < n; ++s)
                scores[std::size_t(t) * std::size_t(n) + std::size_t(s)] += settings.scoresBoostLatest;
    if (n > 0 && frameCount > 0) {
        // The second ranking sees the first bonus, and a pair picked both times gains ln 4 + ln 2
        // = ln 8.
        if (strong > 0) boostTopFrames(scores, n, std::min(frameCount, strong), frameCount, std::log(4.0f));
        if (weak > 0) boostTopFrames(scores, n, std::min(frameCount, weak), frameCount, std::log(2.0f));
    }
    // These rows follow the real frames, so in key order each speaker's group ends with its
    // silence. Being infinite, they outrank all real pairs: 3 rows for 4 speakers take 12 slots.
    scores.resize(scores.size() + std::size_t(silence) * std::size_t(n), plusInfinity);
    const auto selection = selectCacheFrames(scores, n, frameCount + silence, capacity, silence, settings.maxIndex);

    CompressedSpeakerCache cache;
    cache.embeddings.reserve(std::size_t(capacity) * dims);
    cache.predictions.reserve(std::size_t(capacity) * std::size_t(n));
    for (std::size_t j = 0; j < selection.indices.size(); ++j) {
        // Covers placeholders and unfilled slots alike. Both become silence, which is why the
        // output reaches `capacity` frames; `silenceEmbedding` must hold at least `dims` values.
        if (selection.disabled[j]) {
            cache.embeddings.insert(cache.embeddings.end(), silenceEmbedding.begin(), silenceEmbedding.begin() + dims);
            cache.predictions.insert(cache.predictions.end(), std::size_t(n), 0.0f);
        } else {
            const std::size_t frame = std::size_t(selection.indices[j]);
            const auto row = embeddings.subspan(frame * dims, dims);
            cache.embeddings.insert(cache.embeddings.end(), row.begin(), row.end());
            // The original probabilities are kept, not the boosted scores, so the next compression
            // scores them afresh.
            const auto probabilities = predictions.subspan(frame * std::size_t(n), std::size_t(n));
            cache.predictions.insert(cache.predictions.end(), probabilities.begin(), probabilities.end());
        }
    }
    return cache;
}

}  // namespace velomir
