/*
 * Packs a half-precision weight into panels of 16 rows and multiplies vectors of float activations
 * by them, widening the weight only inside registers. LazyHalfPanels makes the panels on demand
 * and gives null where the kernel cannot run or the depth does not fit, so callers need another
 * road for those products. The product goes by depth block, then by group of vectors, then by
 * panel, and the results buffer carries the partial sums from one depth block to the next. Panels
 * can also be widened back to floats, which serves products that do not run on them.
 */
#include "Platform/CoreML/MLProgram/HalfPanels.hpp"

#include "Platform/CoreML/MLProgram/PanelKernel.hpp"
#include "Platform/CoreML/MLProgram/PanelPacking.hpp"
#include "Platform/Foundation/MappedData.hpp"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kPanelRows = HalfPanels::kRowsPerPanel;

// Counts packings over the whole process, so a reader compares the count before and after a step.
std::atomic<std::size_t> halfPanelPackings{0};

using panelkernel::kDepthBlock;
using panelkernel::kGroupVectors;

#if defined(__x86_64__)

// A half-precision panel's 16 rows at one depth, widened (vcvtph2ps).
struct WidenHalves {
    // Takes eight halves from an address of any alignment; the high part starts eight further on.
    [[gnu::always_inline]] PANEL_KERNEL static __m256 low(const std::uint16_t* at) {
        return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    }
    [[gnu::always_inline]] PANEL_KERNEL static __m256 high(const std::uint16_t* at) { return low(at + 8); }
};

PANEL_KERNEL void multiplyGroup(std::size_t count, std::size_t depth, const float* const* vectors,
                                const std::uint16_t* panel, const panelkernel::GroupResults& out, bool firstReading, bool round) {
    panelkernel::multiplyGroup<WidenHalves>(count, depth, vectors, panel, out, firstReading, round);
}

// The product, 6 activation vectors at a time read where they lie (the last group perhaps
// fewer), depth block by depth block, the first group of each block prefetching the panels it
// reads first; the first block's sums added to the results' start (`results`), the last block's
// rounded as they are added with its roundToHalf. A panel only partly inside the result is
// multiplied into a scratch block, whose part inside is added (and rounded).
PANEL_KERNEL void multiplyInRegisters(const HalfPanels& weight, std::size_t firstRow, std::size_t weightRows,
                                      const PanelActivations& activations, std::size_t vectors, float* out,
                                      std::size_t outStride, const PanelResults& results) {
    const std::size_t depth = weight.depth(), lastRow = firstRow + weightRows;
    // Rounds the end up so that a part panel counts. Rows 20 to 44 span panels 1 and 2: the first
    // gives rows 20 to 31, the second 32 to 44, and both are partial.
    const std::size_t firstPanel = firstRow / kPanelRows, endPanel = (lastRow + kPanelRows - 1) / kPanelRows;
    for (std::size_t depthBegin = 0; depthBegin < depth; depthBegin += kDepthBlock) {
        const std::size_t blockDepth = std::min(kDepthBlock, depth - depthBegin);
        // Rounding waits for the last depth block; done earlier, it would round a partial sum that
        // later blocks still add to.
        const bool round = results.roundToHalf && depthBegin + blockDepth == depth;
        // Only the first depth block uses the caller's start. Later blocks must continue from the
        // sums already in out, or they would discard them.
        const bool startsHere = depthBegin == 0 && !results.startsFromOut;
        for (std::size_t firstVector = 0; firstVector < vectors; firstVector += kGroupVectors) {
            const std::size_t groupVectors = std::min(kGroupVectors, vectors - firstVector);
            const bool firstReading = firstVector == 0;
            const float* group[kGroupVectors];
            for (std::size_t r = 0; r < groupVectors; ++r)
                group[r] = activations.base + (firstVector + r) * activations.stride + depthBegin;
            for (std::size_t panel = firstPanel; panel < endPanel; ++panel) {
                const std::uint16_t* values = weight.panel(panel) + depthBegin * kPanelRows;
                const std::size_t panelFirst = panel * kPanelRows;
                const std::size_t from = std::max(panelFirst, firstRow), to = std::min(panelFirst + kPanelRows, lastRow);
                if (from == panelFirst && to == panelFirst + kPanelRows) {
                    // Only a whole panel gets here, so its first row is not before firstRow and
                    // the unsigned difference cannot wrap.
                    float* c = out + firstVector * outStride + (panelFirst - firstRow);
                    // The last two members are where the sums start and the stride between
                    // vectors. A stride of 0 gives every vector the same start row, as a bias per
                    // weight row needs.
                    const panelkernel::GroupResults written =
                        !startsHere        ? panelkernel::GroupResults{c, outStride, c, outStride}
                        : results.startRow ? panelkernel::GroupResults{c, outStride, results.startRow + (panelFirst - firstRow), 0}
                                           : panelkernel::GroupResults{c, outStride, panelkernel::kSixteenZeros, 0};
                    multiplyGroup(groupVectors, blockDepth, group, values, written, firstReading, round);
                    continue;
                }
                // Writing a part panel straight to out would touch elements outside the requested
                // rows. The scratch starts at zero, so it holds this depth block's sums alone.
                float block[kGroupVectors * kPanelRows] = {};
                // Not rounded here even in the last block: the start or earlier sums are still to
                // be added, and the result must be rounded once.
                multiplyGroup(groupVectors, blockDepth, group, values, {block, kPanelRows, block, kPanelRows}, firstReading, false);
                for (std::size_t r = 0; r < groupVectors; ++r) {
                    float* row = out + (firstVector + r) * outStride;
                    for (std::size_t w = from; w < to; ++w)
                        row[w - firstRow] = (startsHere ? results.start(w - firstRow) : row[w - firstRow]) + block[r * kPanelRows + (w - panelFirst)];
                    if (round) accelerate::roundToHalfPrecision({row + (from - firstRow), to - from});
                }
            }
        }
    }
}
#endif

}  // namespace

bool halfPanelKernelRuns() {
#if defined(__x86_64__)
    // Checked once and kept. The kernel needs all three extensions, so lacking one rules it out.
    static const bool runs = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
    return runs;
#else
    return false;
#endif
}

HalfPanels::HalfPanels(const accelerate::Float16* rows, std::size_t rowCount, std::size_t depth)
    : rows_(rowCount), depth_(depth) {
    storage_ = packedRowPanels(rows, sizeof(accelerate::Float16), rowCount, depth);
    // Relaxed order is enough, as the count guards no other data.
    halfPanelPackings.fetch_add(1, std::memory_order_relaxed);
}

// Writes element e of row r to out[e * rowCount + r - firstRow], with e counted from firstElement:
// one output line per element, holding that element of every requested row.
void HalfPanels::widenTransposed(std::size_t firstRow, std::size_t rowCount, std::size_t firstElement, std::size_t count,
                                 float* out) const {
    // A panel's elements widened this many at a time: 16 KB of floats, in the first-level cache.
    constexpr std::size_t kWidenedElements = 256;
    float widened[kWidenedElements * kPanelRows];
    const std::size_t lastRow = firstRow + rowCount;
    for (std::size_t index = firstRow / kPanelRows; index * kPanelRows < lastRow; ++index) {
        const std::size_t panelFirst = index * kPanelRows;
        // Bounds within the panel. For rows 20 to 44, panel 1 gives 4 to 16 and panel 2 gives 0 to
        // 13.
        const std::size_t from = std::max(panelFirst, firstRow) - panelFirst, to = std::min(panelFirst + kPanelRows, lastRow) - panelFirst;
        float* rowsOut = out + (panelFirst + from - firstRow);
        for (std::size_t done = 0; done < count; done += kWidenedElements) {
            const std::size_t elements = std::min(kWidenedElements, count - done);
            // A panel stores 16 values, one per row, for each element in turn, so skipping
            // elements means skipping 16 times as many halves.
            const auto* halves = reinterpret_cast<const accelerate::Float16*>(panel(index) + (firstElement + done) * kPanelRows);
            accelerate::convertHalfToFloat({halves, elements * kPanelRows}, {widened, elements * kPanelRows});
            for (std::size_t e = 0; e < elements; ++e)
                std::copy(widened + e * kPanelRows + from, widened + e * kPanelRows + to, rowsOut + (done + e) * rowCount);
        }
    }
}

std::size_t HalfPanels::packedSoFar() noexcept { return halfPanelPackings.load(std::memory_order_relaxed); }

const HalfPanels* LazyHalfPanels::panels(std::size_t depth) const {
    // Depth 0 is ruled out first because the remainder by it is undefined. A count that is no
    // multiple of the depth has no whole number of rows.
    if (depth == 0 || count_ % depth != 0 || !halfPanelKernelRuns()) return nullptr;
    const HalfPanels& packed = panels_.get([&] {
        auto made = std::make_unique<HalfPanels>(halves_, count_ / depth, depth);
        // Must follow the packing, which reads these halves. Only memory mapped from a file is
        // handed back.
        if (mappedFromFile_) foundation::releaseWholePages(halves_, count_ * sizeof(accelerate::Float16));
        return made;
    });
    // The panels keep the depth they were made with. A 40 by 96 weight packed at 96 and then asked
    // for at 48 gives null, though 48 divides its count.
    return packed.depth() == depth ? &packed : nullptr;
}

// Does not check the processor itself, so halfPanelKernelRuns() must hold first. On other
// architectures it writes nothing, and there LazyHalfPanels hands out no panels.
void multiplyHalfPanels(const HalfPanels& weight, std::size_t firstRow, std::size_t weightRows,
                        const PanelActivations& activations, std::size_t vectors, float* out, std::size_t outStride,
                        const PanelResults& results) {
#if defined(__x86_64__)
    multiplyInRegisters(weight, firstRow, weightRows, activations, vectors, out, outStride, results);
#else
    (void)weight, (void)firstRow, (void)weightRows, (void)activations, (void)vectors, (void)out, (void)outStride, (void)results;
#endif
}

}  // namespace coreml::mlprogram
