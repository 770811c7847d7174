#include "Platform/CoreML/MLProgram/HalfPanels.hpp"

#include "Platform/CoreML/MLProgram/PanelPacking.hpp"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kPanelRows = HalfPanels::kRowsPerPanel;
constexpr std::size_t kGroupVectors = 6;   // activation vectors multiplied by a panel at once
constexpr std::size_t kDepthBlock = 384;   // a group's 9 KB of it stays in the first-level cache

std::atomic<std::size_t> halfPanelPackings{0};

#if defined(__x86_64__)
#define PANEL_KERNEL [[gnu::target("avx2,fma,f16c")]]

// to[0..16) += low, high.
[[gnu::always_inline]] PANEL_KERNEL inline void add(float* to, __m256 low, __m256 high) {
    _mm256_storeu_ps(to, _mm256_add_ps(_mm256_loadu_ps(to), low));
    _mm256_storeu_ps(to + 8, _mm256_add_ps(_mm256_loadu_ps(to + 8), high));
}

// One group of 6 activation vectors by one panel over `depth`: vector r's element p at
// vectors[r][p]; c[r · rowStep + lane] += the sums, for the 6 vectors and 16 lanes.
PANEL_KERNEL void multiplyGroupByPanel(std::size_t depth, const float* const* vectors, const std::uint16_t* panel,
                                       float* c, std::size_t rowStep) {
    __m256 c00 = _mm256_setzero_ps(), c01 = _mm256_setzero_ps(), c10 = _mm256_setzero_ps(), c11 = _mm256_setzero_ps();
    __m256 c20 = _mm256_setzero_ps(), c21 = _mm256_setzero_ps(), c30 = _mm256_setzero_ps(), c31 = _mm256_setzero_ps();
    __m256 c40 = _mm256_setzero_ps(), c41 = _mm256_setzero_ps(), c50 = _mm256_setzero_ps(), c51 = _mm256_setzero_ps();
    const float *a0 = vectors[0], *a1 = vectors[1], *a2 = vectors[2], *a3 = vectors[3], *a4 = vectors[4], *a5 = vectors[5];
    for (std::size_t at = 0; at < depth; ++at) {
        const __m256 b0 = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(panel)));
        const __m256 b1 = _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(panel + 8)));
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
        panel += kPanelRows;
    }
    add(c + 0 * rowStep, c00, c01), add(c + 1 * rowStep, c10, c11), add(c + 2 * rowStep, c20, c21);
    add(c + 3 * rowStep, c30, c31), add(c + 4 * rowStep, c40, c41), add(c + 5 * rowStep, c50, c51);
}

// The product, 6 activation vectors at a time read where they lie (a last group of fewer reads
// its last vector again in the missing places, into a scratch block), depth block by depth block.
PANEL_KERNEL void multiplyInRegisters(const HalfPanels& weight, std::size_t firstRow, std::size_t weightRows,
                                      const PanelActivations& activations, std::size_t vectors, float* out,
                                      std::size_t outStride) {
    const std::size_t depth = weight.depth(), lastRow = firstRow + weightRows;
    const std::size_t firstPanel = firstRow / kPanelRows, endPanel = (lastRow + kPanelRows - 1) / kPanelRows;
    for (std::size_t depthBegin = 0; depthBegin < depth; depthBegin += kDepthBlock) {
        const std::size_t blockDepth = std::min(kDepthBlock, depth - depthBegin);
        for (std::size_t firstVector = 0; firstVector < vectors; firstVector += kGroupVectors) {
            const std::size_t groupVectors = std::min(kGroupVectors, vectors - firstVector);
            const float* group[kGroupVectors];
            for (std::size_t r = 0; r < kGroupVectors; ++r)
                group[r] = activations.base + (firstVector + std::min(r, groupVectors - 1)) * activations.stride + depthBegin;
            for (std::size_t panel = firstPanel; panel < endPanel; ++panel) {
                const std::uint16_t* values = weight.panel(panel) + depthBegin * kPanelRows;
                const std::size_t panelFirst = panel * kPanelRows;
                const std::size_t from = std::max(panelFirst, firstRow), to = std::min(panelFirst + kPanelRows, lastRow);
                if (from == panelFirst && to == panelFirst + kPanelRows && groupVectors == kGroupVectors) {
                    multiplyGroupByPanel(blockDepth, group, values, out + firstVector * outStride + (panelFirst - firstRow),
                                         outStride);
                    continue;
                }
                // An edge: the whole block into a scratch block, its part inside the result added.
                float block[kGroupVectors * kPanelRows] = {};
                multiplyGroupByPanel(blockDepth, group, values, block, kPanelRows);
                for (std::size_t r = 0; r < groupVectors; ++r)
                    for (std::size_t w = from; w < to; ++w)
                        out[(firstVector + r) * outStride + (w - firstRow)] += block[r * kPanelRows + (w - panelFirst)];
            }
        }
    }
}
#endif

}  // namespace

bool halfPanelKernelRuns() {
#if defined(__x86_64__)
    static const bool runs = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
    return runs;
#else
    return false;
#endif
}

HalfPanels::HalfPanels(const accelerate::Float16* rows, std::size_t rowCount, std::size_t depth)
    : rows_(rowCount), depth_(depth) {
    values_.reset(new std::uint16_t[std::max<std::size_t>(1, panelCount(rowCount) * kRowsPerPanel * depth)]);
    packRowPanels(rows, sizeof(accelerate::Float16), rowCount, depth, values_.get());
    halfPanelPackings.fetch_add(1, std::memory_order_relaxed);
}

std::size_t HalfPanels::packedSoFar() noexcept { return halfPanelPackings.load(std::memory_order_relaxed); }

const HalfPanels* LazyHalfPanels::panels(std::size_t depth) const {
    if (depth == 0 || count_ % depth != 0 || !halfPanelKernelRuns()) return nullptr;
    std::call_once(packOnce_, [&] {
        panels_ = std::make_unique<HalfPanels>(halves_, count_ / depth, depth);
        if (mappedFromFile_) releaseWholePages(halves_, count_ * sizeof(accelerate::Float16));
    });
    return panels_->depth() == depth ? panels_.get() : nullptr;
}

void multiplyHalfPanels(const HalfPanels& weight, std::size_t firstRow, std::size_t weightRows,
                        const PanelActivations& activations, std::size_t vectors, float* out, std::size_t outStride) {
#if defined(__x86_64__)
    multiplyInRegisters(weight, firstRow, weightRows, activations, vectors, out, outStride);
#else
    (void)weight, (void)firstRow, (void)weightRows, (void)activations, (void)vectors, (void)out, (void)outStride;
#endif
}

}  // namespace coreml::mlprogram
