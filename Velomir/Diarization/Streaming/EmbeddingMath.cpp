/*
 * Holds the arithmetic that speaker records use to weigh, blend and average embeddings, to join
 * two histories and to add counters. The functions keep no state and return new values, leaving
 * their inputs unchanged.
 */
#include "Velomir/Diarization/Streaming/EmbeddingMath.hpp"

#include "Velomir/Diarization/VectorNormalization.hpp"

#include <algorithm>
#include <limits>

namespace velomir {

float sumOfSquares(std::span<const float> values) {
    float sum = 0;
    for (float value : values) sum += value * value;
    return sum;
}

std::vector<float> blended(std::span<const float> current, std::span<const float> update, float alpha) {
    std::vector<float> out(current.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = alpha * current[i] + (1 - alpha) * update[i];
    return out;
}

std::optional<std::vector<float>> normalizedMean(const std::vector<std::span<const float>>& vectors) {
    if (vectors.empty() || vectors.front().empty()) return std::nullopt;
    const std::size_t dimension = vectors.front().size();
    std::vector<float> sum(dimension, 0.0f);
    float count = 0;
    for (const auto& vector : vectors) {
        // Vectors of another length are left out of both the sum and the count: lengths 256, 128
        // and 256 give the mean of two. The first vector matches itself, so count is at least 1 at
        // the division.
        if (vector.size() != dimension) continue;
        for (std::size_t i = 0; i < dimension; ++i) sum[i] += vector[i];
        ++count;
    }
    for (float& value : sum) value /= count;
    return l2Normalized(sum);
}

std::vector<RawEmbedding> mergedHistory(const std::vector<RawEmbedding>& first,
                                        const std::vector<RawEmbedding>& second, std::size_t limit) {
    std::vector<RawEmbedding> merged = first;
    merged.insert(merged.end(), second.begin(), second.end());
    // At or below the limit the entries stay in joined order, unsorted. With 30 + 30 entries and a
    // limit of 50, the 10 oldest are dropped.
    if (merged.size() > limit) {
        std::stable_sort(merged.begin(), merged.end(),
                         [](const RawEmbedding& a, const RawEmbedding& b) { return a.timestamp > b.timestamp; });
        merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(limit), merged.end());
    }
    return merged;
}

std::int64_t saturatingSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // A signed sum overflows only when both numbers have the same sign, so the sign of b tells
    // which end was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace velomir
