#pragma once
// A convolution over one axis with stride 1 (a vocoder's dilated residual convolutions: a hundred
// or more channels by 3 to 11 taps over thousands of samples) as a product on the float panel
// kernel (FloatPanels.hpp) without unfolding its windows first: the kernel's rows (output
// channels, each an input channel's taps after another's) are the product's vectors, read where
// they lie, and each task packs the windows of its block of output positions straight from the
// input into float panels, a depth's 16 positions one run of the input (zero in the padding);
// where the road reads windows in place (FloatPanels.hpp's FloatWindows), a block whose windows
// lie wholly inside the input is read there instead, only the blocks at its ends packed.
// Tasks are blocks of positions (and, where those are few, bands of output channels), all in one
// parallel region; each result is summed over the depth in the same order whatever the tasks or
// the cores (the panel kernel's), from the bias. Only where halfPanelKernelRuns().
#include "Platform/CoreML/MLProgram/Shapes/SlidingWindow.hpp"

#include <cstddef>
#include <cstdint>

namespace coreml::mlprogram {

struct PanelConvolution {
    const float* in;       // [batch, channels, w.input]
    const float* weights;  // [outChannels, channels / groups, w.kernel], floats
    const float* bias;     // one a channel, or nullptr
    float* out;            // [batch, outChannels, w.output]
    std::int64_t batch, channels, outChannels, groups;
    WindowAxis w;          // stride 1
    bool roundToHalf;      // results rounded to half precision as they are written
};

// Whether a convolution of these windows runs here: one spatial axis, stride 1, and the panel
// kernel on this processor.
bool convolvesOnFloatPanels(const WindowAxis& h, const WindowAxis& w);

void convolveOnFloatPanels(const PanelConvolution& conv);

}  // namespace coreml::mlprogram
