/*
 * Packs a weight's half floats into panels once and serves them to two kinds of reader. Products
 * on the panel kernel go through multiplyHalfPanels, which hands over to the chosen road; the AVX2
 * road defined here instantiates the shared float kernel with a widening step that turns halves
 * into floats in registers. Other products get plain floats back from widenTransposed.
 * LazyHalfPanels decides when packing happens, and refuses before packing where the kernel cannot
 * run.
 */
#include "Platform/CoreML/MLProgram/Panels/HalfPanels.hpp"

#include "Platform/CoreML/MLProgram/Panels/PanelKernel.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelPacking.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"
#include "Platform/Foundation/MappedData.hpp"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace coreml::mlprogram {
namespace {

constexpr std::size_t kPanelRows = HalfPanels::kRowsPerPanel;

std::atomic<std::size_t> halfPanelPackings{0};

#if defined(__x86_64__)

// A half-precision panel's 16 rows at one depth, widened (vcvtph2ps).
struct WidenHalves {
    [[gnu::always_inline]] PANEL_KERNEL static __m256 low(const std::uint16_t* at) {
        return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    }
    [[gnu::always_inline]] PANEL_KERNEL static __m256 high(const std::uint16_t* at) { return low(at + 8); }
};

#endif

}  // namespace

bool halfPanelKernelRuns() {
#if defined(__x86_64__)
    // The processor is asked once, on the first call; initialization of a local static is
    // thread-safe, so concurrent first calls agree.
    static const bool runs = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("f16c");
    return runs;
#else
    return false;
#endif
}

HalfPanels::HalfPanels(const accelerate::Float16* rows, std::size_t rowCount, std::size_t depth)
    : rows_(rowCount), depth_(depth) {
    storage_ = packedRowPanels(rows, sizeof(accelerate::Float16), rowCount, depth);
    // Relaxed order is enough, since the count publishes no other data.
    halfPanelPackings.fetch_add(1, std::memory_order_relaxed);
}

void HalfPanels::widenTransposed(std::size_t firstRow, std::size_t rowCount, std::size_t firstElement, std::size_t count,
                                 float* out) const {
    // A panel's elements widened this many at a time: 16 KB of floats, in the first-level cache.
    constexpr std::size_t kWidenedElements = 256;
    float widened[kWidenedElements * kPanelRows];
    const std::size_t lastRow = firstRow + rowCount;
    for (std::size_t index = firstRow / kPanelRows; index * kPanelRows < lastRow; ++index) {
        const std::size_t panelFirst = index * kPanelRows;
        // The part of this panel inside the requested rows, relative to the panel. For rows 20 to
        // 39, panel 1 gives [4, 16) written from out + 0, and panel 2 gives [0, 8) written from
        // out + 12.
        const std::size_t from = std::max(panelFirst, firstRow) - panelFirst, to = std::min(panelFirst + kPanelRows, lastRow) - panelFirst;
        float* rowsOut = out + (panelFirst + from - firstRow);
        for (std::size_t done = 0; done < count; done += kWidenedElements) {
            const std::size_t elements = std::min(kWidenedElements, count - done);
            // All 16 rows of a depth lie together, so whole depths are widened, and only [from,
            // to) is copied out below.
            const auto* halves = reinterpret_cast<const accelerate::Float16*>(panel(index) + (firstElement + done) * kPanelRows);
            accelerate::convertHalfToFloat({halves, elements * kPanelRows}, {widened, elements * kPanelRows});
            for (std::size_t e = 0; e < elements; ++e)
                std::copy(widened + e * kPanelRows + from, widened + e * kPanelRows + to, rowsOut + (done + e) * rowCount);
        }
    }
}

std::size_t HalfPanels::packedSoFar() noexcept { return halfPanelPackings.load(std::memory_order_relaxed); }

const HalfPanels* LazyHalfPanels::panels(std::size_t depth) const {
    // The zero test must come first, as it guards the remainder. Refusing here also keeps an
    // unusable depth from becoming the one the weight is packed for.
    if (depth == 0 || count_ % depth != 0 || !halfPanelKernelRuns()) return nullptr;
    const HalfPanels& packed = panels_.get([&] {
        auto made = std::make_unique<HalfPanels>(halves_, count_ / depth, depth);
        // Only after the constructor above has read the halves, or packing would fault the
        // released pages back in.
        if (mappedFromFile_) foundation::releaseWholePages(halves_, count_ * sizeof(accelerate::Float16));
        return made;
    });
    // The first depth packed stays: with 512 halves packed at depth 32, a later request for depth
    // 64 divides evenly but still gets nullptr.
    return packed.depth() == depth ? &packed : nullptr;
}

void multiplyHalfPanels(const HalfPanels& weight, std::size_t firstRow, std::size_t weightRows,
                        const PanelActivations& activations, std::size_t vectors, float* out, std::size_t outStride,
                        const PanelResults& results) {
    chosenPanelRoadKernels().multiplyHalves(weight, firstRow, weightRows, activations, vectors, out, outStride, results);
}

void roads::multiplyHalfPanelsOnAvx2(const HalfPanels& weight, std::size_t firstRow, std::size_t weightRows,
                                     const PanelActivations& activations, std::size_t vectors, float* out,
                                     std::size_t outStride, const PanelResults& results) {
#if defined(__x86_64__)
    // The kernel steps from panel 0 to the others by itself, so the panels must lie in one
    // contiguous block.
    panelkernel::multiplyPanels<WidenHalves>(weight.panel(0), weight.depth(), firstRow, weightRows, activations, vectors, out,
                                             outStride, results);
#else
    (void)weight, (void)firstRow, (void)weightRows, (void)activations, (void)vectors, (void)out, (void)outStride, (void)results;
#endif
}

}  // namespace coreml::mlprogram
