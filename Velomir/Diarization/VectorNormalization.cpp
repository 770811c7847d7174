/*
 * Scales a list of floats to unit length in two passes, summing squares and then multiplying.
 */
#include "Velomir/Diarization/VectorNormalization.hpp"

#include <cmath>

namespace velomir {

std::vector<float> l2Normalized(std::span<const float> values) {
    if (values.empty()) return {};
    float sumOfSquares = 0;
    for (float value : values) sumOfSquares += value * value;
    float norm = std::sqrt(sumOfSquares);
    // Keeps an all-zero input from dividing by zero; a NaN norm fails this comparison and spreads
    // to every output.
    if (norm <= 1e-12f) norm = 1e-12f;
    const float scale = 1.0f / norm;
    std::vector<float> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = values[i] * scale;
    return out;
}

}  // namespace velomir
