#pragma once
// One output plane of a depthwise convolution over one axis under stride 1 (a Conformer layer's
// convolution over its frames) on AVX-512, its outputs' sums kept in registers, 64 at a time,
// instead of one pass over the plane a tap, and finished there before the plane is stored:
// out[o] for o < count is zero plus, tap by tap in order, weights[t] · in[o + t · dilation −
// padBegin] for each tap whose input lies in [0, inputs) (the others left out, not added as
// zeros), plus the bias, then the steps of PlaneFinish. Each product is rounded and then added,
// and each step's values rounded as the steps' own passes over the plane round them: the same
// bits.
#include <cstddef>

namespace coreml::mlprogram {

// What is made of one plane's sums after its bias, in this order: with `roundToHalf`, the sums
// rounded to half precision; with `normalizes`, (x − mean) · scale + shift (a batch norm folded
// in, as ChannelAffine applies it), rounded with `roundToHalf`; with `silu`, x · sigmoid(x) by
// applyFloatFunction's arithmetic, rounded with `roundToHalf`.
struct PlaneFinish {
    bool hasBias = false;
    float bias = 0;
    bool roundToHalf = false;
    bool normalizes = false;
    float mean = 0, scale = 1, shift = 0;
    bool silu = false;
};

// Whether the processor runs depthwiseTaps (AVX-512); elsewhere the caller sums a tap a pass.
bool depthwiseTapsRun();
void depthwiseTaps(const float* in, std::size_t inputs, const float* weights, std::size_t taps, std::size_t dilation,
                   std::size_t padBegin, const PlaneFinish& finish, float* out, std::size_t count);

}  // namespace coreml::mlprogram
