#pragma once
// Searches over rows of model outputs and score tables: the best class per row of logits, the
// runs of frames with exactly one active speaker and no votes, and the best cosine match.
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velomir {

// The index of the largest of each row's classes (ties to the lowest) for batch 0 of a
// [batch, rows, classes] logits array, for the first `rows` rows (at most the array's rows).
// Throws std::invalid_argument for an array that is not three-dimensional.
std::vector<int> argmaxPerRow(const coreml::MLMultiArray& logits, std::size_t rows);

// The index of the largest of all the array's elements in row-major order (ties to the lowest;
// dense 32-bit floats read in place); 0 for an empty array.
std::size_t argmaxOfAll(const coreml::MLMultiArray& logits);

struct FrameRun {
    std::int64_t start;  // included
    std::int64_t end;    // excluded
    bool operator==(const FrameRun&) const = default;
};

// Runs of frames where exactly one speaker is active and every vote is zero, lasting at least
// `minDuration` seconds; empty for a frame duration that is not positive.
std::vector<FrameRun> zeroVoteSpans(const std::vector<std::int64_t>& speakerCounts,
                                    const std::vector<std::vector<double>>& votes,
                                    double frameDuration, double minDuration);

struct CosineMatch {
    std::size_t index;
    std::vector<double> cosines;
    bool operator==(const CosineMatch&) const = default;
};

// The candidate most similar to `vector` (ties to the earlier) with every candidate's cosine;
// nothing when a list is empty, a value is not finite, a length differs or a cosine is not finite.
std::optional<CosineMatch> cosineArgmax(const std::vector<double>& vector,
                                        const std::vector<std::vector<double>>& candidates);

}  // namespace velomir
