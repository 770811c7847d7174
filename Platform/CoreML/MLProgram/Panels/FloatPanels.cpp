#include "Platform/CoreML/MLProgram/Panels/FloatPanels.hpp"

#include "Platform/CoreML/MLProgram/Panels/PanelKernel.hpp"
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"

#include <algorithm>

namespace coreml::mlprogram {

namespace {

// The packing runs only where the kernel does, so it is compiled for the kernel's instructions
// there (a half float widens in one); elsewhere it only has to compile.
#if defined(__x86_64__)
#define FLOAT_PANEL_PACKING PANEL_KERNEL
#else
#define FLOAT_PANEL_PACKING
#endif

template <typename Element>
FLOAT_PANEL_PACKING void packPanels(const Element* b, std::size_t leading, bool transposed, std::size_t depth, std::size_t firstColumn,
                             std::size_t width, float* panels) {
    for (std::size_t first = 0; first < width; first += kRowsPerPanel) {
        const std::size_t columns = std::min(kRowsPerPanel, width - first);
        float* panel = panels + first * depth;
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
