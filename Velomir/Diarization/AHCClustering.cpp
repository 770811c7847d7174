/*
 * Turns embeddings into cluster labels in four steps: scaling to unit length in one flat matrix,
 * centroid linkage, cutting the merge tree, and renumbering the labels. cluster drives the steps
 * and settles empty, zero-dimensional and single inputs before any of them. When the linkage
 * reports a failure or its rows cannot be read, it logs an error and falls back to eachAlone.
 */
#include "Velomir/Diarization/AHCClustering.hpp"

#include "Velomir/Diarization/CentroidLinkage.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"

#include <cmath>
#include <map>
#include <numeric>
#include <optional>

namespace velomir {
namespace {

std::vector<std::int64_t> eachAlone(std::size_t n) {
    std::vector<std::int64_t> labels(n);
    std::iota(labels.begin(), labels.end(), 0);
    return labels;
}

// Entries below n stand for observations and keep these defaults; entry n + row holds merge number
// row.
struct Node {
    std::size_t left = 0, right = 0;
    double height = 0;
};

// Must be asked before the cast to size_t, which is undefined for NaN, negative or too large
// values.
bool readableId(double value, std::size_t limit) {
    return std::isfinite(value) && value >= 0 && value < static_cast<double>(limit);
}

// Labels from cutting the tree at `threshold`; nothing when the linkage rows are unreadable.
std::optional<std::vector<std::int64_t>> cutTree(const std::vector<double>& linkage, std::size_t n,
                                                 double threshold) {
    // n observations and n − 1 merges: n = 3 gives 5 nodes with the root at 4. n must not be 0, or
    // the subtraction wraps.
    const std::size_t nodes = 2 * n - 1;
    std::vector<Node> tree(nodes);
    for (std::size_t row = 0; row + 1 < n; ++row) {
        const double* values = &linkage[4 * row];
        if (!readableId(values[0], nodes) || !readableId(values[1], nodes) ||
            !std::isfinite(values[2]))
            return std::nullopt;
        tree[n + row] = {static_cast<std::size_t>(values[0]), static_cast<std::size_t>(values[1]),
                         values[2]};
    }
    constexpr std::int64_t unassigned = -1;
    std::vector<std::int64_t> labels(n, unassigned);
    std::int64_t next = 0;
    auto labelSubtree = [&](std::size_t root, std::int64_t label) {
        // An explicit stack, because a chain of merges can be n − 1 levels deep, too much for
        // recursion on large inputs.
        std::vector<std::size_t> stack = {root};
        while (!stack.empty()) {
            const std::size_t id = stack.back();
            stack.pop_back();
            if (id < n) {
                labels[id] = label;
            } else {
                stack.push_back(tree[id].left);
                stack.push_back(tree[id].right);
            }
        }
    };
    // The cut goes from the root down because a centroid merge can be lower than one beneath it.
    // Three points at mutual distance 1 merge at 1 and then at about 0.87; a threshold of 0.9
    // accepts the root, so all three share a label.
    std::vector<std::size_t> stack = {nodes - 1};
    while (!stack.empty()) {
        const std::size_t id = stack.back();
        stack.pop_back();
        if (id < n) {
            if (labels[id] == unassigned) labels[id] = next++;
        } else if (tree[id].height <= threshold) {
            labelSubtree(id, next++);
        } else {
            stack.push_back(tree[id].left);
            stack.push_back(tree[id].right);
        }
    }
    // Observations that the walk did not reach get a label of their own, so no −1 is returned.
    for (auto& label : labels)
        if (label == unassigned) label = next++;
    return labels;
}

std::vector<std::int64_t> inOrderOfFirstAppearance(const std::vector<std::int64_t>& labels) {
    std::map<std::int64_t, std::int64_t> renumbered;
    std::vector<std::int64_t> out;
    out.reserve(labels.size());
    for (std::int64_t label : labels) {
        // size() is read before the insertion and so is the next free number; a known label keeps
        // its old one. {2, 0, 2, 1} becomes {0, 1, 0, 2}.
        auto [it, added] = renumbered.try_emplace(label, static_cast<std::int64_t>(renumbered.size()));
        out.push_back(it->second);
    }
    return out;
}

}  // namespace

double AHCClustering::sanitizedThreshold(double threshold) const {
    // NaN is tested first because both range comparisons below are false for it. The upper limit
    // is 2 because unit vectors are never farther apart.
    if (std::isnan(threshold)) {
        logger_.warning("Clustering threshold is NaN; disabling AHC merging");
        return 0;
    }
    if (threshold < 0 || threshold > 2) {
        logger_.warning("Clustering threshold " + numberDescription(threshold) +
                        " outside [0, 2]; clamping");
        return threshold < 0 ? 0 : 2;
    }
    return threshold;
}

std::vector<std::int64_t> AHCClustering::cluster(const std::vector<std::vector<double>>& embeddings,
                                                 double threshold) const {
    const std::size_t n = embeddings.size();
    if (n == 0) return {};
    const std::size_t d = embeddings.front().size();
    // Vectors without components cannot be told apart, so they form one cluster.
    if (d == 0) return std::vector<std::int64_t>(n, 0);
    if (n == 1) return {0};

    // The first embedding sets the width: shorter ones are padded with zeros, longer ones are cut.
    std::vector<double> observations(n * d, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& embedding = embeddings[i];
        double sumOfSquares = 0;
        for (std::size_t k = 0; k < d && k < embedding.size(); ++k)
            sumOfSquares += embedding[k] * embedding[k];
        // {3, 4} has the sum 25 and the scale 0.2, giving {0.6, 0.8}. A zero vector stays zero
        // instead of being divided by zero.
        const double scale = sumOfSquares > 0 ? 1.0 / std::sqrt(sumOfSquares) : 0.0;
        // A NaN or infinite value stays NaN after scaling, which the linkage reports.
        for (std::size_t k = 0; k < d && k < embedding.size(); ++k)
            observations[i * d + k] = embedding[k] * scale;
    }

    std::vector<double> linkage(4 * (n - 1), 0.0);
    const std::uint32_t status =
        fastcluster_compute_centroid_linkage(observations.data(), n, d, linkage.data(), linkage.size());
    if (status != CentroidLinkageStatus::success) {
        logger_.error("fastcluster failed with status " + std::to_string(status));
        return eachAlone(n);
    }
    const auto labels = cutTree(linkage, n, sanitizedThreshold(threshold));
    if (!labels) {
        logger_.error("fastcluster failed with status " + std::to_string(CentroidLinkageStatus::failed));
        return eachAlone(n);
    }
    return inOrderOfFirstAppearance(*labels);
}

}  // namespace velomir
