#pragma once
// A binary broadcast seen as rows of contiguous output elements along which each operand either
// runs element by element or repeats one value: a same-shape pair is one row, a scalar operand or
// a [D] bias over [..., D] repeats or restarts per row, a [1, D, 1] scale over [B, D, T] gives
// rows of T with the scale repeated. Loops over such rows vectorize whatever the layout.
#include "Platform/CoreML/MLProgram/Tensors/Tensor.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <functional>
#include <span>

namespace coreml::mlprogram {

struct BroadcastRow {
    std::size_t out = 0, a = 0, b = 0;  // the row's first element in the output and in each operand
    std::size_t length = 0;
    bool aRepeated = false, bRepeated = false;  // the operand's element at a (b) serves the whole row
};

// Calls body(row) for rows covering every element of `output` once, a and b the operands' shapes
// (which broadcast to it), on all cores; rows may be cut into pieces so tasks stay small.
void forEachBroadcastRow(const Shape& output, const Shape& a, const Shape& b,
                         const std::function<void(const BroadcastRow&)>& body);

// A row of a broadcast of any number of operands: operand i's element at the row's first output
// element is offsets[i], and it runs along the row (steps[i] 1) or repeats that one value (0).
struct BroadcastRowOf {
    std::size_t out = 0, length = 0;
    std::span<const std::size_t> offsets, steps;
};

// forEachBroadcastRow for any number of operands, each broadcasting to `output`.
void forEachBroadcastRowOf(const Shape& output, std::span<const Shape> operands,
                           const std::function<void(const BroadcastRowOf&)>& body);

// result = a `operation` b, a and b of floats broadcast to result's shape (result may hold the
// storage of either), on all cores; a half-precision result rounded row by row as it is made,
// and marked rounded.
void combineBroadcastFloats(FloatOperation operation, const Tensor& a, const Tensor& b, Tensor& result);

}  // namespace coreml::mlprogram
