// layer_norm over any set of axes, instance_norm over each channel's spatial axes, batch_norm
// with given per-channel statistics, l2_norm over the last three axes, and local_response_norm
// across neighbouring channels.
#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLProgram/Kernels/ChannelAffine.hpp"
#include "Platform/CoreML/MLProgram/Tensors/HalfRoundedSteps.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <algorithm>
#include <cmath>

namespace coreml::mlprogram {
namespace {

// The optional parameter `name` (gamma, beta), which must have `shape`, as floats; `fallback`
// in each place when it is not given.
std::vector<float> parameterOr(const OpInputs& op, const char* name, const Shape& shape, float fallback) {
    std::vector<float> values(elementCount(shape), fallback);
    const Tensor* given = op.optionalTensor(name);
    if (!given) return values;
    if (given->shape() != shape) op.fail(std::string(name) + " must have shape " + shapeText(shape) + ", not " + shapeText(given->shape()) + ".");
    const Tensor floats = asFloats(*given);
    std::copy(floats.floats(), floats.floats() + values.size(), values.begin());
    return values;
}

// Groups per task when each holds `size` elements.
std::size_t groupsPerTask(std::size_t size) { return std::max<std::size_t>(kSmallStepElementsPerTask / std::max<std::size_t>(size, 1), 1); }

// A half-precision result's values are rounded where they are made, in the kernel's one
// parallel region; a float one's are kept as they are.
void roundIfHalf(const Tensor& result, float* values, std::size_t count) {
    if (result.dtype() == DType::float16) accelerate::roundToHalfPrecision({values, count});
}
// Says so once every value is written.
void markIfHalf(Tensor& result) {
    if (result.dtype() == DType::float16) result.markRoundedToHalf();
}

// Normalizes each group g of x (its elements at bases[g] + offsets[i]) to zero mean and unit
// variance, then writes affine(g, i, normalized) in their places.
template <typename Affine>
void normalizeGroups(const Tensor& x, Tensor& result, const std::vector<std::size_t>& bases,
                     const std::vector<std::size_t>& offsets, double epsilon, Affine affine) {
    const float* in = x.floats();
    float* out = result.mutableFloats();
    const auto count = static_cast<double>(offsets.size());
    parallelFor(bases.size(), groupsPerTask(offsets.size()),
                [&](std::size_t begin, std::size_t end) {
                    for (std::size_t g = begin; g < end; ++g) {
                        const std::size_t base = bases[g];
                        double mean = 0, variance = 0;
                        for (auto offset : offsets) mean += in[base + offset];
                        mean /= count;
                        for (auto offset : offsets) variance += (in[base + offset] - mean) * (in[base + offset] - mean);
                        variance /= count;
                        const double inverse = 1.0 / std::sqrt(variance + epsilon);
                        for (std::size_t i = 0; i < offsets.size(); ++i) {
                            const std::size_t at = base + offsets[i];
                            out[at] = static_cast<float>(affine(g, i, (in[at] - mean) * inverse));
                            roundIfHalf(result, out + at, 1);
                        }
                    }
                });
    markIfHalf(result);
}

std::vector<Tensor> layerNorm(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    std::vector<bool> normalized(x.rank(), !op.has("axes"));
    if (op.has("axes"))
        for (auto axis : op.integers("axes")) normalized[normalizedAxis(op, axis, x.rank())] = true;
    Shape normalizedShape;
    std::vector<bool> kept(x.rank());
    for (std::size_t k = 0; k < x.rank(); ++k) {
        if (normalized[k]) normalizedShape.push_back(x.shape()[k]);
        kept[k] = !normalized[k];
    }
    // Constant parameters are made once for the step, per normalized shape.
    struct Parameters {
        std::vector<float> gamma, beta;
    };
    const auto parameters = op.fromConstants<Parameters>("parameters " + shapeText(normalizedShape), 0, {"gamma", "beta"}, [&] {
        return Parameters{parameterOr(op, "gamma", normalizedShape, 1), parameterOr(op, "beta", normalizedShape, 0)};
    });
    const std::vector<float>&gamma = parameters->gamma, &beta = parameters->beta;
    const double epsilon = op.real("epsilon", 1e-5);
    Tensor result = Tensor::uninitialized(floatingResultType(op), x.shape());
    // Normalized axes that are the last ones make each group a row, the rows one after another.
    const bool lastAxes = std::is_partitioned(normalized.begin(), normalized.end(), [](bool axis) { return !axis; });
    const std::size_t size = elementCount(normalizedShape), groups = size ? x.count() / size : 0;
    std::vector<std::size_t> bases;
    if (!lastAxes || size == 0) {
        bases = axisOffsets(x.shape(), kept);
        const auto offsets = axisOffsets(x.shape(), normalized);
        if (!sideBySide(offsets)) {
            normalizeGroups(x, result, bases, offsets, epsilon,
                            [&](std::size_t, std::size_t i, double value) { return value * gamma[i] + beta[i]; });
            return {result};
        }
    }
    const float* in = x.floats();
    float* out = result.mutableFloats();
    const std::size_t rows = bases.empty() ? groups : bases.size();
    parallelFor(rows, groupsPerTask(size), [&](std::size_t begin, std::size_t end) {
        for (std::size_t g = begin; g < end; ++g) {
            const std::size_t base = bases.empty() ? g * size : bases[g];
            if (result.dtype() == DType::float16) normalizeRowToHalf(in + base, out + base, size, epsilon, gamma.data(), beta.data());
            else normalizeRow(in + base, out + base, size, epsilon, gamma.data(), beta.data());
        }
    });
    markIfHalf(result);
    return {result};
}

std::vector<Tensor> instanceNorm(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    if (x.rank() < 3) op.fail("x must be [N, C] followed by spatial axes, not " + shapeText(x.shape()) + ".");
    const auto channels = static_cast<std::size_t>(x.shape()[1]);
    const auto gamma = channelValues(op, "gamma", channels, false, 1), beta = channelValues(op, "beta", channels, false, 0);
    const double epsilon = op.real("epsilon", 1e-5);
    // Group g, batch g / C and channel g % C, is the g-th run of the spatial axes' elements.
    const AxisSplit split = splitAt(x.shape(), 1);
    Tensor result = Tensor::uninitialized(floatingResultType(op), x.shape());
    const float* in = x.floats();
    float* out = result.mutableFloats();
    const std::size_t size = split.inner;
    parallelFor(split.outer * split.extent, groupsPerTask(size), [&](std::size_t begin, std::size_t end) {
        for (std::size_t g = begin; g < end; ++g) {
            const Moments moments = momentsOf(in + g * size, size, epsilon);
            const std::size_t c = g % channels;
            shiftAndScaleFloats(in + g * size, out + g * size, size, static_cast<float>(moments.mean),
                                static_cast<float>(moments.inverse * gamma[c]), beta[c]);
            roundIfHalf(result, out + g * size, size);
        }
    });
    markIfHalf(result);
    return {result};
}

std::vector<Tensor> batchNorm(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    if (x.rank() < 2) op.fail("x needs a channel axis.");
    const AxisSplit split = splitAt(x.shape(), 1);
    const auto made = batchNormAffine(op, split.extent);
    const ChannelAffine& affine = *made;
    Tensor result = Tensor::uninitialized(floatingResultType(op), x.shape());
    const float* in = x.floats();
    float* out = result.mutableFloats();
    parallelFor(split.outer * split.extent, groupsPerTask(split.inner), [&](std::size_t begin, std::size_t end) {
        for (std::size_t row = begin; row < end; ++row) {
            affine.apply(row % split.extent, in + row * split.inner, out + row * split.inner, split.inner);
            roundIfHalf(result, out + row * split.inner, split.inner);
        }
    });
    markIfHalf(result);
    return {result};
}

// Each block of the last three axes divided by the root of its sum of squares plus epsilon.
std::vector<Tensor> l2Norm(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    if (x.rank() < 3) op.fail("x must have rank 3 or more, not " + shapeText(x.shape()) + ".");
    const double epsilon = op.real("epsilon", 1e-6);
    const AxisSplit split = splitAt(x.shape(), x.rank() - 3);
    const std::size_t block = split.extent * split.inner;
    Tensor result = Tensor::zeros(floatingResultType(op), x.shape());
    const float* in = x.floats();
    float* out = result.mutableFloats();
    for (std::size_t b = 0; b < split.outer; ++b) {
        double squares = 0;
        for (std::size_t i = 0; i < block; ++i) squares += double(in[b * block + i]) * in[b * block + i];
        const double inverse = 1.0 / std::sqrt(squares + epsilon);
        for (std::size_t i = 0; i < block; ++i) out[b * block + i] = static_cast<float>(in[b * block + i] * inverse);
    }
    return {result};
}

// Each element divided by (k + alpha / size · Σ x²)^beta, the sum taken at its position over the
// `size` channels from size / 2 before its own to (size − 1) / 2 after it, cut off at the first
// and last channel; the divisor stays `size` where the window is cut off.
std::vector<Tensor> localResponseNorm(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    if (x.rank() < 3) op.fail("x must be [N, C] followed by spatial axes, not " + shapeText(x.shape()) + ".");
    const std::int64_t size = op.integer("size");
    if (size < 1) op.fail("size is " + std::to_string(size) + "; it must be positive.");
    const double alpha = op.real("alpha", 1e-4), beta = op.real("beta", 0.75), k = op.real("k", 1.0);
    const AxisSplit split = splitAt(x.shape(), 1);
    const auto channels = static_cast<std::int64_t>(split.extent);
    Tensor result = Tensor::zeros(floatingResultType(op), x.shape());
    const float* in = x.floats();
    float* out = result.mutableFloats();
    for (std::size_t o = 0; o < split.outer; ++o)
        for (std::int64_t c = 0; c < channels; ++c) {
            const std::int64_t first = std::max<std::int64_t>(c - size / 2, 0);
            const std::int64_t last = std::min(c + (size - 1) / 2, channels - 1);
            const std::size_t base = (o * split.extent + static_cast<std::size_t>(c)) * split.inner;
            for (std::size_t i = 0; i < split.inner; ++i) {
                double squares = 0;
                for (std::int64_t j = first; j <= last; ++j) {
                    const double value = in[(o * split.extent + static_cast<std::size_t>(j)) * split.inner + i];
                    squares += value * value;
                }
                out[base + i] = static_cast<float>(in[base + i] / std::pow(k + alpha / double(size) * squares, beta));
            }
        }
    return {result};
}

}  // namespace

void addNormalizationKernels(KernelTable& table) {
    table["layer_norm"] = layerNorm;
    table["instance_norm"] = instanceNorm;
    table["batch_norm"] = batchNorm;
    table["l2_norm"] = l2Norm;
    table["local_response_norm"] = localResponseNorm;
}

}  // namespace coreml::mlprogram
