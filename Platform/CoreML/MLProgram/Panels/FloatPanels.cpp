#include "Platform/CoreML/MLProgram/Panels/FloatPanels.hpp"

#include "Platform/CoreML/MLProgram/Panels/PanelKernel.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"

#include <algorithm>
#include <type_traits>

namespace coreml::mlprogram {

namespace {

// The packing runs only where the kernel does, so it is compiled for the kernel's instructions
// there (a half float widens in one); elsewhere it only has to compile.
#if defined(__x86_64__)
#define FLOAT_PANEL_PACKING PANEL_KERNEL
#else
#define FLOAT_PANEL_PACKING
#endif

#if defined(__x86_64__)
// Eight depths of eight stored rows (b's rows j..j + 7 from depth p on, `leading` apart) into
// eight panel rows `kRowsPerPanel` apart: an 8 × 8 transpose in registers, where element by
// element each write went 16 floats away from the one before (a linear's float weight is packed
// so by every tile of every product).
[[gnu::always_inline]] FLOAT_PANEL_PACKING inline void transposeEight(const float* rows, std::size_t leading, float* panel) {
    __m256 r[8];
    for (int i = 0; i < 8; ++i) r[i] = _mm256_loadu_ps(rows + std::size_t(i) * leading);
    __m256 t[8];
    for (int i = 0; i < 8; i += 2) t[i] = _mm256_unpacklo_ps(r[i], r[i + 1]), t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
    __m256 u[8];
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_shuffle_ps(t[i], t[i + 2], 0x44);
        u[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], 0xEE);
        u[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], 0x44);
        u[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], 0xEE);
    }
    for (int i = 0; i < 4; ++i) {
        _mm256_storeu_ps(panel + std::size_t(i) * kRowsPerPanel, _mm256_permute2f128_ps(u[i], u[i + 4], 0x20));
        _mm256_storeu_ps(panel + std::size_t(i + 4) * kRowsPerPanel, _mm256_permute2f128_ps(u[i], u[i + 4], 0x31));
    }
}
#endif

// A whole panel's columns from float rows, eight depths by eight columns at a time; the last
// depths one by one. The same values as the element-by-element loop.
FLOAT_PANEL_PACKING void packTransposedFloatPanel(const float* rows, std::size_t leading, std::size_t depth, float* panel) {
    std::size_t p = 0;
#if defined(__x86_64__)
    static_assert(kRowsPerPanel == 16, "a panel is two blocks of eight columns");
    for (; p + 8 <= depth; p += 8)
        for (std::size_t half = 0; half < 2; ++half)
            transposeEight(rows + half * 8 * leading + p, leading, panel + p * kRowsPerPanel + half * 8);
#endif
    for (; p < depth; ++p)
        for (std::size_t c = 0; c < kRowsPerPanel; ++c) panel[p * kRowsPerPanel + c] = rows[c * leading + p];
}

template <typename Element>
FLOAT_PANEL_PACKING void packPanels(const Element* b, std::size_t leading, bool transposed, std::size_t depth, std::size_t firstColumn,
                             std::size_t width, float* panels) {
    for (std::size_t first = 0; first < width; first += kRowsPerPanel) {
        const std::size_t columns = std::min(kRowsPerPanel, width - first);
        float* panel = panels + first * depth;
        if constexpr (std::is_same_v<Element, float>)
            if (transposed && columns == kRowsPerPanel) {
                packTransposedFloatPanel(b + (firstColumn + first) * leading, leading, depth, panel);
                continue;
            }
        if (transposed) {
            // Column j of op(b) is b's stored row j: a row at a time, its depths 16 apart.
            for (std::size_t c = 0; c < columns; ++c) {
                const Element* row = b + (firstColumn + first + c) * leading;
                for (std::size_t p = 0; p < depth; ++p) panel[p * kRowsPerPanel + c] = static_cast<float>(row[p]);
            }
        } else {
            for (std::size_t p = 0; p < depth; ++p) {
                const Element* columnsAt = b + p * leading + firstColumn + first;
                for (std::size_t c = 0; c < columns; ++c) panel[p * kRowsPerPanel + c] = static_cast<float>(columnsAt[c]);
            }
        }
        if (columns < kRowsPerPanel)
            for (std::size_t p = 0; p < depth; ++p) std::fill(panel + p * kRowsPerPanel + columns, panel + (p + 1) * kRowsPerPanel, 0.0f);
    }
}

#undef FLOAT_PANEL_PACKING

}  // namespace

void packFloatPanels(const FloatOperand& operand, std::size_t depth, std::size_t firstColumn, std::size_t width, float* panels) {
    if (operand.floats) packPanels(operand.floats, operand.leading, operand.transposed, depth, firstColumn, width, panels);
    else packPanels(operand.halves, operand.leading, operand.transposed, depth, firstColumn, width, panels);
}

#if defined(__x86_64__)
namespace {

// A float panel's 16 columns at one depth, as they lie.
struct LoadFloats {
    [[gnu::always_inline]] PANEL_KERNEL static __m256 low(const float* at) { return _mm256_loadu_ps(at); }
    [[gnu::always_inline]] PANEL_KERNEL static __m256 high(const float* at) { return _mm256_loadu_ps(at + 8); }
};

}  // namespace
#endif

void multiplyFloatPanels(const float* panels, std::size_t depth, std::size_t width, const PanelActivations& activations,
                         std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results) {
    chosenPanelRoadKernels().multiplyFloats(panels, depth, width, activations, vectors, out, outStride, results);
}

bool floatWindowsReadInPlace() { return halfPanelKernelRuns() && chosenPanelRoadKernels().multiplyWindows != nullptr; }

void multiplyFloatWindows(const FloatWindows& windows, std::size_t depth, std::size_t width, const PanelActivations& activations,
                          std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results) {
    chosenPanelRoadKernels().multiplyWindows(windows, depth, width, activations, vectors, out, outStride, results);
}

void roads::multiplyFloatPanelsOnAvx2(const float* panels, std::size_t depth, std::size_t width,
                                      const PanelActivations& activations, std::size_t vectors, float* out,
                                      std::size_t outStride, const PanelResults& results) {
#if defined(__x86_64__)
    panelkernel::multiplyPanels<LoadFloats>(panels, depth, 0, width, activations, vectors, out, outStride, results);
#else
    (void)panels, (void)depth, (void)width, (void)activations, (void)vectors, (void)out, (void)outStride, (void)results;
#endif
}

}  // namespace coreml::mlprogram
