#pragma once
// A product of two float operands on the panel kernel (PanelKernel.hpp), for the products whose
// right operand has no panels of its own (a matmul's: attention's scores and context, a query by
// the keys or by the positions' projection, the weights by the values): each tile packs its own
// columns of the right operand into float panels (PanelPacking.hpp's layout, one depth at a time:
// the 16 columns' elements at depth p together) and multiplies the left operand's rows, read
// where they lie, by them. The packing is one pass over the tile's columns, small beside the
// tile's products once it has a few tens of rows. As on the half-precision panels, each result is
// summed over the depth in the same order whatever the tiling or the core count. Only where
// halfPanelKernelRuns().
#include "Platform/CoreML/MLProgram/Panels/HalfPanels.hpp"

#include <cstddef>
#include <cstdint>

namespace coreml::mlprogram {

// A matrix op(b) of `depth` rows by some columns: b stored row-major `leading` elements apart,
// in floats or (a constant the bundle stores so) half floats, transposed (b's stored rows are
// op(b)'s columns) when `transposed`.
struct FloatOperand {
    const float* floats;
    const accelerate::Float16* halves;
    std::size_t leading;
    bool transposed;
};

// The floats a tile of `width` columns of depth `depth` packs into.
constexpr std::size_t floatPanelElements(std::size_t depth, std::size_t width) {
    return panelCount(width) * kRowsPerPanel * depth;
}

// op(b)'s columns [firstColumn, firstColumn + width) packed into `panels`
// (floatPanelElements(depth, width) floats), the last panel's columns past `width` zero.
void packFloatPanels(const FloatOperand& operand, std::size_t depth, std::size_t firstColumn, std::size_t width, float* panels);

// out[v · outStride + w] = Σ_i activation(v, i) · column w of the packed panels at depth i, for
// vectors v < vectors and columns w < width, started and written as `results` says.
void multiplyFloatPanels(const float* panels, std::size_t depth, std::size_t width, const PanelActivations& activations,
                         std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results);

// A convolution's windows read where they lie, in place of their panels: column w (an output
// position) at depth p is start[offsets[p] + w] (a stride-1 convolution's input element of
// channel and tap p, none of them in the padding), for columns in whole panels. Where
// `vectorStarts` is given, vector v's results start from the 16 values at vectorStarts + 16 v
// (a convolution's bias, a channel's repeated), in place of the start `results` gives: the
// kernel's first store writes each result whole, where a fill of the bias had written every
// result once more before it.
struct FloatWindows {
    const float* start;
    const std::size_t* offsets;
    const float* vectorStarts = nullptr;
};

// Whether this processor's road multiplies windows in place (else they are packed first).
bool floatWindowsReadInPlace();

// multiplyFloatPanels on windows read in place, for a `width` of whole panels (a multiple of
// kRowsPerPanel): the same bits as on the windows packed. Only where floatWindowsReadInPlace().
void multiplyFloatWindows(const FloatWindows& windows, std::size_t depth, std::size_t width, const PanelActivations& activations,
                          std::size_t vectors, float* out, std::size_t outStride, const PanelResults& results);

}  // namespace coreml::mlprogram
