// Reductions over a set of axes (all when none are named), and reduce_argmax along one.
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <cmath>

namespace coreml::mlprogram {
namespace {

enum class Reduction { sum, mean, max, min };

// One body serves four operations: the returned kernel holds nothing but the reduction kind, which
// picks the start value, the folding step and the final division for mean.
Kernel reduce(Reduction reduction) {
    return [reduction](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        // With no axes argument every entry starts true; with one, entries start false and the
        // named ones are set, so naming an axis twice changes nothing.
        std::vector<bool> reduced(x.rank(), !op.has("axes"));
        if (op.has("axes"))
            for (auto axis : op.integers("axes")) reduced[normalizedAxis(op, axis, x.rank())] = true;
        // For x of [2, 3, 4] over axis 1, kept becomes [2, 1, 4], squeezed [2, 4] and group 3.
        Shape kept = x.shape(), squeezed;
        std::size_t group = 1;
        for (std::size_t k = 0; k < x.rank(); ++k) {
            if (reduced[k]) {
                group *= static_cast<std::size_t>(kept[k]);
                kept[k] = 1;
            } else {
                squeezed.push_back(kept[k]);
            }
        }
        // A maximum or minimum of no elements has no value, while a sum of none is the starting 0.
        if (group == 0 && (reduction == Reduction::max || reduction == Reduction::min)) op.fail("reduces an empty axis.");
        // The infinities are identities: the first number folded in replaces them.
        const double start = reduction == Reduction::max ? -INFINITY : reduction == Reduction::min ? INFINITY : 0.0;
        std::vector<double> accumulators(elementCount(kept), start);
        // Here i indexes x and o the accumulators; the size 1 axes of kept make a whole group
        // share one o.
        forEachBroadcast(x.shape(), x.shape(), kept, [&](std::size_t, std::size_t i, std::size_t o) {
            const double value = x.number(i);
            double& into = accumulators[o];
            if (reduction == Reduction::max) into = std::fmax(into, value);
            else if (reduction == Reduction::min) into = std::fmin(into, value);
            else into += value;
        });
        // Both shapes hold the same number of elements, since they differ only in axes of size 1,
        // so the accumulators copy over in order.
        Tensor values = Tensor::zeros(DType::float32, op.flag("keep_dims", false) ? kept : squeezed);
        float* out = values.mutableFloats();
        for (std::size_t o = 0; o < accumulators.size(); ++o)
            out[o] = static_cast<float>(reduction == Reduction::mean ? accumulators[o] / static_cast<double>(group) : accumulators[o]);
        return std::vector<Tensor>{values.converted(op.outputType(0))};
    };
}

std::vector<Tensor> argmax(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const std::size_t axis = normalizedAxis(op, op.integer("axis", -1), x.rank());
    const AxisSplit split = splitAt(x.shape(), axis);
    if (split.extent == 0) op.fail("reduces an empty axis.");
    Shape shape = x.shape();
    if (op.flag("keep_dims", false)) shape[axis] = 1;
    else shape.erase(shape.begin() + static_cast<std::ptrdiff_t>(axis));
    Tensor result = Tensor::zeros(DType::int32, shape);
    std::int32_t* out = result.mutableInts();
    for (std::size_t o = 0; o < split.outer; ++o)
        for (std::size_t i = 0; i < split.inner; ++i) {
            // The element at index 0 along the axis. For [2, 3, 4] along axis 1, o = 1 and i = 2
            // give base 14, and the candidates are 14, 18 and 22.
            const std::size_t base = o * split.extent * split.inner + i;
            std::size_t best = 0;
            // The strict comparison leaves the earliest index in place among equal values.
            for (std::size_t k = 1; k < split.extent; ++k)
                if (x.number(base + k * split.inner) > x.number(base + best * split.inner)) best = k;
            out[o * split.inner + i] = static_cast<std::int32_t>(best);
        }
    return {result};
}

}  // namespace

void addReductionKernels(KernelTable& table) {
    table["reduce_sum"] = reduce(Reduction::sum);
    table["reduce_mean"] = reduce(Reduction::mean);
    table["reduce_max"] = reduce(Reduction::max);
    table["reduce_min"] = reduce(Reduction::min);
    table["reduce_argmax"] = argmax;
}

}  // namespace coreml::mlprogram
