#pragma once
// The scratch bound of conv's unfolded input (its im2col columns): a convolution over a long
// input (a minute of mel frames through a subsampling front) unfolds and multiplies it a tile of
// output positions at a time, so its scratch stays within a fixed size however long the input.
// And the shape of a convolution's result worked out without it.
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"

#include <cstddef>

namespace coreml::mlprogram {

// The floats a conv's columns and its tile of results take together at most (unless a single
// position needs more: one position per tile then).
inline constexpr std::size_t kConvolutionScratchFloats = std::size_t{1} << 20;

// The output positions a conv unfolds and multiplies at a time: all `positions` when their
// `columnRows` rows of columns (input channels per group × taps) fit the bound, else as many as
// fit with a tile of `outChannels` (per group) result rows beside them.
std::size_t convolutionTilePositions(std::size_t columnRows, std::size_t outChannels, std::size_t positions);

// The kernel of a kConvolutionShape step: the int32 shape of conv's result over x with the
// weight and windows given.
const Kernel& convolutionShapeKernel();

}  // namespace coreml::mlprogram
