#pragma once
// Helpers the kernels share: broadcasting, axes, indices, moving elements, and splitting work
// across cores (ParallelFor.hpp).
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"
#include "Platform/CoreML/MLProgram/Parallel/ParallelFor.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

namespace coreml::mlprogram {

// The shape two operands broadcast to (numpy rules); fails the operation when they do not.
Shape broadcastShapes(const OpInputs& op, const Shape& a, const Shape& b);
// Row-major strides of `shape` as seen from an output of rank `rank`, 0 along broadcast axes.
std::vector<std::size_t> broadcastStrides(const Shape& shape, const Shape& output);

// Calls body(outputIndex, indexInA, indexInB) for every element of `output`.
void forEachBroadcast(const Shape& output, const Shape& a, const Shape& b,
                      const std::function<void(std::size_t, std::size_t, std::size_t)>& body);

// An axis in [-rank, rank) as a position; fails the operation otherwise.
std::size_t normalizedAxis(const OpInputs& op, std::int64_t axis, std::size_t rank);

// A shape seen as [outer, extent, inner] around one axis.
struct AxisSplit {
    std::size_t outer = 1, extent = 1, inner = 1;
};
AxisSplit splitAt(const Shape& shape, std::size_t axis);

// The storage offsets in a row-major tensor of `shape` of every position along the axes `along`
// marks (the other axes held at 0), in row-major order of those axes. Reductions and
// normalizations visit base + offset for each base over the unmarked axes and each offset over
// the marked ones. Throws TensorTooLargeError when the list would pass the tensor limit.
std::vector<std::size_t> axisOffsets(const Shape& shape, const std::vector<bool>& along);
// Whether offsets from axisOffsets are 0, 1, 2, ...: the marked axes are the last ones, and each
// group's elements lie side by side.
inline bool sideBySide(const std::vector<std::size_t>& offsets) {
    for (std::size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] != i) return false;
    return true;
}

// The tensor as floats (integers converted), for kernels that compute in floating point.
Tensor asFloats(const Tensor& tensor);
// The type a floating kernel makes its result in: the declared type when that is floating, else
// fp32, so a program declaring an integer result for a floating computation is told so by name.
DType floatingResultType(const OpInputs& op, std::size_t output = 0);
// An integer kernel's exact result as an int32 element; fails the operation when it does not fit.
std::int32_t int32Result(const OpInputs& op, std::int64_t value);
// `value` as an element of the floating `type` holds it (rounded to half precision for fp16).
inline double heldAs(DType type, double value) {
    return type == DType::float16 ? double(static_cast<_Float16>(value)) : double(static_cast<float>(value));
}

// The types an argument may have, and the check that the argument `name` has one of them
// (failing with "name is fp32; it must be int8 or uint8.").
using TypeSet = std::span<const DType>;
std::string typeList(TypeSet types);
void requireType(const OpInputs& op, const std::string& name, DType type, TypeSet allowed);

// A tensor's storage as bytes, four per element whatever the type (float or int32), for kernels
// that move elements without reading them.
inline constexpr std::size_t kStoredElementBytes = 4;
const char* elementBytes(const Tensor& tensor);
char* mutableElementBytes(Tensor& tensor);

// The larger and the smaller of two numbers; not-a-number wins, as in numpy's maximum and minimum.
inline double largest(double a, double b) { return std::isnan(a) || a >= b ? a : b; }
inline double smallest(double a, double b) { return std::isnan(a) || a <= b ? a : b; }

// An index into an axis of `extent`: one in [0, extent), or, when `countFromEnd`, one in
// [-extent, 0) counted back from the end. Fails the operation for any other.
std::size_t resolvedIndex(const OpInputs& op, std::int64_t index, std::int64_t extent, bool countFromEnd);

// Row-major strides, in elements, of a dense tensor of `shape`.
std::vector<std::int64_t> denseStridesOf(const Shape& shape);
// Calls body(i, offset) for every element i (row-major) of `shape`, where offset is
// base + sum(ik * strides[k]) for the element's index (i0, i1, ...).
template <typename Body>
void forEachStrided(const Shape& shape, const std::vector<std::int64_t>& strides, std::int64_t base, Body&& body) {
    const std::size_t count = elementCount(shape), rank = shape.size();
    std::vector<std::int64_t> index(rank, 0);
    std::int64_t offset = base;
    for (std::size_t i = 0; i < count; ++i) {
        body(i, offset);
        for (std::size_t k = rank; k-- > 0;) {
            offset += strides[k];
            if (++index[k] < shape[k]) break;
            offset -= strides[k] * shape[k];
            index[k] = 0;
        }
    }
}
// A tensor of `shape` whose element (i0, i1, ...) is x's element at base + sum(ik * strides[k]);
// of half precision, it is marked rounded (x's values are).
Tensor stridedCopy(const Tensor& x, const Shape& shape, const std::vector<std::int64_t>& strides, std::int64_t base);
// A transpose's: the axes of `shape` in the order `perm` (each named once), each with the stride
// its dense layout gives it; and x copied so.
struct PermutedAxes {
    Shape shape;
    std::vector<std::int64_t> strides;
};
PermutedAxes permutedAxes(const OpInputs& op, const Shape& shape, const std::vector<std::int64_t>& perm);
Tensor transposedCopy(const OpInputs& op, const Tensor& x, const std::vector<std::int64_t>& perm);

}  // namespace coreml::mlprogram
