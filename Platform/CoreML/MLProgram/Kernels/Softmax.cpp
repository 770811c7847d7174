#include "Platform/CoreML/MLProgram/Kernels/Softmax.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/CoreML/MLProgram/Tensors/HalfRoundedSteps.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <algorithm>

namespace coreml::mlprogram {

namespace {
// Elements one task handles.
constexpr std::size_t kSoftmaxElementsPerTask = 1 << 14;
// Elements one task of softmaxOfRows handles: half a small step's. Attention's 1504 rows of 188
// came in 35 tasks of 43 rows, some 20 µs each on eight threads, and the region's threads ran out
// of them up to a task apart, idle meanwhile (19 µs from the first to the last, a fifth of the
// step); in 72 tasks that spread is halved and the step takes 6 µs less.
constexpr std::size_t kSoftmaxRowElementsPerTask = kSmallStepElementsPerTask / 2;

// One row, rounded to half precision with `roundToHalf`: a softmax's as its division makes it.
void softmaxOfRow(const float* in, float* out, std::size_t extent, bool logarithm, bool roundToHalf) {
    if (roundToHalf && !logarithm) return softmaxRowToHalf(in, out, extent);
    softmaxRow(in, out, extent, logarithm);
    if (roundToHalf) accelerate::roundToHalfPrecision({out, extent});
}
}  // namespace

void softmaxOfRows(const SoftmaxRowInput& input, float* out, std::size_t rows, std::size_t extent, bool logarithm,
                   bool roundToHalf) {
    if (extent == 0) return;
    // Chunks of half a small step's size: with the softmax's own, attention's 1504 rows of 188
    // made from three steps' operands came in 17 chunks for 8 threads and took a fifth longer.
    // Each row's result is its own, whatever the chunks.
    parallelFor(rows, std::max<std::size_t>(1, kSoftmaxRowElementsPerTask / extent), [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            // The next row's place asked for ahead of its writing, as `input` asks for its operands.
            if (r + 1 < rows) prefetchFloats(out + (r + 1) * extent, extent, true);
            input(r, out + r * extent);
            softmaxOfRow(out + r * extent, out + r * extent, extent, logarithm, roundToHalf);
        }
    });
}

void softmaxAlongAxis(const float* in, float* out, const AxisSplit& split, bool logarithm, bool roundToHalf) {
    const std::size_t extent = split.extent, inner = split.inner;
    if (extent == 0) return;
    const std::size_t grain = std::max<std::size_t>(1, kSoftmaxElementsPerTask / extent);
    if (inner == 1) {
        parallelFor(split.outer, grain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t r = begin; r < end; ++r) softmaxOfRow(in + r * extent, out + r * extent, extent, logarithm, roundToHalf);
        });
        return;
    }
    // Rows strided by `inner`: each is gathered into a contiguous one and scattered back.
    parallelFor(split.outer * inner, grain, [&](std::size_t begin, std::size_t end) {
        std::vector<float> row(extent);
        for (std::size_t column = begin; column < end; ++column) {
            const std::size_t base = column / inner * extent * inner + column % inner;
            for (std::size_t k = 0; k < extent; ++k) row[k] = in[base + k * inner];
            softmaxOfRow(row.data(), row.data(), extent, logarithm, roundToHalf);
            for (std::size_t k = 0; k < extent; ++k) out[base + k * inner] = row[k];
        }
    });
}

}  // namespace coreml::mlprogram
