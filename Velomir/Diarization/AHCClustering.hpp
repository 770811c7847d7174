#pragma once
// Agglomerative clustering of speaker embeddings: unit-length vectors are merged by centroid
// linkage and the tree is cut at a distance threshold. Never throws.
#include "Velomir/Foundation/AppLogger.hpp"

#include <cstdint>
#include <vector>

namespace velomir {

class AHCClustering {
public:
    explicit AHCClustering(AppLogger logger) : logger_(std::move(logger)) {}

    // One label per embedding, numbered 0, 1, 2, ... in order of first appearance. A failed
    // linkage gives every embedding its own label. The threshold is clamped to [0, 2]
    // (not-a-number counts as 0).
    std::vector<std::int64_t> cluster(const std::vector<std::vector<double>>& embeddings,
                                      double threshold) const;

private:
    double sanitizedThreshold(double threshold) const;
    AppLogger logger_;
};

}  // namespace velomir
