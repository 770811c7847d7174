/*
 * Packs int8 weight rows into panels of 16 rows and multiplies a range of those rows by float
 * activation vectors, adding to the caller's output. LazyQuantizedPanels decides whether a weight
 * qualifies and packs it on the first request; the QuantizedPanels it builds holds the bytes,
 * scales and zero points that the product then reads. The product first gathers raw sums of
 * activation times stored integer in a per-thread buffer, and applies scale and zero point once
 * the whole depth is summed. Results are added to the output, so it must hold zeros or a bias
 * beforehand.
 */
#include "Platform/CoreML/MLProgram/QuantizedPanels.hpp"

#include "Platform/CoreML/MLProgram/PanelKernel.hpp"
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

// With groups of 6 vectors that is 96 floats, vector r's 16 sums starting at r · 16.
constexpr std::size_t kGroupSums = panelkernel::kGroupVectors * kRowsPerPanel;  // a group's sums against one panel

std::atomic<std::size_t> quantizedPanelPackings{0};

#if defined(__x86_64__)
// An int8 panel's 16 rows at one depth, widened to floats.
struct WidenBytes {
    // Loads exactly 8 bytes, so low and high together read one depth's 16 bytes and nothing past
    // the panel's end.
    [[gnu::always_inline]] PANEL_KERNEL static __m256 low(const std::int8_t* at) {
        return _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))));
    }
    [[gnu::always_inline]] PANEL_KERNEL static __m256 high(const std::int8_t* at) { return low(at + 8); }
};

// Σ values[0..count), in double, in one fixed order (16 lanes, then their total, then the rest).
PANEL_KERNEL double summed(const float* values, std::size_t count) {
    __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
    std::size_t at = 0;
    // A count of 37 takes two rounds of 16 here and leaves 5 values to the scalar loop below.
    for (; at + 16 <= count; at += 16) {
        s0 = _mm256_add_pd(s0, _mm256_cvtps_pd(_mm_loadu_ps(values + at)));
        s1 = _mm256_add_pd(s1, _mm256_cvtps_pd(_mm_loadu_ps(values + at + 4)));
        s2 = _mm256_add_pd(s2, _mm256_cvtps_pd(_mm_loadu_ps(values + at + 8)));
        s3 = _mm256_add_pd(s3, _mm256_cvtps_pd(_mm_loadu_ps(values + at + 12)));
    }
    // The aligned store below requires this 32-byte alignment.
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, _mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3)));
    double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; at < count; ++at) sum += values[at];
    return sum;
}

// to[i] += scales[i] · (sums[i] − zeros[i] · activationSum) for i < 16: the scalar form's very
// operations, lane by lane.
[[gnu::always_inline]] PANEL_KERNEL inline void scaleSixteen(const float* sums, const float* scales, const float* zeros,
                                                             float activationSum, float* to) {
    const __m256 sum = _mm256_set1_ps(activationSum);
#pragma GCC unroll 2
    for (std::size_t half = 0; half < kRowsPerPanel; half += 8) {
        const __m256 centred = _mm256_sub_ps(_mm256_loadu_ps(sums + half), _mm256_mul_ps(_mm256_loadu_ps(zeros + half), sum));
        _mm256_storeu_ps(to + half, _mm256_add_ps(_mm256_loadu_ps(to + half), _mm256_mul_ps(_mm256_loadu_ps(scales + half), centred)));
    }
}

// The product, 6 activation vectors at a time read where they lie (the last group perhaps
// fewer): a group's sums against every panel the rows touch, depth block by depth block, then
// each result scaled once and added (16 at a time where a panel lies wholly inside the rows);
// the first group, which reads the panels from memory, prefetches them.
PANEL_KERNEL void multiplyQuantizedInRegisters(const QuantizedPanels& weight, std::size_t firstRow,
                                                         std::size_t weightRows, const PanelActivations& activations,
                                                         std::size_t vectors, float* out, std::size_t outStride) {
    const std::size_t depth = weight.depth(), lastRow = firstRow + weightRows;
    // The rows may start or end inside a panel: rows 20 to 44 touch panels 1 and 2, neither of
    // them whole.
    const std::size_t firstPanel = firstRow / kRowsPerPanel, endPanel = panelCount(lastRow);
    thread_local std::vector<float> groupSumsOfThisThread;
    const std::size_t sumCount = (endPanel - firstPanel) * kGroupSums;
    // The buffer only grows, and it is resized before its pointer is taken because resizing may
    // move it.
    if (groupSumsOfThisThread.size() < sumCount) groupSumsOfThisThread.resize(sumCount);
    float* const groupSums = groupSumsOfThisThread.data();  // looked up once, not in the loops
    const float *scales = weight.scales(), *zeros = weight.zeros();
    for (std::size_t firstVector = 0; firstVector < vectors; firstVector += panelkernel::kGroupVectors) {
        const std::size_t groupVectors = std::min(panelkernel::kGroupVectors, vectors - firstVector);
        const float* group[panelkernel::kGroupVectors];
        for (std::size_t r = 0; r < groupVectors; ++r) group[r] = activations.base + (firstVector + r) * activations.stride;
        // Clears what the previous group, or an earlier call on this thread, left behind; the sums
        // then build up across the depth blocks.
        std::fill_n(groupSums, sumCount, 0.0f);
        for (std::size_t depthBegin = 0; depthBegin < depth; depthBegin += panelkernel::kDepthBlock) {
            const std::size_t blockDepth = std::min(panelkernel::kDepthBlock, depth - depthBegin);
            const float* block[panelkernel::kGroupVectors];
            for (std::size_t r = 0; r < groupVectors; ++r) block[r] = group[r] + depthBegin;
            // All panels finish one depth block before the next begins, so each panel's partial
            // sums wait in groupSums between blocks. A depth step is 16 bytes of panel, hence the
            // offset depthBegin · kRowsPerPanel.
            for (std::size_t panel = firstPanel; panel < endPanel; ++panel)
                panelkernel::multiplyGroup<WidenBytes>(groupVectors, blockDepth, block,
                                                       weight.panel(panel) + depthBegin * kRowsPerPanel,
                                                       groupSums + (panel - firstPanel) * kGroupSums, kRowsPerPanel,
                                                       firstVector == 0);
        }
        // Scaling waits for the last depth block because the zero point's term uses the
        // activations' sum over the full depth. That sum is skipped when every zero point is 0.
        for (std::size_t r = 0; r < groupVectors; ++r) {
            // Σ a, for the zero points: the vector's own whatever the tile.
            const auto activationSum = weight.hasZeros() ? static_cast<float>(summed(group[r], depth)) : 0.0f;
            float* results = out + (firstVector + r) * outStride;  // weight row w's at [w − firstRow]
            for (std::size_t panel = firstPanel; panel < endPanel; ++panel) {
                const float* sums = groupSums + (panel - firstPanel) * kGroupSums + r * kRowsPerPanel;
                const std::size_t panelFirst = panel * kRowsPerPanel;
                // Clips the panel to the product's rows. For rows 20 to 44, panel 1 gives from =
                // 20 and to = 32: sums[4..15] go to results[0..11], and panel 2 continues at
                // results[12].
                const std::size_t from = std::max(panelFirst, firstRow), to = std::min(panelFirst + kRowsPerPanel, lastRow);
                // Sixteen results are written at once only for a whole panel; on a part panel that
                // would write outside this product's rows.
                if (from == panelFirst && to == panelFirst + kRowsPerPanel) {
                    scaleSixteen(sums, scales + panelFirst, zeros + panelFirst, activationSum, results + (panelFirst - firstRow));
                    continue;
                }
                for (std::size_t w = from; w < to; ++w)
                    results[w - firstRow] += scales[w] * (sums[w - panelFirst] - zeros[w] * activationSum);
            }
        }
    }
}
#endif

}  // namespace

// Copies the scales and zero points and packs the values into its own block. Both lists must hold
// at least one entry per row.
QuantizedPanels::QuantizedPanels(const QuantizedRows& rows) : rows_(rows.rows), depth_(rows.columns) {
    // Rounded up to whole panels: 37 rows take 3 panels, so 48 entries, the last 11 staying zero.
    const std::size_t padded = panelCount(rows_) * kRowsPerPanel;
    storage_ = packedRowPanels(rows.values, sizeof(std::int8_t), rows_, depth_);
    scales_.reset(new float[std::max<std::size_t>(1, padded)]());
    zeros_.reset(new float[std::max<std::size_t>(1, padded)]());
    std::copy_n(rows.scales.begin(), rows_, scales_.get());
    std::copy_n(rows.zeros.begin(), rows_, zeros_.get());
    // One nonzero zero point is enough to make the product sum every activation vector.
    hasZeros_ = std::any_of(rows.zeros.begin(), rows.zeros.end(), [](float zero) { return zero != 0; });
    // Relaxed order suffices, as the counter guards no other data.
    quantizedPanelPackings.fetch_add(1, std::memory_order_relaxed);
}

std::size_t QuantizedPanels::packedSoFar() noexcept { return quantizedPanelPackings.load(std::memory_order_relaxed); }

const QuantizedPanels* LazyQuantizedPanels::panels(std::size_t depth) const {
    // Checked before anything is packed, so a refused request costs no memory. The depth must
    // equal the stored row length because each scale belongs to one stored row: rows of 64 read as
    // rows of 32 would no longer match their scales.
    if (depth < kSmallestQuantizedDepth || depth != rows_.columns || !halfPanelKernelRuns()) return nullptr;
    return &panels_.get([&] {
        auto made = std::make_unique<QuantizedPanels>(rows_);
        // Comes after packing, which reads these bytes, and only for file mappings, whose pages
        // can be read from the file again. An element is one byte, so rows · columns is the size
        // in bytes.
        if (rows_.mappedFromFile) foundation::releaseWholePages(rows_.values, rows_.rows * rows_.columns);
        return made;
    });
}

// Requires halfPanelKernelRuns(), which LazyQuantizedPanels::panels checks before handing out
// panels; on targets other than x86-64 the output is left untouched.
void multiplyQuantizedPanels(const QuantizedPanels& weight, std::size_t firstRow, std::size_t weightRows,
                             const PanelActivations& activations, std::size_t vectors, float* out, std::size_t outStride) {
#if defined(__x86_64__)
    multiplyQuantizedInRegisters(weight, firstRow, weightRows, activations, vectors, out, outStride);
#else
    (void)weight, (void)firstRow, (void)weightRows, (void)activations, (void)vectors, (void)out, (void)outStride;
#endif
}

}  // namespace coreml::mlprogram
