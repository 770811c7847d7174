#pragma once
// Conformer blocks (NetworkBundles.hpp) written in sequence into a network writer's function, for
// programs that run a stack of them between their own operations.
#include "tools/mlbundle/NetworkWriter.hpp"

#include <cstdint>
#include <string>

namespace mlbundle {

// `layers` blocks of `layout` over x [1, T, D] in the writer's compute type, each block's output
// the next one's input; returns the last block's output (after its final norm). Block i names its
// values and weights as one block does, after conformerLayerPrefix(i); the position encodings and
// the band mask, the same for every block, are made once under their own names. Each weight takes
// the writer's next seed, so every layer has weights of its own.
Value writeConformerLayers(NetworkWriter& net, const Value& x, const ConformerBlock& layout, std::int64_t layers);

// The subsampling front (NetworkBundles.hpp) over mel features [1, M, N] in the writer's compute
// type; returns [1, ⌈N / 8⌉, model].
Value writeConvolutionSubsampling(NetworkWriter& net, const Value& mel, const ConvolutionSubsampling& front,
                                  std::int64_t model);

// "layer<i>_".
std::string conformerLayerPrefix(std::int64_t layer);

}  // namespace mlbundle
