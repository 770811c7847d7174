#pragma once
// Conformer blocks (NetworkBundles.hpp) written in sequence into a network writer's function, for
// programs that run a stack of them between their own operations.
#include "tools/mlbundle/NetworkWriter.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace mlbundle {

// `layers` blocks of `layout` over x [1, T, D] in the writer's compute type, each block's output
// the next one's input; returns the last block's output (after its final norm). Block i names its
// values and weights as one block does, after conformerLayerPrefix(i); the position encodings and
// the band mask, the same for every block, are made once under their own names. Each weight takes
// the writer's next seed, so every layer has weights of its own. The blocks read their frame
// count off x when they run, so they mean the same at any number of frames; with `length`
// (int32 [1]) the frames from it on are masked (no frame attends to them, the convolutions read
// zeros there), so the frames before it come out as they would with nothing after them.
Value writeConformerLayers(NetworkWriter& net, const Value& x, const ConformerBlock& layout, std::int64_t layers,
                           const std::optional<Value>& length = std::nullopt);

// The subsampling front (NetworkBundles.hpp) over mel features [1, M, N] in the writer's compute
// type: [1, ⌈N / 8⌉, model], at whatever N the features have when it runs. With `melLength`
// (int32 [1]) the frames past the valid ones are zeros at every stage, and `length` is the
// subsampled frames' valid count, min(max(melLength, 0), N) halved three times rounding up.
struct SubsampledFeatures {
    Value frames;
    std::optional<Value> length;
};
SubsampledFeatures writeConvolutionSubsampling(NetworkWriter& net, const Value& mel, const ConvolutionSubsampling& front,
                                               std::int64_t model, const std::optional<Value>& melLength = std::nullopt);

// "layer<i>_".
std::string conformerLayerPrefix(std::int64_t layer);

// A recognizer's whole encoder as the function being written, computed in the writer's compute
// type between a cast in and one out: "mel" [1, M, N] fp32 and "mel_length" [1] int32 ->
// "encoder" [1, D, T] fp32 (T = ⌈N / 8⌉) and "encoder_length" [1] int32 (the subsampled valid
// frames): the subsampling front, then `layers` blocks of `block` (its frames T, its model D),
// the frames past mel_length masked throughout. Declared at N frames, but every size along them
// is read off "mel" when it runs, so it runs at fewer frames and gives the frames before the
// length what the whole window gives them.
struct RecognizerEncoder {
    ConvolutionSubsampling front;
    std::int64_t melFrames = 0;  // N
    ConformerBlock block;
    std::int64_t layers = 1;
};
void writeRecognizerEncoder(NetworkWriter& net, const RecognizerEncoder& encoder);

}  // namespace mlbundle
