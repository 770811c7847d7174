/*
 * Groups vectors by Euclidean distance after scaling them to unit length. A restart loop calls the
 * single-run routine with consecutive seeds and keeps the run with the least summed squared
 * distance. Within a run one generator first shuffles the row order to pick starting centroids,
 * then supplies replacement rows for clusters left without members, so the order of draws is part
 * of the result. Assignment and averaging alternate until the labels settle or the iteration cap
 * is reached.
 */
#include "Velomir/Diarization/Offline/KMeansClustering.hpp"

#include "Velomir/Foundation/AppLogger.hpp"

#include <cmath>
#include <limits>

namespace velomir {

std::uint64_t KMeansRandomGenerator::next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_;
}

// The high word of draw times bound lies in [0, bound). Low words under 2^64 mod bound are
// redrawn, since keeping them would make some results more frequent. For bound 10 the threshold is
// 6, so low words 0 to 5 are rejected. One call can therefore advance the state more than once.
std::uint64_t KMeansRandomGenerator::bounded(std::uint64_t bound) {
    unsigned __int128 product = static_cast<unsigned __int128>(next()) * bound;
    auto low = static_cast<std::uint64_t>(product);
    // The threshold is always smaller than bound, so a low word of at least bound is accepted
    // without paying for the modulo.
    if (low < bound) {
        // 2^64 does not fit in 64 bits; unsigned wraparound gives 2^64 - bound, which has the same
        // remainder.
        const std::uint64_t threshold = (0 - bound) % bound;
        while (low < threshold) {
            product = static_cast<unsigned __int128>(next()) * bound;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

void KMeansRandomGenerator::shuffle(std::vector<std::int64_t>& values) {
    std::size_t remaining = values.size();
    for (std::size_t i = 0; remaining > 1; ++i) {
        // An offset into the tail not yet fixed: i + remaining equals the vector's size here, so i
        // + j stays in range. Four values with seed 0 draw offsets 0, 0, 1 and end as 0, 1, 3, 2.
        const auto j = static_cast<std::size_t>(bounded(remaining));
        --remaining;
        if (j != 0) std::swap(values[i], values[i + j]);
    }
}

namespace {

const AppLogger& logger() {
    static const AppLogger shared("KMeansClustering");
    return shared;
}

// Both the starting score to beat and the distance between rows of unequal length. Comparisons
// against it are strict, so a mismatched pair never wins.
constexpr double largestFinite = std::numeric_limits<double>::max();

std::vector<double> normalized(const std::vector<double>& row) {
    double sumOfSquares = 0;
    for (double value : row) sumOfSquares += value * value;
    const double norm = std::sqrt(sumOfSquares);
    // Written as a negation so that a NaN norm also returns the row unchanged, as a near-zero one
    // does.
    if (!(norm > 1e-10)) return row;
    const double scale = 1.0 / norm;
    std::vector<double> out(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) out[i] = row[i] * scale;
    return out;
}

std::vector<std::vector<double>> normalizedRows(const std::vector<std::vector<double>>& rows) {
    std::vector<std::vector<double>> out;
    out.reserve(rows.size());
    for (const auto& row : rows) out.push_back(normalized(row));
    return out;
}

double squaredDistance(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return largestFinite;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double difference = a[i] - b[i];
        sum += difference * difference;
    }
    return sum;
}

// Ties go to the lowest index. If no distance beats the limit, as with a NaN in the row, the
// answer is 0.
int nearestCentroid(const std::vector<double>& row, const std::vector<std::vector<double>>& centroids) {
    int best = 0;
    double bestDistance = largestFinite;
    for (std::size_t c = 0; c < centroids.size(); ++c) {
        const double distance = squaredDistance(row, centroids[c]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(c);
        }
    }
    return best;
}

// Labels index the sums unchecked, so they must lie in [0, k). The means are not rescaled to unit
// length: (1, 0) and (0, 1) average to (0.5, 0.5).
std::vector<std::vector<double>> updatedCentroids(const std::vector<std::vector<double>>& rows,
                                                  const std::vector<int>& labels, std::size_t k,
                                                  std::size_t dimension,
                                                  KMeansRandomGenerator& generator) {
    std::vector<std::vector<double>> sums(k, std::vector<double>(dimension, 0.0));
    std::vector<std::size_t> counts(k, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto c = static_cast<std::size_t>(labels[i]);
        for (std::size_t d = 0; d < dimension && d < rows[i].size(); ++d) sums[c][d] += rows[i][d];
        ++counts[c];
    }
    for (std::size_t c = 0; c < k; ++c) {
        if (counts[c] == 0) {
            // An empty cluster has no mean, so it restarts at a random row. This consumes draws,
            // which makes the ascending cluster order matter for reproducibility.
            sums[c] = rows[static_cast<std::size_t>(generator.bounded(rows.size()))];
            continue;
        }
        const double scale = 1.0 / static_cast<double>(counts[c]);
        for (double& value : sums[c]) value *= scale;
    }
    return sums;
}

double inertia(const std::vector<std::vector<double>>& rows, const KMeansResult& run) {
    double total = 0;
    for (std::size_t i = 0; i < rows.size() && i < run.labels.size(); ++i) {
        const int label = run.labels[i];
        if (label < 0 || static_cast<std::size_t>(label) >= run.centroids.size()) continue;
        total += squaredDistance(rows[i], run.centroids[static_cast<std::size_t>(label)]);
    }
    return total;
}

}  // namespace

KMeansResult KMeansClustering::runOnce(const std::vector<std::vector<double>>& embeddings, int k,
                                       int maxIterations, std::optional<std::uint64_t> seed) {
    const std::size_t n = embeddings.size();
    if (n == 0) return {};
    const std::size_t dimension = embeddings.front().size();
    const std::int64_t kk = std::min<std::int64_t>(static_cast<std::int64_t>(n), k);
    if (dimension == 0 || kk <= 0) return {std::vector<int>(n, 0), {}};
    // kk > 0 has already shown k to be positive, so the cast cannot wrap.
    if (static_cast<std::size_t>(k) >= n) {
        KMeansResult own{std::vector<int>(n), embeddings};
        for (std::size_t i = 0; i < n; ++i) own.labels[i] = static_cast<int>(i);
        return own;
    }

    KMeansRandomGenerator generator(seed.value_or(0));
    const auto rows = normalizedRows(embeddings);
    std::vector<std::int64_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::int64_t>(i);
    generator.shuffle(order);
    KMeansResult current{std::vector<int>(n, 0), {}};
    // The order is a permutation, so the starting centroids come from kk different rows, though
    // their values may coincide.
    for (std::int64_t c = 0; c < kk; ++c) current.centroids.push_back(rows[order[c]]);
    if (maxIterations == 0) return current;

    for (int iteration = 0;; ++iteration) {
        std::vector<int> labels(n);
        for (std::size_t i = 0; i < n; ++i) labels[i] = nearestCentroid(rows[i], current.centroids);
        // Labels start at 0, so a first pass that puts every row in cluster 0 returns the starting
        // centroids unaveraged, as happens with k = 1. On later passes a match means the centroids
        // were already built from these labels.
        if (labels == current.labels) return current;
        auto centroids = updatedCentroids(rows, labels, static_cast<std::size_t>(kk), dimension,
                                          generator);
        if (iteration >= 81)
            logger().warning("K-Means slow convergence at iteration " +
                             std::to_string(iteration + 1));
        // At the cap the centroids are averaged from these labels, with no further assignment
        // pass.
        if (iteration + 1 == maxIterations) return {std::move(labels), std::move(centroids)};
        current = {std::move(labels), std::move(centroids)};
    }
}

KMeansResult KMeansClustering::cluster(const std::vector<std::vector<double>>& embeddings, int k,
                                       int maxIterations, int restarts, std::uint64_t seed) {
    // Clamping first keeps a negative k from becoming a huge unsigned value that would pass the
    // comparison.
    if (static_cast<std::size_t>(std::max(k, 0)) >= embeddings.size() || restarts < 2)
        return runOnce(embeddings, k, maxIterations, seed);
    const auto rows = normalizedRows(embeddings);
    std::optional<KMeansResult> best;
    double bestInertia = largestFinite;
    for (int r = 0; r < restarts; ++r) {
        auto run = runOnce(embeddings, k, maxIterations, seed + static_cast<std::uint64_t>(r));
        const double score = inertia(rows, run);
        // Strictly less, so equal scores keep the earliest seed.
        if (score < bestInertia) {
            bestInertia = score;
            best = std::move(run);
        }
    }
    // No run is kept when every score fails the comparison, for instance when a NaN embedding
    // makes the inertia NaN; the base seed then decides.
    return best ? *best : runOnce(embeddings, k, maxIterations, seed);
}

}  // namespace velomir
