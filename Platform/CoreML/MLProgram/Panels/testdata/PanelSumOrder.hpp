#pragma once
// What the panel product kernels compute for each result, written plainly for tests that check
// the kernels bit for bit: the float panels' fixed-order float sum (HalfPanels, FloatPanels), and
// the 8-bit panels' exact integer sum of the quantized activations, scaled once (QuantizedPanels);
// and the uniform values those tests multiply.
#include "Platform/CoreML/MLProgram/Panels/QuantizedPanels.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace coreml::mlprogram::testing {

// `count` values drawn uniformly from [-1, 1), the same for the same `seed`.
inline std::vector<float> uniformValues(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> values(count);
    for (auto& value : values) value = uniform(generator);
    return values;
}

// Σ a[p] · weight(p) over p < depth in the kernels' order: block by block of 1024 from depth 0,
// each block's products fused-multiply-added from zero in depth order, then added to `start`.
template <typename Weight>
float panelSum(float start, const float* a, Weight weight, std::size_t depth) {
    for (std::size_t begin = 0; begin < depth; begin += 1024) {
        float block = 0;
        for (std::size_t p = begin; p < std::min(depth, begin + 1024); ++p) block = std::fma(a[p], weight(p), block);
        start += block;
    }
    return start;
}

// The 8-bit panels' product of vector v of `activations` by a weight row of integer levels
// `level(p)`, its scale and zero point: float((scale · s_v) · (Σ q_v · level − zero · Σ q_v)),
// q_v the vector's integers less its zero point (u − z at eight bits), the integer sums exact, in
// double.
template <typename Level>
float quantizedPanelProduct(const QuantizedActivations& activations, std::size_t v, Level level, float scale, float zero) {
    std::int64_t sum = 0;
    for (std::size_t p = 0; p < activations.depth(); ++p) {
        const std::int64_t q = activations.bits() == ActivationBits::eight ? std::int64_t(activations.bytes(v)[p]) - activations.zero(v)
                                                                            : std::int64_t(activations.values(v)[p]);
        sum += q * level(p);
    }
    return static_cast<float>((double(scale) * activations.scale(v)) *
                              (double(sum) - double(zero) * double(activations.sum(v))));
}

}  // namespace coreml::mlprogram::testing
