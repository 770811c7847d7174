#pragma once
// Helpers of zero-vote re-embedding: finding stretches whose single speaker came from the tie
// rule rather than a vote, and choosing the centroid a fresh embedding is closest to.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velomir {

// Maximal runs (start frame, end frame exclusive) of frames with a speaker count of exactly 1
// and all vote sums 0, at least `minimumDuration` seconds long. Empty for a frame duration not
// above 0 or an empty list.
std::vector<std::pair<std::int64_t, std::int64_t>> findZeroVoteRuns(
    const std::vector<int>& speakerCounts, const std::vector<std::vector<double>>& voteSums,
    double frameDuration, double minimumDuration);

struct CentroidMatch {
    std::size_t index;             // the largest cosine, the first of equal ones
    std::vector<double> cosines;  // one per centroid
};

// Nothing for an empty or non-finite embedding, no centroids, a centroid of another length or a
// cosine that is not finite.
std::optional<CentroidMatch> bestCentroidByCosine(const std::vector<double>& embedding,
                                                  const std::vector<std::vector<double>>& centroids);

}  // namespace velomir
