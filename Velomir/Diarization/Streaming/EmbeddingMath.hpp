#pragma once
// The vector arithmetic the speaker database shares between its records and its utilities.
#include "Velomir/Diarization/Streaming/Speaker.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velomir {

// An embedding counts only when its sum of squares is above this (a norm above 0.1).
inline constexpr float minimumSumOfSquares = 0.01f;

float sumOfSquares(std::span<const float> values);
// Element by element alpha × current + (1 − alpha) × update; the lengths must match.
std::vector<float> blended(std::span<const float> current, std::span<const float> update, float alpha);
// The normalized mean of the vectors as long as the first; nothing for an empty list or an
// empty first vector.
std::optional<std::vector<float>> normalizedMean(const std::vector<std::span<const float>>& vectors);
// Both histories one after the other; when together they hold more than `limit`, the `limit`
// newest, newest first (equal timestamps keep their order).
std::vector<RawEmbedding> mergedHistory(const std::vector<RawEmbedding>& first,
                                        const std::vector<RawEmbedding>& second, std::size_t limit);
// a + b held at the ends of the signed 64-bit range instead of overflowing.
std::int64_t saturatingSum(std::int64_t a, std::int64_t b);

}  // namespace velomir
