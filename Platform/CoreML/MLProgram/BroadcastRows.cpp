/*
 * Splits an elementwise operation on two broadcast operands into contiguous output rows, along
 * which each operand either steps through its elements or repeats one. Axes are merged first to
 * make rows longer, then each parallel task walks its own range of output positions, deriving its
 * operand offsets from where the range begins. The float entry point runs its kernel on these
 * rows.
 */
#include "Platform/CoreML/MLProgram/BroadcastRows.hpp"

#include "Platform/CoreML/MLProgram/TensorMath.hpp"
#include "Platform/Accelerate/HalfFloat.hpp"

#include <algorithm>

namespace coreml::mlprogram {
namespace {


// One axis of the output with each operand's stride along it (0 where it broadcasts).
struct Axis {
    std::size_t size, a, b;
};

// The output's axes without those of size 1, each run of axes that both operands step through
// alike merged into one, outermost first.
std::vector<Axis> mergedAxes(const Shape& output, const Shape& a, const Shape& b) {
    const auto sa = broadcastStrides(a, output), sb = broadcastStrides(b, output);
    std::vector<Axis> inner;  // innermost first while merging
    for (std::size_t k = output.size(); k-- > 0;) {
        const auto size = static_cast<std::size_t>(output[k]);
        if (size == 1) continue;
        if (!inner.empty()) {
            Axis& last = inner.back();
            // Strides must continue for both operands, and two zeros also match. Output {2, 3, 4}
            // with a of that shape and b of {4} gives {6, 4, 0}, then {4, 1, 1}.
            if (sa[k] == last.a * last.size && sb[k] == last.b * last.size) {
                last.size *= size;
                continue;
            }
        }
        inner.push_back({size, sa[k], sb[k]});
    }
    std::reverse(inner.begin(), inner.end());
    return inner;
}

}  // namespace

void forEachBroadcastRow(const Shape& output, const Shape& a, const Shape& b,
                         const std::function<void(const BroadcastRow&)>& body) {
    const std::size_t count = elementCount(output);
    // A zero-sized axis would otherwise reach the divisions by axis sizes below.
    if (count == 0) return;
    std::vector<Axis> axes = mergedAxes(output, a, b);
    // A scalar or all-ones shape still needs one row, of one element.
    if (axes.empty()) axes.push_back({1, 0, 0});
    const Axis row = axes.back();
    axes.pop_back();
    parallelFor(count, kSmallStepElementsPerTask, [&](std::size_t begin, std::size_t end) {
        // The position of row begin / row.size along the outer axes.
        std::vector<std::size_t> index(axes.size());
        std::size_t rowIndex = begin / row.size, offsetA = 0, offsetB = 0;
        for (std::size_t k = axes.size(); k-- > 0;) {
            index[k] = rowIndex % axes[k].size;
            rowIndex /= axes[k].size;
            offsetA += index[k] * axes[k].a;
            offsetB += index[k] * axes[k].b;
        }
        // A range may begin inside a row: with rows of 4, begin 6 gives row 1, column 2, so the
        // first piece has at most 2 elements.
        std::size_t column = begin % row.size;
        for (std::size_t position = begin; position < end;) {
            const std::size_t length = std::min(row.size - column, end - position);
            body({.out = position, .a = offsetA + column * row.a, .b = offsetB + column * row.b, .length = length,
                  .aRepeated = row.a == 0, .bRepeated = row.b == 0});
            position += length;
            column = 0;
            // Advances like an odometer: an axis that reaches its size gives back its full extent
            // and carries outward.
            for (std::size_t k = axes.size(); k-- > 0;) {
                offsetA += axes[k].a;
                offsetB += axes[k].b;
                if (++index[k] < axes[k].size) break;
                offsetA -= axes[k].a * axes[k].size;
                offsetB -= axes[k].b * axes[k].size;
                index[k] = 0;
            }
        }
    });
}

void combineBroadcastFloats(FloatOperation operation, const Tensor& a, const Tensor& b, Tensor& result) {
    const float *pa = a.floats(), *pb = b.floats();
    float* out = result.mutableFloats();
    const bool rounds = result.dtype() == DType::float16;
    forEachBroadcastRow(result.shape(), a.shape(), b.shape(), [&](const BroadcastRow& row) {
        combineFloats(operation, pa + row.a, row.aRepeated, pb + row.b, row.bRepeated, out + row.out, row.length);
        // Each call rounds just the span it wrote; together they justify the mark on the whole
        // tensor.
        if (rounds) accelerate::roundToHalfPrecision({out + row.out, row.length});
    });
    if (rounds) result.markRoundedToHalf();
}

}  // namespace coreml::mlprogram
