// layer_norm over trailing axes, batch_norm over the channel axis.
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <cmath>

namespace coreml::mlprogram {
namespace {

// Treats x as consecutive rows of group elements, one per position of the leading axes, and
// normalizes each by its own mean and variance. This flat layout is why the axes must be the last
// ones: only then do a group's elements lie next to each other. Sums run in double and are
// narrowed to float once, at the end.
std::vector<Tensor> layerNorm(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    std::vector<bool> normalized(x.rank(), false);
    for (auto axis : op.integers("axes")) normalized[normalizedAxis(op, axis, x.rank())] = true;
    std::size_t first = x.rank();
    // Walks back from the last axis while axes are marked, so first is where the trailing run
    // begins. For rank 3, axes {1, 2} give first = 1, while {0, 2} give first = 2 and leave axis 0
    // marked before it, which the next loop refuses.
    for (std::size_t k = x.rank(); k-- > 0 && normalized[k];) first = k;
    for (std::size_t k = 0; k < first; ++k)
        if (normalized[k]) op.fail("normalizes only trailing axes.");
    std::size_t group = 1;
    for (std::size_t k = first; k < x.rank(); ++k) group *= static_cast<std::size_t>(x.shape()[k]);
    const double epsilon = op.real("epsilon", 1e-5);
    const Tensor* gamma = op.optionalTensor("gamma");
    const Tensor* beta = op.optionalTensor("beta");
    const Tensor scale = gamma ? asFloats(*gamma) : Tensor(), shift = beta ? asFloats(*beta) : Tensor();
    if ((gamma && scale.count() != group) || (beta && shift.count() != group))
        op.fail("gamma and beta must have the normalized axes' " + std::to_string(group) + " values.");
    Tensor result = Tensor::zeros(op.outputType(0), x.shape());
    const float* in = x.floats();
    float* out = result.mutableFloats();
    // An axis of size 0 makes group 0; the test avoids dividing by it and leaves no groups to
    // visit.
    const std::size_t groups = group ? x.count() / group : 0;
    for (std::size_t g = 0; g < groups; ++g) {
        const float* row = in + g * group;
        double mean = 0, variance = 0;
        for (std::size_t i = 0; i < group; ++i) mean += row[i];
        mean /= static_cast<double>(group);
        // The variance needs the finished mean, hence a second pass. It divides by group, not
        // group - 1: a row 1, 3 has mean 2 and variance 1.
        for (std::size_t i = 0; i < group; ++i) variance += (row[i] - mean) * (row[i] - mean);
        variance /= static_cast<double>(group);
        // Epsilon goes inside the root, so with a positive epsilon a row of equal values gives
        // zeros instead of 0/0.
        const double inverse = 1.0 / std::sqrt(variance + epsilon);
        for (std::size_t i = 0; i < group; ++i) {
            double value = (row[i] - mean) * inverse;
            // Gamma multiplies before beta is added, and both are indexed by the place within the
            // row, so the same values serve each group.
            if (gamma) value *= scale.floats()[i];
            if (beta) value += shift.floats()[i];
            out[g * group + i] = static_cast<float>(value);
        }
    }
    return {result};
}

// Normalizes with the mean and variance it is given; unlike layerNorm, it computes no statistics
// from x.
std::vector<Tensor> batchNorm(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    if (x.rank() < 2) op.fail("x needs a channel axis.");
    const AxisSplit split = splitAt(x.shape(), 1);
    // Returns one value per channel, filled with the fallback when an optional operand is absent.
    // Gamma 1 and beta 0 then change nothing, and the main loop needs no branches.
    auto perChannel = [&](const char* name, bool required, float fallback) {
        std::vector<float> values(split.extent, fallback);
        const Tensor* given = required ? &op.tensor(name) : op.optionalTensor(name);
        if (!given) return values;
        const Tensor floats = asFloats(*given);
        if (floats.count() != split.extent) op.fail(std::string(name) + " must have one value per channel.");
        std::copy(floats.floats(), floats.floats() + split.extent, values.begin());
        return values;
    };
    const auto mean = perChannel("mean", true, 0), variance = perChannel("variance", true, 1);
    const auto gamma = perChannel("gamma", false, 1), beta = perChannel("beta", false, 0);
    const double epsilon = op.real("epsilon", 1e-5);
    Tensor result = Tensor::zeros(op.outputType(0), x.shape());
    const float* in = x.floats();
    float* out = result.mutableFloats();
    for (std::size_t o = 0; o < split.outer; ++o)
        for (std::size_t c = 0; c < split.extent; ++c) {
            const double scale = gamma[c] / std::sqrt(variance[c] + epsilon);
            // The channel's run of inner elements starts here. For x of [2, 3, 4], o = 1 and c = 2
            // give (3 + 2) * 4 = 20.
            const std::size_t base = (o * split.extent + c) * split.inner;
            for (std::size_t i = 0; i < split.inner; ++i)
                out[base + i] = static_cast<float>((in[base + i] - mean[c]) * scale + beta[c]);
        }
    return {result};
}

}  // namespace

// Registers each kernel under its operation name; an entry already in the table under that name is
// replaced.
void addNormalizationKernels(KernelTable& table) {
    table["layer_norm"] = layerNorm;
    table["batch_norm"] = batchNorm;
}

}  // namespace coreml::mlprogram
