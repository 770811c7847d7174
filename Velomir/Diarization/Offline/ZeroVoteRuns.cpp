/*
 * Two independent, stateless functions that serve the handling of frames no vote decided. The
 * first scans the per-frame counts and vote sums once and collects half-open frame ranges; the
 * second scores one embedding against a list of centroids by cosine. Neither calls the other, and
 * both answer unusable input with an empty result instead of throwing.
 */
#include "Velomir/Diarization/Offline/ZeroVoteRuns.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {

std::vector<std::pair<std::int64_t, std::int64_t>> findZeroVoteRuns(
    const std::vector<int>& speakerCounts, const std::vector<std::vector<double>>& voteSums,
    double frameDuration, double minimumDuration) {
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    // Written as a negation so that a NaN frame duration is turned away too.
    if (!(frameDuration > 0) || speakerCounts.empty() || voteSums.empty()) return runs;
    // Frames beyond the shorter of the two lists are ignored.
    const auto n = static_cast<std::int64_t>(std::min(speakerCounts.size(), voteSums.size()));
    auto close = [&](std::int64_t start, std::int64_t end) {
        // Frames 4 to 10 at 0.5 s each last 3 s, so a minimum of exactly 3 s keeps them.
        if (static_cast<double>(end - start) * frameDuration >= minimumDuration)
            runs.emplace_back(start, end);
    };
    std::int64_t open = -1;  // start of the run being read, -1 outside one
    for (std::int64_t f = 0; f < n; ++f) {
        const auto& votes = voteSums[static_cast<std::size_t>(f)];
        // A frame with an empty list of votes passes as well, since all_of holds for an empty
        // range.
        const bool zeroVote = speakerCounts[static_cast<std::size_t>(f)] == 1 &&
                              std::all_of(votes.begin(), votes.end(), [](double v) { return v == 0; });
        if (zeroVote && open < 0) open = f;
        if (!zeroVote && open >= 0) {
            close(open, f);
            open = -1;
        }
    }
    // A run that reaches the last frame has no later frame to close it.
    if (open >= 0) close(open, n);
    return runs;
}

std::optional<CentroidMatch> bestCentroidByCosine(const std::vector<double>& embedding,
                                                  const std::vector<std::vector<double>>& centroids) {
    if (embedding.empty() || centroids.empty()) return std::nullopt;
    if (!std::all_of(embedding.begin(), embedding.end(), [](double v) { return std::isfinite(v); }))
        return std::nullopt;
    double embeddingSquares = 0;
    for (double v : embedding) embeddingSquares += v * v;
    CentroidMatch match{0, {}};
    for (const auto& centroid : centroids) {
        if (centroid.size() != embedding.size()) return std::nullopt;
        double dot = 0, centroidSquares = 0;
        for (std::size_t i = 0; i < centroid.size(); ++i) {
            dot += embedding[i] * centroid[i];
            centroidSquares += centroid[i] * centroid[i];
        }
        // An all-zero vector on either side gives 0/0, a NaN that the next check turns into no
        // match.
        const double cosine = dot / std::sqrt(embeddingSquares * centroidSquares);
        if (!std::isfinite(cosine)) return std::nullopt;
        // Before the push, the list's size is the position of this cosine. The strict comparison
        // keeps the first of equals: 0.2, 0.9, 0.9 gives index 1.
        if (!match.cosines.empty() && cosine > match.cosines[match.index]) match.index = match.cosines.size();
        match.cosines.push_back(cosine);
    }
    return match;
}

}  // namespace velomir
