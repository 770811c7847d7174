/*
 * Cuts a broadcast of several operands into contiguous runs of output elements and hands each run
 * to a callback from parallel tasks. The output's axes are first merged into as few as the
 * operands' strides allow; the innermost becomes the row and the others are counted through like
 * an odometer. The two-operand form wraps the general one, and the float combiner runs its vector
 * loops over those rows.
 */
#include "Platform/CoreML/MLProgram/Kernels/BroadcastRows.hpp"

#include "Platform/CoreML/MLProgram/Tensors/HalfRoundedSteps.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <vector>

namespace coreml::mlprogram {
namespace {

// One axis of the output with each operand's stride along it (0 where it broadcasts).
struct Axis {
    std::size_t size;
    // One stride per operand, in the operands' order, counted in elements.
    std::vector<std::size_t> strides;
};

// The output's axes without those of size 1, each run of axes that every operand steps through
// alike merged into one, outermost first.
std::vector<Axis> mergedAxes(const Shape& output, std::span<const Shape> operands) {
    std::vector<std::vector<std::size_t>> strides;
    for (const Shape& operand : operands) strides.push_back(broadcastStrides(operand, output));
    std::vector<Axis> inner;  // innermost first while merging
    for (std::size_t k = output.size(); k-- > 0;) {
        const auto size = static_cast<std::size_t>(output[k]);
        if (size == 1) continue;
        if (!inner.empty()) {
            Axis& last = inner.back();
            bool alike = true;
            // An outer axis joins the one inside it when each operand's stride equals the distance
            // the inner axis covers. For [2, 3, 4] with operands [2, 3, 4] and [4], strides 12, 4,
            // 1 and 0, 0, 1 leave an outer axis of 6 (strides 4, 0) and a row of 4 (1, 1).
            for (std::size_t i = 0; i < operands.size(); ++i) alike = alike && strides[i][k] == last.strides[i] * last.size;
            if (alike) {
                last.size *= size;
                continue;
            }
        }
        Axis axis{size, {}};
        for (std::size_t i = 0; i < operands.size(); ++i) axis.strides.push_back(strides[i][k]);
        inner.push_back(std::move(axis));
    }
    std::reverse(inner.begin(), inner.end());
    return inner;
}

}  // namespace

void forEachBroadcastRowOf(const Shape& output, std::span<const Shape> operands,
                           const std::function<void(const BroadcastRowOf&)>& body) {
    const std::size_t count = elementCount(output);
    // Past this point no axis has size 0, which the divisions by row.size and the axis sizes rely
    // on.
    if (count == 0) return;
    const std::size_t n = operands.size();
    std::vector<Axis> axes = mergedAxes(output, operands);
    // A scalar or all-ones output loses every axis in merging, so it gets one row of one element.
    if (axes.empty()) axes.push_back({1, std::vector<std::size_t>(n, 0)});
    const Axis row = axes.back();
    axes.pop_back();
    // Tasks split elements, not rows, so one long row can be shared and a task may begin inside a
    // row.
    parallelFor(count, kSmallStepElementsPerTask, [&](std::size_t begin, std::size_t end) {
        // The position of row begin / row.size along the outer axes.
        std::vector<std::size_t> index(axes.size()), outer(n, 0), offsets(n);
        std::size_t rowIndex = begin / row.size;
        for (std::size_t k = axes.size(); k-- > 0;) {
            index[k] = rowIndex % axes[k].size;
            rowIndex /= axes[k].size;
            for (std::size_t i = 0; i < n; ++i) outer[i] += index[k] * axes[k].strides[i];
        }
        std::size_t column = begin % row.size;
        for (std::size_t position = begin; position < end;) {
            const std::size_t length = std::min(row.size - column, end - position);
            for (std::size_t i = 0; i < n; ++i) offsets[i] = outer[i] + column * row.strides[i];
            // The offsets are overwritten for the next row, so body must not keep the span.
            body({.out = position, .length = length, .offsets = offsets, .steps = row.strides});
            position += length;
            column = 0;
            for (std::size_t k = axes.size(); k-- > 0;) {
                for (std::size_t i = 0; i < n; ++i) outer[i] += axes[k].strides[i];
                if (++index[k] < axes[k].size) break;
                // A finished axis gives back its whole travel (3 steps of 4 take back 12) before
                // the next outer axis advances.
                for (std::size_t i = 0; i < n; ++i) outer[i] -= axes[k].strides[i] * axes[k].size;
                index[k] = 0;
            }
        }
    });
}

void forEachBroadcastRow(const Shape& output, const Shape& a, const Shape& b,
                         const std::function<void(const BroadcastRow&)>& body) {
    const Shape operands[] = {a, b};
    forEachBroadcastRowOf(output, operands, [&](const BroadcastRowOf& row) {
        body({.out = row.out, .a = row.offsets[0], .b = row.offsets[1], .length = row.length, .aRepeated = row.steps[0] == 0,
              .bRepeated = row.steps[1] == 0});
    });
}

void combineBroadcastFloats(FloatOperation operation, const Tensor& a, const Tensor& b, Tensor& result) {
    const float *pa = a.floats(), *pb = b.floats();
    float* out = result.mutableFloats();
    const bool rounds = result.dtype() == DType::float16;
    forEachBroadcastRow(result.shape(), a.shape(), b.shape(), [&](const BroadcastRow& row) {
        if (rounds) combineFloatsToHalf(operation, pa + row.a, row.aRepeated, pb + row.b, row.bRepeated, out + row.out, row.length);
        else combineFloats(operation, pa + row.a, row.aRepeated, pb + row.b, row.bRepeated, out + row.out, row.length);
    });
    if (rounds) result.markRoundedToHalf();
}

}  // namespace coreml::mlprogram
