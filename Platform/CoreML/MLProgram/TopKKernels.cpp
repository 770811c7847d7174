// topk along one axis: values and their indices, ties in index order.
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <cstring>
#include <numeric>

namespace coreml::mlprogram {
namespace {

// Each line of x along the axis is ranked on its own. The positions 0 to extent - 1 are sorted by
// the values they point at, and the first k of them then drive both the copy into values and the
// entries of indices.
std::vector<Tensor> topk(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const std::size_t axis = normalizedAxis(op, op.integer("axis", -1), x.rank());
    const AxisSplit split = splitAt(x.shape(), axis);
    std::int64_t k = op.integer("k", 1);
    // This comes before the range check, so an axis of extent 0 turns k = -1 into 0 and still
    // fails.
    if (k == -1) k = static_cast<std::int64_t>(split.extent);  // every element
    if (k < 1 || static_cast<std::size_t>(k) > split.extent)
        op.fail("k = " + std::to_string(k) + " is outside an axis of " + std::to_string(split.extent) + ".");
    const bool ascending = op.flag("ascending", false);
    // Unsorted results may come in any order; sorted ones are one such order.
    op.flag("sort", true);
    const bool returnIndices = op.flag("return_indices", true);
    const auto indexType = op.text("output_indices_dtype", "int32");
    if (indexType != "int32" && indexType != "uint16")
        op.fail("output_indices_dtype \"" + indexType + "\" is neither int32 nor uint16.");
    // Only the presence of the argument counts here: naming int32, the default, fails as well.
    if (!returnIndices && op.has("output_indices_dtype")) op.fail("output_indices_dtype is set without return_indices.");
    Shape shape = x.shape();
    shape[axis] = k;
    Tensor values = Tensor::uninitialized(x.dtype(), shape);
    Tensor indices = Tensor::uninitialized(indexType == "uint16" ? DType::uint16 : DType::int32, shape);
    // The limit is on the extent, not on k, since even k = 1 may pick the last position. An extent
    // of 65536 still fits, its last position being 65535.
    if (indexType == "uint16" && split.extent > 65536) op.fail("an axis of " + std::to_string(split.extent) + " has indices past uint16.");
    const std::size_t width = kStoredElementBytes;
    const char* from = elementBytes(x);
    char* to = mutableElementBytes(values);
    std::vector<std::size_t> order(split.extent);
    const auto K = static_cast<std::size_t>(k);
    for (std::size_t o = 0; o < split.outer; ++o)
        for (std::size_t i = 0; i < split.inner; ++i) {
            // With x [700, 2] and axis 0, outer is 1 and inner is 2, so the line for i = 1 starts
            // at 1 and reads 1, 3, 5 and so on.
            const std::size_t base = o * split.extent * split.inner + i;
            auto at = [&](std::size_t position) { return x.number(base + position * split.inner); };
            // The buffer is shared by all lines and the sort permutes it, so it is refilled for
            // each one.
            std::iota(order.begin(), order.end(), 0);
            std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(K), order.end(),
                              [&](std::size_t a, std::size_t b) {
                                  // A double holds every int32 exactly, so 16777217 ranks above
                                  // 16777216, where a float would see a tie.
                                  const double va = at(a), vb = at(b);
                                  if (va != vb) return ascending ? va < vb : va > vb;
                                  // partial_sort is not stable; without this, equal values could
                                  // come out in any order.
                                  return a < b;
                              });
            for (std::size_t r = 0; r < K; ++r) {
                const std::size_t target = (o * K + r) * split.inner + i;
                // The stored bytes are copied as they are, so a value never passes through the
                // double used for ranking.
                std::memcpy(to + target * width, from + (base + order[r] * split.inner) * width, width);
                indices.mutableInts()[target] = static_cast<std::int32_t>(order[r]);
            }
        }
    if (!returnIndices) return {values};
    return {values, indices};
}

}  // namespace

void addTopKKernels(KernelTable& table) { table["topk"] = topk; }

}  // namespace coreml::mlprogram
