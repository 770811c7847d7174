#pragma once
// The fixed order the panel product kernels (HalfPanels, QuantizedPanels) sum each result in,
// written plainly for tests that check the kernels bit for bit.
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace coreml::mlprogram::testing {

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

}  // namespace coreml::mlprogram::testing
