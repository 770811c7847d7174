// topk along one axis: values and their indices, ties in index order.
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace coreml::mlprogram {
namespace {

struct Ranked {
    float value;
    std::size_t position;
};

// The k best of `extent` floats at(0), at(1) ... (largest first, or smallest when `ascending`;
// ties in index order) into `order`, none of them NaN: one pass that keeps the k best so far in a
// heap whose top is the worst of them, so an element that is not better than that one (most, once
// the heap holds large values) costs one comparison. The same as a partial sort of the positions.
template <typename At>
void chooseBestFloats(const At& at, std::size_t extent, std::size_t k, bool ascending, std::vector<std::size_t>& order) {
    const auto better = [ascending](const Ranked& a, const Ranked& b) {
        if (a.value != b.value) return ascending ? a.value < b.value : a.value > b.value;
        return a.position < b.position;
    };
    thread_local std::vector<Ranked> heap;
    heap.clear();
    for (std::size_t position = 0; position < k; ++position) heap.push_back({at(position), position});
    std::make_heap(heap.begin(), heap.end(), better);
    for (std::size_t position = k; position < extent; ++position) {
        const float value = at(position);
        // A later position ties to the worse: it enters only when strictly better.
        if (ascending ? !(value < heap.front().value) : !(value > heap.front().value)) continue;
        std::pop_heap(heap.begin(), heap.end(), better);
        heap.back() = {value, position};
        std::push_heap(heap.begin(), heap.end(), better);
    }
    std::sort_heap(heap.begin(), heap.end(), better);
    for (std::size_t r = 0; r < k; ++r) order[r] = heap[r].position;
}

std::vector<Tensor> topk(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const std::size_t axis = normalizedAxis(op, op.integer("axis", -1), x.rank());
    const AxisSplit split = splitAt(x.shape(), axis);
    std::int64_t k = op.integer("k", 1);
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
    if (!returnIndices && op.has("output_indices_dtype")) op.fail("output_indices_dtype is set without return_indices.");
    Shape shape = x.shape();
    shape[axis] = k;
    Tensor values = Tensor::uninitialized(x.dtype(), shape);
    Tensor indices = Tensor::uninitialized(indexType == "uint16" ? DType::uint16 : DType::int32, shape);
    if (indexType == "uint16" && split.extent > 65536) op.fail("an axis of " + std::to_string(split.extent) + " has indices past uint16.");
    const std::size_t width = kStoredElementBytes;
    const char* from = elementBytes(x);
    char* to = mutableElementBytes(values);
    std::vector<std::size_t> order(split.extent);
    const auto K = static_cast<std::size_t>(k);
    const float* floats = !x.keptCompact() && isFloating(x.dtype()) ? x.floats() : nullptr;
    const std::int32_t* ints = !x.keptCompact() && !isFloating(x.dtype()) ? x.ints() : nullptr;
    for (std::size_t o = 0; o < split.outer; ++o)
        for (std::size_t i = 0; i < split.inner; ++i) {
            const std::size_t base = o * split.extent * split.inner + i;
            const auto floatAt = [&](std::size_t position) { return floats[base + position * split.inner]; };
            bool numbers = floats != nullptr;
            for (std::size_t position = 0; position < split.extent && numbers; ++position) numbers = !std::isnan(floatAt(position));
            if (numbers) {
                chooseBestFloats(floatAt, split.extent, K, ascending, order);
            } else {
                std::iota(order.begin(), order.end(), 0);
                const auto choose = [&](const auto& at) {
                    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(K), order.end(),
                                      [&](std::size_t a, std::size_t b) {
                                          const double va = at(a), vb = at(b);
                                          if (va != vb) return ascending ? va < vb : va > vb;
                                          return a < b;
                                      });
                };
                // Float and int32 elements read where they lie, compact ones through number().
                if (floats) choose([&](std::size_t position) { return double(floatAt(position)); });
                else if (ints) choose([&](std::size_t position) { return double(ints[base + position * split.inner]); });
                else choose([&](std::size_t position) { return x.number(base + position * split.inner); });
            }
            for (std::size_t r = 0; r < K; ++r) {
                const std::size_t target = (o * K + r) * split.inner + i;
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
