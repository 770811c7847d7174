/*
 * Prepares the input of the speaker clustering and turns its result into global speakers.
 * finiteEmbeddingIndices picks the usable rows, and resolveSpeakerCountConstraints fits the
 * requested bounds to their number. centroidsFromVBx then yields one centroid per kept speaker,
 * falling back on centroidsFromLabels; nearestCentroidAssignments gives a row the index of its
 * closest centroid by cosine, and chunkSpeakerAssignments spreads those indices over a table of
 * chunks and local speakers. The functions share no state but a logger, so what ties them together
 * is the centroid order: an assignment is a position in that list.
 */
#include "Velomir/Diarization/Offline/SpeakerAssignment.hpp"

#include "Velomir/Diarization/LinearAssignment.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace velomir {
namespace {

// The function-local static is built on first use, so logging does not depend on the
// initialisation order of globals.
const AppLogger& constraintsLogger() {
    static const AppLogger shared("SpeakerCountConstraints");
    return shared;
}

// A zero row comes back unchanged, which avoids a division by zero and later gives it a cosine of
// 0 with every finite centroid.
std::vector<double> unitLength(const std::vector<double>& row) {
    double squares = 0;
    for (double v : row) squares += v * v;
    if (squares == 0) return row;
    const double scale = 1.0 / std::sqrt(squares);
    std::vector<double> out(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) out[i] = row[i] * scale;
    return out;
}

}  // namespace

// An empty row counts as finite, because all_of holds for an empty range. The result holds
// positions in the input, in ascending order.
std::vector<std::size_t> finiteEmbeddingIndices(const std::vector<std::vector<double>>& embeddings) {
    std::vector<std::size_t> usable;
    for (std::size_t i = 0; i < embeddings.size(); ++i)
        if (std::all_of(embeddings[i].begin(), embeddings[i].end(), [](double v) { return std::isfinite(v); }))
            usable.push_back(i);
    if (usable.empty())
        for (std::size_t i = 0; i < embeddings.size(); ++i) usable.push_back(i);
    return usable;
}

ResolvedSpeakerConstraints resolveSpeakerCountConstraints(int usableCount,
                                                          std::optional<int> numSpeakers,
                                                          std::optional<int> minSpeakers,
                                                          std::optional<int> maxSpeakers) {
    // numSpeakers overrides both bounds. Capping by usableCount keeps the count from exceeding the
    // embeddings at hand: 4 requested speakers with 2 usable embeddings give bounds 2 and 2.
    int upper = std::min(numSpeakers.value_or(maxSpeakers.value_or(usableCount)), usableCount);
    // The floor of 1 has to follow the cap, as usableCount may itself be 0.
    if (upper < 1) upper = 1;
    int lower = std::min(numSpeakers.value_or(minSpeakers.value_or(1)), usableCount);
    if (lower < 1) lower = 1;
    // The maximum wins a conflict: min 5 and max 3 with 10 usable embeddings become 3 and 3.
    if (upper < lower) {
        constraintsLogger().warning("minSpeakers (" + std::to_string(lower) + ") > maxSpeakers (" +
                                    std::to_string(upper) + "); clamping minSpeakers to " +
                                    std::to_string(upper));
        lower = upper;
    }
    // Equal bounds amount to a fixed count, even if numSpeakers was absent. A given numSpeakers
    // makes both bounds equal, so unequal bounds leave the result without a count.
    const std::optional<int> resolved = lower == upper ? std::optional<int>(lower) : numSpeakers;
    constraintsLogger().debug("Resolved constraints: numSpeakers=" +
                              (resolved ? std::to_string(*resolved) : std::string("nil")) +
                              ", min=" + std::to_string(lower) + ", max=" + std::to_string(upper));
    return {resolved, lower, upper};
}

std::vector<std::vector<double>> centroidsFromVBx(const std::vector<std::vector<double>>& embeddings,
                                                  const VBxOutput& output,
                                                  const std::vector<int>& warmStartLabels) {
    // This test must come first: after enforcement gamma and pi still describe the mixture from
    // before k-means, and their means would not match the new labels.
    if (output.wasAdjusted && !output.centroids.empty()) return output.centroids;
    if (!output.gamma.empty() && !output.pi.empty()) {
        const std::size_t dimension = embeddings.empty() ? 0 : embeddings.front().size();
        const std::size_t rows = std::min(embeddings.size(), output.gamma.size());
        std::vector<std::vector<double>> centroids;
        for (std::size_t s = 0; s < output.pi.size(); ++s) {
            // The negated comparison also skips a NaN weight. Skipped speakers leave no gap, so
            // with pi {0.5, 0, 0.5} gamma column 2 becomes centroid 1.
            if (!(output.pi[s] > 1e-7)) continue;
            std::vector<double> sum(dimension, 0.0);
            double weights = 0;
            for (std::size_t t = 0; t < rows; ++t) {
                const double w = s < output.gamma[t].size() ? output.gamma[t][s] : 0.0;
                if (!(w > 0)) continue;
                for (std::size_t d = 0; d < dimension && d < embeddings[t].size(); ++d)
                    sum[d] += w * embeddings[t][d];
                weights += w;
            }
            // Dividing by the summed responsibilities makes this a weighted mean: {2, 0} at weight
            // 1 and {4, 0} at 0.5 give 4 / 1.5 = 8/3 in the first dimension.
            if (weights > 0)
                for (double& v : sum) v /= weights;
            centroids.push_back(std::move(sum));
        }
        if (!centroids.empty()) return centroids;
    }
    return centroidsFromLabels(embeddings, warmStartLabels);
}

// Returns an empty list when rows and labels differ in number. Centroids follow ascending label
// order, so labels {1, 1, 0} put the centroid of label 0 first.
std::vector<std::vector<double>> centroidsFromLabels(const std::vector<std::vector<double>>& embeddings,
                                                     const std::vector<int>& labels) {
    if (embeddings.empty() || embeddings.size() != labels.size()) return {};
    std::map<int, std::vector<std::vector<double>>> groups;
    for (std::size_t i = 0; i < labels.size(); ++i) groups[labels[i]].push_back(embeddings[i]);
    std::vector<std::vector<double>> centroids;
    // A group exists only once a row was added to it, so meanCentroid has a value to dereference.
    for (const auto& [label, rows] : groups) centroids.push_back(*meanCentroid(rows));
    return centroids;
}

// The first row sets the dimension. A shorter row adds to the dimensions it has, yet the divisor
// stays the number of rows.
std::optional<std::vector<double>> meanCentroid(const std::vector<std::vector<double>>& rows) {
    if (rows.empty()) return std::nullopt;
    std::vector<double> sum(rows.front().size(), 0.0);
    for (const auto& row : rows)
        for (std::size_t d = 0; d < sum.size() && d < row.size(); ++d) sum[d] += row[d];
    const double scale = 1.0 / static_cast<double>(rows.size());
    for (double& v : sum) v *= scale;
    return sum;
}

std::vector<std::vector<double>> cosineSimilarityMatrix(const std::vector<std::vector<double>>& rows,
                                                        const std::vector<std::vector<double>>& centroids) {
    std::vector<std::vector<double>> units;
    for (const auto& centroid : centroids) units.push_back(unitLength(centroid));
    std::vector<std::vector<double>> matrix;
    matrix.reserve(rows.size());
    for (const auto& row : rows) {
        const auto unit = unitLength(row);
        std::vector<double> entries(units.size(), 0.0);
        for (std::size_t k = 0; k < units.size(); ++k) {
            // A length mismatch leaves the entry at 0 instead of reading past the shorter vector.
            if (unit.empty() || unit.size() != units[k].size()) continue;
            double dot = 0;
            for (std::size_t d = 0; d < unit.size(); ++d) dot += unit[d] * units[k][d];
            entries[k] = dot;
        }
        matrix.push_back(std::move(entries));
    }
    return matrix;
}

std::vector<int> nearestCentroidAssignments(const std::vector<std::vector<double>>& rows,
                                            const std::vector<std::vector<double>>& centroids) {
    if (rows.empty()) return {};
    // Without centroids all rows fall to speaker 0, so the result still has one entry per row.
    if (centroids.empty()) return std::vector<int>(rows.size(), 0);
    std::vector<int> assignments;
    for (const auto& similarities : cosineSimilarityMatrix(rows, centroids)) {
        int best = 0;
        // Starting at minus infinity lets a negative cosine win. The strict comparison gives ties
        // to the lowest index, and a row of NaN similarities stays at 0.
        double bestValue = -std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < similarities.size(); ++k)
            if (similarities[k] > bestValue) {
                bestValue = similarities[k];
                best = static_cast<int>(k);
            }
        assignments.push_back(best);
    }
    return assignments;
}

std::vector<std::vector<int>> chunkSpeakerAssignments(const SegmentationOutput& segmentation,
                                                      const std::vector<TimedEmbedding>& timedEmbeddings,
                                                      const std::vector<int>& assignments,
                                                      int speakerCount) {
    // Negative sizes are raised to 0 before the cast, since they would turn into huge unsigned
    // lengths.
    std::vector<std::vector<int>> table(
        static_cast<std::size_t>(std::max(segmentation.numChunks, 0)),
        std::vector<int>(static_cast<std::size_t>(std::max(segmentation.numSpeakers, 0)), unassignedSpeaker));
    // Places or speakers out of range are skipped and their cell stays unassigned. If two
    // embeddings name the same chunk and local speaker, the later one wins.
    for (std::size_t i = 0; i < timedEmbeddings.size() && i < assignments.size(); ++i) {
        const int c = timedEmbeddings[i].chunkIndex;
        const int s = timedEmbeddings[i].speakerIndex;
        const int a = assignments[i];
        if (c >= 0 && c < segmentation.numChunks && s >= 0 && s < segmentation.numSpeakers && a >= 0 &&
            a < speakerCount)
            table[c][s] = a;
    }
    return table;
}

}  // namespace velomir
