#pragma once
// Seeded, fully deterministic k-means on unit-length vectors: re-clusters embeddings into an
// exact number of groups when a speaker count must be met.
#include <cstdint>
#include <optional>
#include <vector>

namespace velomir {

// A 64-bit linear congruential generator with unbiased bounded draws.
class KMeansRandomGenerator {
public:
    explicit KMeansRandomGenerator(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // Uniform in [0, bound) for bound >= 1, by multiply-and-reject.
    std::uint64_t bounded(std::uint64_t bound);
    // Fisher-Yates from the front.
    void shuffle(std::vector<std::int64_t>& values);

private:
    std::uint64_t state_;
};

struct KMeansResult {
    std::vector<int> labels;
    std::vector<std::vector<double>> centroids;
    bool operator==(const KMeansResult&) const = default;
};

namespace KMeansClustering {

// The run of least inertia over `restarts` seeds (seed, seed + 1, ...); one run when k reaches
// the number of embeddings or restarts is below 2.
KMeansResult cluster(const std::vector<std::vector<double>>& embeddings, int k, int maxIterations,
                     int restarts, std::uint64_t seed);

// One seeded run; an absent seed counts as 0.
KMeansResult runOnce(const std::vector<std::vector<double>>& embeddings, int k, int maxIterations,
                     std::optional<std::uint64_t> seed);

}  // namespace KMeansClustering
}  // namespace velomir
