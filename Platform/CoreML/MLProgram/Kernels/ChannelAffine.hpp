#pragma once
// batch_norm's arithmetic, shared by its own kernel and by a convolution the interpreter folded
// a batch_norm into: out = (x − mean) · scale + beta for each channel, scale = gamma / √(variance
// + epsilon) worked out in double and then rounded to float, so that both give the same bits.
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace coreml::mlprogram {

// One value per channel of the argument `name` (any shape holding that many), or `fallback` for
// each when it is optional and not given.
std::vector<float> channelValues(const OpInputs& op, const std::string& name, std::size_t channels, bool required,
                                 float fallback);

struct ChannelAffine {
    std::vector<float> mean, scale, shift;
    // Channel `channel`'s `count` values from `in` into `out` (which may be `in`).
    void apply(std::size_t channel, const float* in, float* out, std::size_t count) const;
};

// The affine form of op's batch_norm arguments over `channels` channels: mean and variance (one
// value a channel, required), gamma (1) and beta (0) and epsilon (1e-5), each named `prefix`
// followed by its name.
// Made once a step when they are constants (OpInputs::fromConstants).
std::shared_ptr<const ChannelAffine> batchNormAffine(const OpInputs& op, std::size_t channels, const std::string& prefix = {});

}  // namespace coreml::mlprogram
