// topk along one axis: values and their indices, ties in index order.
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <numeric>

namespace coreml::mlprogram {
namespace {

std::vector<Tensor> topk(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const std::size_t axis = normalizedAxis(op, op.integer("axis", -1), x.rank());
    const AxisSplit split = splitAt(x.shape(), axis);
    const std::int64_t k = op.integer("k", 1);
    if (k < 1 || static_cast<std::size_t>(k) > split.extent)
        op.fail("k = " + std::to_string(k) + " is outside an axis of " + std::to_string(split.extent) + ".");
    const bool ascending = op.flag("ascending", false);
    Shape shape = x.shape();
    shape[axis] = k;
    Tensor numbers = Tensor::zeros(DType::float32, shape), indices = Tensor::zeros(DType::int32, shape);
    std::vector<std::size_t> order(split.extent);
    const auto K = static_cast<std::size_t>(k);
    for (std::size_t o = 0; o < split.outer; ++o)
        for (std::size_t i = 0; i < split.inner; ++i) {
            const std::size_t base = o * split.extent * split.inner + i;
            auto at = [&](std::size_t position) { return x.number(base + position * split.inner); };
            std::iota(order.begin(), order.end(), 0);
            std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(K), order.end(),
                              [&](std::size_t a, std::size_t b) {
                                  const double va = at(a), vb = at(b);
                                  if (va != vb) return ascending ? va < vb : va > vb;
                                  return a < b;
                              });
            for (std::size_t r = 0; r < K; ++r) {
                const std::size_t to = (o * K + r) * split.inner + i;
                numbers.mutableFloats()[to] = static_cast<float>(at(order[r]));
                indices.mutableInts()[to] = static_cast<std::int32_t>(order[r]);
            }
        }
    return {numbers.converted(op.outputType(0)), indices};
}

}  // namespace

void addTopKKernels(KernelTable& table) { table["topk"] = topk; }

}  // namespace coreml::mlprogram
