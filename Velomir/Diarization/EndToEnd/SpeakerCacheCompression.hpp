#pragma once
// Shrinks a speaker cache of pre-encoder embeddings back to its capacity: every cached frame is
// scored per speaker (the log-probability that this speaker alone is active), weak frames are
// dropped, the newest frames and each speaker's best ones get a bonus, and the best
// (speaker, frame) pairs fill the capacity, a few slots per speaker holding the mean silence
// embedding. The result is ordered by speaker, then time. Shared by the speaker-cache diarizers;
// the counts and rates come from each one's configuration. Selections keep small sorted lists
// (at most the pick count or the capacity), never a sort of all candidates.
#include <cstdint>
#include <span>
#include <vector>

namespace velomir {

struct SpeakerCacheCompressionSettings {
    int numSpeakers = 4;
    int embeddingDims = 512;
    int capacity = 188;                 // frames left after compression
    int silenceFramesPerSpeaker = 3;    // placeholder slots per speaker for the silence mean
    float predScoreThreshold = 0.25f;   // probability clamp of the scores
    float scoresBoostLatest = 0.05f;    // bonus of the frames past the capacity
    bool recencyBonusOnlyWhenPositive = false;  // a bonus of 0 or less is then not applied
    float strongBoostRate = 0.75f;      // shares of each speaker's quota
    float weakBoostRate = 1.5f;
    float minPosScoresRate = 0.5f;
    int maxIndex = 99999;               // an empty slot during selection
};

struct CompressedSpeakerCache {
    std::vector<float> embeddings;   // capacity x embeddingDims
    std::vector<float> predictions;  // capacity x numSpeakers; zeros in silence slots
};

// `embeddings` and `predictions` hold `frameCount` frames (more than the capacity);
// `silenceEmbedding` at least embeddingDims values.
CompressedSpeakerCache compressSpeakerCache(const SpeakerCacheCompressionSettings& settings,
                                            std::span<const float> embeddings, std::span<const float> predictions,
                                            int frameCount, std::span<const float> silenceEmbedding);

namespace speaker_cache {

// ln(max(p, t)) - L(p) + ln 2 + sum over the frame's speakers of L(p_k), L(p) = ln(1 - clamp(p, 0, 1 - t)).
std::vector<float> frameScores(std::span<const float> predictions, int numSpeakers, int frameCount, float threshold);
// Probability <= 0.5: minus infinity; a score <= 0 too when its speaker has at least
// `minPositive` frames above 0.5 with a positive score.
void discardWeakFrames(std::span<const float> predictions, std::span<float> scores, int numSpeakers, int frameCount,
                       int minPositive);
// Each speaker's `count` best finite scores among the first `frameCount` frames gain `bonus`;
// ties go to the earlier frame.
void boostTopFrames(std::span<float> scores, int numSpeakers, int count, int frameCount, float bonus);

struct CacheSelection {
    std::vector<int> indices;  // capacity frames, 0 where disabled
    std::vector<bool> disabled;
};
// The `capacity` best (speaker, frame) pairs over `frameCount` frames, speaker-major and in time
// order; empty slots, minus-infinity picks and the last `placeholderFrames` frames are disabled.
CacheSelection selectCacheFrames(std::span<const float> scores, int numSpeakers, int frameCount, int capacity,
                                 int placeholderFrames, int maxIndex);

}  // namespace speaker_cache
}  // namespace velomir
