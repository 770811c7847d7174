// topk along one axis: values and their indices, ties in index order.
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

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

// The heap of the k best so far (largest first, or smallest when `ascending`; ties in index
// order), whose top is the worst of them.
class BestFloats {
public:
    BestFloats(std::size_t k, bool ascending) : k_(k), ascending_(ascending) { heap_.clear(); }
    bool full() const { return heap_.size() == k_; }
    float worst() const { return heap_.front().value; }
    // Takes in the value at `position`, beyond those taken before: while the heap fills, any;
    // then only one strictly better than the worst (a later position ties to the worse).
    void take(float value, std::size_t position) {
        if (!full()) {
            heap_.push_back({value, position});
            if (full()) std::make_heap(heap_.begin(), heap_.end(), Better{ascending_});
            return;
        }
        std::pop_heap(heap_.begin(), heap_.end(), Better{ascending_});
        heap_.back() = {value, position};
        std::push_heap(heap_.begin(), heap_.end(), Better{ascending_});
    }
    // Their positions, best first, into `order`.
    void positionsInto(std::vector<std::size_t>& order) {
        std::sort_heap(heap_.begin(), heap_.end(), Better{ascending_});
        for (std::size_t r = 0; r < k_; ++r) order[r] = heap_[r].position;
    }

private:
    struct Better {
        bool ascending;
        bool operator()(const Ranked& a, const Ranked& b) const {
            if (a.value != b.value) return ascending ? a.value < b.value : a.value > b.value;
            return a.position < b.position;
        }
    };
    std::size_t k_;
    bool ascending_;
    static thread_local std::vector<Ranked> heap_;
};
thread_local std::vector<Ranked> BestFloats::heap_;

// The k best of `extent` floats at(0), at(1) ... into `order`, none of them NaN: one pass that
// keeps the k best so far, so an element that is not better than the worst of them (most, once
// the heap holds large values) costs one comparison. The same as a partial sort of the positions.
template <typename At>
void chooseBestFloats(const At& at, std::size_t extent, std::size_t k, bool ascending, std::vector<std::size_t>& order) {
    BestFloats best(k, ascending);
    for (std::size_t position = 0; position < extent; ++position) {
        const float value = at(position);
        if (!best.full() || (ascending ? value < best.worst() : value > best.worst())) best.take(value, position);
    }
    best.positionsInto(order);
}

// As chooseBestFloats over `extent` contiguous floats, the elements not better than the worst
// kept passed over sixteen at a time (firstComparing).
void chooseBestContiguousFloats(const float* values, std::size_t extent, std::size_t k, bool ascending,
                                std::vector<std::size_t>& order) {
    BestFloats best(k, ascending);
    std::size_t position = 0;
    for (; position < k; ++position) best.take(values[position], position);
    const FloatComparison better = ascending ? FloatComparison::less : FloatComparison::greater;
    while ((position += firstComparing(values + position, extent - position, better, best.worst())) < extent) {
        best.take(values[position], position);
        ++position;
    }
    best.positionsInto(order);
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
    const auto K = static_cast<std::size_t>(k);
    std::vector<std::size_t> order(K);
    const float* floats = !x.keptCompact() && isFloating(x.dtype()) ? x.floats() : nullptr;
    const std::int32_t* ints = !x.keptCompact() && !isFloating(x.dtype()) ? x.ints() : nullptr;
    for (std::size_t o = 0; o < split.outer; ++o)
        for (std::size_t i = 0; i < split.inner; ++i) {
            const std::size_t base = o * split.extent * split.inner + i;
            const auto floatAt = [&](std::size_t position) { return floats[base + position * split.inner]; };
            const bool contiguous = floats && split.inner == 1;
            bool numbers = floats != nullptr;
            if (contiguous) numbers = firstComparing(floats + base, split.extent, FloatComparison::unordered) == split.extent;
            for (std::size_t position = 0; !contiguous && position < split.extent && numbers; ++position)
                numbers = !std::isnan(floatAt(position));
            if (contiguous && numbers) {
                chooseBestContiguousFloats(floats + base, split.extent, K, ascending, order);
            } else if (numbers) {
                chooseBestFloats(floatAt, split.extent, K, ascending, order);
            } else {
                order.resize(split.extent);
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
