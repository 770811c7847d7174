#pragma once
// Moving 4-byte elements from a strided view into dense storage: axes that follow each other in
// memory are merged, contiguous runs are copied in stretches of a fixed number of elements (one
// block of the source, such as a half of a split, is shared among the cores as well as many short
// rows are), and a view whose innermost axis is another axis's transposition is copied in square
// tiles so both sides stay in cache. On all cores.
#include "Platform/CoreML/MLProgram/Tensors/Tensor.hpp"

namespace coreml::mlprogram {

// to[i] = from[base + Σ ik · strides[k]] for every element i (row-major, index (i0, i1, ...)) of
// `shape`, element offsets counted in 4-byte elements.
void copyStrided(const char* from, char* to, const Shape& shape, const std::vector<std::int64_t>& strides,
                 std::int64_t base);

// The same from half-precision elements, widened as they are moved (exactly): a view of a tensor
// kept in half precision copied without a float copy of all of it. Offsets count elements.
void widenStrided(const accelerate::Float16* from, float* to, const Shape& shape, const std::vector<std::int64_t>& strides,
                  std::int64_t base);

// Several such copies in one parallel region (the parts of a split).
struct StridedView {
    const char* from;
    char* to;
    Shape shape;
    std::vector<std::int64_t> strides;
    std::int64_t base;
};
void copyStridedViews(const std::vector<StridedView>& views);

// out[r · outStride + c] = in[r + c · inStride] for r < rows, c < columns: a block of floats
// transposed on the calling thread, in squares of eight where the processor can.
void transposeFloats(const float* in, std::size_t inStride, std::size_t rows, std::size_t columns, float* out,
                     std::size_t outStride);

}  // namespace coreml::mlprogram
