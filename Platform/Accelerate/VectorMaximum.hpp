#pragma once
// The largest element of a vector and its index, the first one among equal maxima (the rule of
// the platform's vector maximum-with-index routine that arg-max decoders rely on).
#include <cstddef>
#include <span>

namespace accelerate {

struct VectorMaximum {
    float value = 0;
    std::size_t index = 0;  // 0 for an empty vector
};

inline VectorMaximum maximumWithIndex(std::span<const float> values) {
    VectorMaximum best;
    if (values.empty()) return best;
    best.value = values[0];
    for (std::size_t i = 1; i < values.size(); ++i)
        if (values[i] > best.value) best = {values[i], i};
    return best;
}

}  // namespace accelerate
