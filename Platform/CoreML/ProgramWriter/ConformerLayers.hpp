#pragma once
// The layers of a FastConformer encoder written into a network writer's function: the 8×
// convolutional subsampling front, Conformer blocks with relative positions (alone or as a
// stack), and a recognizer's whole encoder. A model made from its maker's checkpoint and the
// tests' generated encoders are written by the same code; only their weights differ.
//
// A Conformer block over x [1, T, D] in the writer's compute type:
//   x += ½ FF1(LN(x)); x += MHSA(LN(x)); x += Conv(LN(x)); x += ½ FF2(LN(x)); y = LN(x).
//   FF(h) = linear(silu(linear(h, up D -> F)), down F -> D).
//   MHSA: q, k, v = linear(h) split into H heads of dk = D / H; relative positions
//     r_j = T − 1 − j (j < 2T − 1), e[j, 2i] = sin(r_j ω_i), e[j, 2i + 1] = cos(r_j ω_i),
//     ω_i = exp(−2i ln(base) / D); p = linear(e, pos, no bias) in heads, [H, dk, 2T − 1] (made in
//     the program, or given); scores[h, t, s] = ((q + u)_t · k_s + (q + v)_t · p[j = T − 1 −
//     (t − s)]) / √dk, the second term shifted into place by padding one zero column in front,
//     refolding and slicing; the band mask (`left` frames back, `right` ahead) adds maskPenalty ×
//     (band − 1); softmax over s; the heads' weighted values joined and projected by linear(out).
//   Conv(h): pointwise conv D -> 2D, GLU (first half × sigmoid(second half) along the channels),
//     depthwise conv of `kernel` taps ((kernel − 1) / 2 zeros either side), batch_norm, silu,
//     pointwise conv D -> D.
//   Every layer_norm is over D with gamma and beta; all epsilons `epsilon`. Linears and
//   convolutions have biases unless the layout says none.
// Weights, after the block's prefix: {ff1, ff2}_{norm_gamma, norm_beta, up_weight, up_bias,
// down_weight, down_bias}; attn_norm_{gamma, beta}; attn_{q, k, v, out}_{weight, bias};
// attn_pos_weight (or attn_pos_keys); attn_pos_bias_u, attn_pos_bias_v [H, dk];
// conv_norm_{gamma, beta}; conv_pw1_{weight, bias}; conv_dw_{weight, bias};
// conv_bn_{mean, variance, gamma, beta}; conv_pw2_{weight, bias}; final_norm_{gamma, beta}.
#include "Platform/CoreML/ProgramWriter/NetworkWriter.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace coreml::programwriter {

struct ConformerBlock {
    std::int64_t frames = 8;
    std::int64_t model = 16;
    std::int64_t heads = 4;
    std::int64_t feedForward = 64;
    std::int64_t kernel = 9;  // odd
    std::int64_t left = 3, right = 2;
    double base = 10000;
    double epsilon = 1e-5;
    double maskPenalty = 10000;
    bool int8Weights = false;  // the products' weights in int8 per output channel
    // Without biases the block's linears and convolutions have none (a checkpoint whose attention
    // and convolution module are written without them).
    bool biases = true;
    // With given position keys each block takes the projected encodings p, [H, dk, 2T − 1], as a
    // weight of its own ("attn_pos_keys") in place of attn_pos_weight and the encodings made in
    // the program: a converter works them out exactly, where the compute type would round the
    // encodings' angles.
    bool positionKeysGiven = false;
};

// The 8× convolutional subsampling front over mel features [1, M, N] (M bands, N frames of
// 10 ms) -> [1, T, D] (frames of 80 ms): the features as an image [1, 1, N, M] (time, bands);
// relu(conv 3×3 stride 2 1 -> C); twice relu(conv 1×1 C -> C (conv 3×3 stride 2 C -> C,
// depthwise)); every 3×3 conv pads one zero on each side, all have a bias, so each halves both
// axes rounding up: T = ⌈N / 8⌉ frames of ⌈M / 8⌉ bands; [1, C, T, M / 8] -> [1, T, C · M / 8]
// (channels outer), linear -> D. Weights: subsampling_conv1_{weight, bias},
// subsampling_{dw2, pw2, dw3, pw3}_{weight, bias}, subsampling_out_{weight, bias}.
struct ConvolutionSubsampling {
    std::int64_t bands = 16;    // M, a multiple of 8
    std::int64_t channels = 8;  // C
};
// The frames the front makes of `melFrames` feature frames: ⌈melFrames / 8⌉.
std::int64_t subsampledFrames(std::int64_t melFrames);

// One block of `layout` over x [1, T, D] in the writer's compute type; its names start with
// `prefix`.
Value writeConformerBlock(NetworkWriter& net, const Value& x, const ConformerBlock& layout, const std::string& prefix = "");

// `layers` blocks of `layout` over x [1, T, D] in the writer's compute type, each block's output
// the next one's input; returns the last block's output (after its final norm). Block i names its
// values and weights as one block does, after conformerLayerPrefix(i); the position encodings and
// the band mask, the same for every block, are made once under their own names. The blocks read
// their frame count off x when they run, so they mean the same at any number of frames; with
// `length` (int32 [1]) the frames from it on are masked (no frame attends to them, the
// convolutions read zeros there), so the frames before it come out as they would with nothing
// after them.
Value writeConformerLayers(NetworkWriter& net, const Value& x, const ConformerBlock& layout, std::int64_t layers,
                           const std::optional<Value>& length = std::nullopt);

// The subsampling front over mel features [1, M, N] in the writer's compute type: [1, ⌈N / 8⌉,
// model], at whatever N the features have when it runs. With `melLength` (int32 [1]) the frames
// past the valid ones are zeros at every stage, and `length` is the subsampled frames' valid
// count, min(max(melLength, 0), N) halved three times rounding up.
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

}  // namespace coreml::programwriter
