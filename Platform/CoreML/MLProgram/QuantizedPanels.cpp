#include "Platform/CoreML/MLProgram/QuantizedPanels.hpp"

#include "Platform/CoreML/MLProgram/PanelPacking.hpp"
#include "Platform/Foundation/MappedData.hpp"

#include <algorithm>
#include <atomic>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kQuantizedGroupVectors = 6;  // activation vectors multiplied by a panel at once
constexpr std::size_t kQuantizedDepthBlock = 384;  // a group's 9 KB of it stays in the first-level cache
constexpr std::size_t kGroupSums = kQuantizedGroupVectors * kRowsPerPanel;  // a group's sums against one panel

std::atomic<std::size_t> quantizedPanelPackings{0};

#if defined(__x86_64__)
#define QUANTIZED_PANEL_KERNEL [[gnu::target("avx2,fma")]]

// The 16 panel bytes at `at`, widened to floats: rows 0-7 and 8-15.
[[gnu::always_inline]] QUANTIZED_PANEL_KERNEL inline __m256 widenedBytes(const std::int8_t* at) {
    return _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))));
}

// to[0..16) += low, high.
[[gnu::always_inline]] QUANTIZED_PANEL_KERNEL inline void addSums(float* to, __m256 low, __m256 high) {
    _mm256_storeu_ps(to, _mm256_add_ps(_mm256_loadu_ps(to), low));
    _mm256_storeu_ps(to + 8, _mm256_add_ps(_mm256_loadu_ps(to + 8), high));
}

// Σ values[0..count), in double, in one fixed order (16 lanes, then their total, then the rest).
QUANTIZED_PANEL_KERNEL double summed(const float* values, std::size_t count) {
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
    std::size_t at = 0;
    for (; at + 16 <= count; at += 16) {
        s0 = _mm256_add_pd(s0, _mm256_cvtps_pd(_mm_loadu_ps(values + at)));
        s1 = _mm256_add_pd(s1, _mm256_cvtps_pd(_mm_loadu_ps(values + at + 4)));
        s2 = _mm256_add_pd(s2, _mm256_cvtps_pd(_mm_loadu_ps(values + at + 8)));
        s3 = _mm256_add_pd(s3, _mm256_cvtps_pd(_mm_loadu_ps(values + at + 12)));
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, _mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3)));
    double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; at < count; ++at) sum += values[at];
    return sum;
}

// One group of 6 activation vectors by one panel over `depth`: vector r's element p at
// vectors[r][p]; sums[r · 16 + lane] += Σ a·q, for the 6 vectors and 16 lanes.
QUANTIZED_PANEL_KERNEL void multiplyGroupByQuantizedPanel(std::size_t depth, const float* const* vectors,
                                                          const std::int8_t* panel, float* sums) {
    __m256 c00 = _mm256_setzero_ps(), c01 = _mm256_setzero_ps(), c10 = _mm256_setzero_ps(), c11 = _mm256_setzero_ps();
    __m256 c20 = _mm256_setzero_ps(), c21 = _mm256_setzero_ps(), c30 = _mm256_setzero_ps(), c31 = _mm256_setzero_ps();
    __m256 c40 = _mm256_setzero_ps(), c41 = _mm256_setzero_ps(), c50 = _mm256_setzero_ps(), c51 = _mm256_setzero_ps();
    const float *a0 = vectors[0], *a1 = vectors[1], *a2 = vectors[2], *a3 = vectors[3], *a4 = vectors[4], *a5 = vectors[5];
    for (std::size_t at = 0; at < depth; ++at) {
        const __m256 b0 = widenedBytes(panel), b1 = widenedBytes(panel + 8);
        __m256 a = _mm256_broadcast_ss(a0 + at);
        c00 = _mm256_fmadd_ps(a, b0, c00), c01 = _mm256_fmadd_ps(a, b1, c01);
        a = _mm256_broadcast_ss(a1 + at);
        c10 = _mm256_fmadd_ps(a, b0, c10), c11 = _mm256_fmadd_ps(a, b1, c11);
        a = _mm256_broadcast_ss(a2 + at);
        c20 = _mm256_fmadd_ps(a, b0, c20), c21 = _mm256_fmadd_ps(a, b1, c21);
        a = _mm256_broadcast_ss(a3 + at);
        c30 = _mm256_fmadd_ps(a, b0, c30), c31 = _mm256_fmadd_ps(a, b1, c31);
        a = _mm256_broadcast_ss(a4 + at);
        c40 = _mm256_fmadd_ps(a, b0, c40), c41 = _mm256_fmadd_ps(a, b1, c41);
        a = _mm256_broadcast_ss(a5 + at);
        c50 = _mm256_fmadd_ps(a, b0, c50), c51 = _mm256_fmadd_ps(a, b1, c51);
        panel += kRowsPerPanel;
    }
    addSums(sums + 0 * kRowsPerPanel, c00, c01), addSums(sums + 1 * kRowsPerPanel, c10, c11);
    addSums(sums + 2 * kRowsPerPanel, c20, c21), addSums(sums + 3 * kRowsPerPanel, c30, c31);
    addSums(sums + 4 * kRowsPerPanel, c40, c41), addSums(sums + 5 * kRowsPerPanel, c50, c51);
}

// The product, 6 activation vectors at a time read where they lie (a last group of fewer reads
// its last vector again in the missing places): a group's sums against every panel the rows
// touch, depth block by depth block, then each result scaled once and added.
QUANTIZED_PANEL_KERNEL void multiplyQuantizedInRegisters(const QuantizedPanels& weight, std::size_t firstRow,
                                                         std::size_t weightRows, const PanelActivations& activations,
                                                         std::size_t vectors, float* out, std::size_t outStride) {
    const std::size_t depth = weight.depth(), lastRow = firstRow + weightRows;
    const std::size_t firstPanel = firstRow / kRowsPerPanel, endPanel = panelCount(lastRow);
    thread_local std::vector<float> groupSums;
    const std::size_t sumCount = (endPanel - firstPanel) * kGroupSums;
    if (groupSums.size() < sumCount) groupSums.resize(sumCount);
    const float *scales = weight.scales(), *zeros = weight.zeros();
    for (std::size_t firstVector = 0; firstVector < vectors; firstVector += kQuantizedGroupVectors) {
        const std::size_t groupVectors = std::min(kQuantizedGroupVectors, vectors - firstVector);
        const float* group[kQuantizedGroupVectors];
        for (std::size_t r = 0; r < kQuantizedGroupVectors; ++r)
            group[r] = activations.base + (firstVector + std::min(r, groupVectors - 1)) * activations.stride;
        std::fill_n(groupSums.begin(), sumCount, 0.0f);
        for (std::size_t depthBegin = 0; depthBegin < depth; depthBegin += kQuantizedDepthBlock) {
            const std::size_t blockDepth = std::min(kQuantizedDepthBlock, depth - depthBegin);
            const float* block[kQuantizedGroupVectors];
            for (std::size_t r = 0; r < kQuantizedGroupVectors; ++r) block[r] = group[r] + depthBegin;
            for (std::size_t panel = firstPanel; panel < endPanel; ++panel)
                multiplyGroupByQuantizedPanel(blockDepth, block, weight.panel(panel) + depthBegin * kRowsPerPanel,
                                              groupSums.data() + (panel - firstPanel) * kGroupSums);
        }
        for (std::size_t r = 0; r < groupVectors; ++r) {
            // Σ a, for the zero points: the vector's own whatever the tile.
            const auto activationSum = weight.hasZeros() ? static_cast<float>(summed(group[r], depth)) : 0.0f;
            float* row = out + (firstVector + r) * outStride;
            for (std::size_t w = firstRow; w < lastRow; ++w) {
                const float sum = groupSums[(w / kRowsPerPanel - firstPanel) * kGroupSums + r * kRowsPerPanel + w % kRowsPerPanel];
                row[w - firstRow] += scales[w] * (sum - zeros[w] * activationSum);
            }
        }
    }
}
#endif

}  // namespace

QuantizedPanels::QuantizedPanels(const QuantizedRows& rows) : rows_(rows.rows), depth_(rows.columns) {
    const std::size_t padded = panelCount(rows_) * kRowsPerPanel;
    storage_ = packedRowPanels(rows.values, sizeof(std::int8_t), rows_, depth_);
    scales_.reset(new float[std::max<std::size_t>(1, padded)]());
    zeros_.reset(new float[std::max<std::size_t>(1, padded)]());
    std::copy_n(rows.scales.begin(), rows_, scales_.get());
    std::copy_n(rows.zeros.begin(), rows_, zeros_.get());
    hasZeros_ = std::any_of(rows.zeros.begin(), rows.zeros.end(), [](float zero) { return zero != 0; });
    quantizedPanelPackings.fetch_add(1, std::memory_order_relaxed);
}

std::size_t QuantizedPanels::packedSoFar() noexcept { return quantizedPanelPackings.load(std::memory_order_relaxed); }

const QuantizedPanels* LazyQuantizedPanels::panels(std::size_t depth) const {
    if (depth < kSmallestQuantizedDepth || depth != rows_.columns || !halfPanelKernelRuns()) return nullptr;
    std::call_once(packOnce_, [&] {
        panels_ = std::make_unique<QuantizedPanels>(rows_);
        if (rows_.mappedFromFile) foundation::releaseWholePages(rows_.values, rows_.rows * rows_.columns);
    });
    return panels_.get();
}

void multiplyQuantizedPanels(const QuantizedPanels& weight, std::size_t firstRow, std::size_t weightRows,
                             const PanelActivations& activations, std::size_t vectors, float* out, std::size_t outStride) {
#if defined(__x86_64__)
    multiplyQuantizedInRegisters(weight, firstRow, weightRows, activations, vectors, out, outStride);
#else
    (void)weight, (void)firstRow, (void)weightRows, (void)activations, (void)vectors, (void)out, (void)outStride;
#endif
}

}  // namespace coreml::mlprogram
