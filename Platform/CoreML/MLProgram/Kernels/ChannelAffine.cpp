/*
 * Gathers a batch norm's arguments into mean, scale and shift vectors once, so that applying it to
 * a plane needs only the channel's index and one pass over the values.
 */
#include "Platform/CoreML/MLProgram/Kernels/ChannelAffine.hpp"

#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <algorithm>
#include <cmath>

namespace coreml::mlprogram {

std::vector<float> channelValues(const OpInputs& op, const std::string& name, std::size_t channels, bool required,
                                 float fallback) {
    std::vector<float> values(channels, fallback);
    // Only an optional argument can leave this null, so the fallback passed for a required one
    // never reaches the result.
    const Tensor* given = required ? &op.tensor(name) : op.optionalTensor(name);
    if (!given) return values;
    // The copy below reads exactly `channels` floats, so a single value meant for all channels is
    // refused unless there is just one.
    if (given->count() != channels) op.fail(name + " must have one value per channel.");
    const Tensor floats = asFloats(*given);
    std::copy(floats.floats(), floats.floats() + channels, values.begin());
    return values;
}

void ChannelAffine::apply(std::size_t channel, const float* in, float* out, std::size_t count) const {
    // The index is not checked here: callers reduce a plane's index modulo the channel count
    // first.
    shiftAndScaleFloats(in, out, count, mean[channel], scale[channel], shift[channel]);
}

std::shared_ptr<const ChannelAffine> batchNormAffine(const OpInputs& op, std::size_t channels, const std::string& prefix) {
    const OpInputs norm = op.folded(prefix);  // a view: its reads are the step's
    return norm.fromConstants<ChannelAffine>("affine", channels, {"mean", "variance", "gamma", "beta", "epsilon"}, [&] {
        ChannelAffine affine;
        affine.mean = channelValues(norm, "mean", channels, true, 0);
        const auto variance = channelValues(norm, "variance", channels, true, 1);
        const auto gamma = channelValues(norm, "gamma", channels, false, 1);
        affine.shift = channelValues(norm, "beta", channels, false, 0);
        const double epsilon = norm.real("epsilon", 1e-5);
        affine.scale.resize(channels);
        // Epsilon keeps a zero variance finite: gamma 1, variance 0 and epsilon 1e-5 give a scale
        // of about 316.2.
        for (std::size_t c = 0; c < channels; ++c)
            affine.scale[c] = static_cast<float>(gamma[c] / std::sqrt(double(variance[c]) + epsilon));
        return affine;
    });
}

}  // namespace coreml::mlprogram
