#pragma once
// Moving 4-byte elements from a strided view into dense storage: axes that follow each other in
// memory are merged, contiguous runs are copied whole, and a view whose innermost axis is another
// axis's transposition is copied in square tiles so both sides stay in cache. On all cores.
#include "Platform/CoreML/MLProgram/Tensor.hpp"

namespace coreml::mlprogram {

// to[i] = from[base + Σ ik · strides[k]] for every element i (row-major, index (i0, i1, ...)) of
// `shape`, element offsets counted in 4-byte elements.
void copyStrided(const char* from, char* to, const Shape& shape, const std::vector<std::int64_t>& strides,
                 std::int64_t base);

}  // namespace coreml::mlprogram
