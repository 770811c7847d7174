#include "Platform/CoreML/MLProgram/MatrixProduct.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <oneapi/dnnl/dnnl.h>
#include <omp.h>

#include <algorithm>
#include <vector>

namespace coreml::mlprogram {
namespace {

// Tiles of the result: a window of a few hundred rows still gives every core work, and a half
// operand's block is widened once per tile (a small share of the tile's multiply-adds).
constexpr std::size_t kRowBlock = 256;
constexpr std::size_t kColumnBlock = 128;
constexpr std::size_t kParallelWork = 1 << 18;  // multiply-adds below which one core does it

// One operand as the GEMM reads it: a row-major matrix `rows`×`columns` of stored elements
// `leading` apart per row, read transposed when `transposed`.
struct StoredMatrix {
    MatrixElements elements;
    std::size_t leading;
    bool transposed;
};

// oneDNN parallelizes with OpenMP on its own; here every call is one tile on one pool thread.
void keepLibrarySerialOnThisThread() {
    thread_local const bool serial = [] {
        omp_set_num_threads(1);
        return true;
    }();
    (void)serial;
}

// The block of `matrix` a tile reads: stored rows [row, row + rows) × columns [column, column +
// columns), as floats. Float storage is used in place; half storage is widened into `scratch`.
struct Block {
    const float* data;
    std::size_t leading;
};
Block blockOf(const StoredMatrix& matrix, std::size_t row, std::size_t rows, std::size_t column, std::size_t columns,
              std::vector<float>& scratch) {
    const std::size_t offset = row * matrix.leading + column;
    if (matrix.elements.floats) return {matrix.elements.floats + offset, matrix.leading};
    scratch.resize(rows * columns);
    for (std::size_t r = 0; r < rows; ++r)
        accelerate::convertHalfToFloat({matrix.elements.halves + offset + r * matrix.leading, columns},
                                       {scratch.data() + r * columns, columns});
    return {scratch.data(), columns};
}

// c[row.., column..] of one tile: op(a) rows [row, row + height) times op(b) columns [column,
// column + width), plus the bias of those columns when there is one.
void multiplyTile(const StoredMatrix& a, const StoredMatrix& b, float* c, std::size_t strideC, std::size_t k,
                  const float* columnBias, std::size_t row, std::size_t height, std::size_t column, std::size_t width) {
    thread_local std::vector<float> scratchA, scratchB;
    // In storage, op(a)'s rows are a's rows, or a's columns when a is transposed; likewise for b.
    const Block blockA = a.transposed ? blockOf(a, 0, k, row, height, scratchA) : blockOf(a, row, height, 0, k, scratchA);
    const Block blockB = b.transposed ? blockOf(b, column, width, 0, k, scratchB) : blockOf(b, 0, k, column, width, scratchB);
    float* out = c + row * strideC + column;
    // The bias is written first and the product added to it, while the tile is in cache.
    for (std::size_t r = 0; r < height; ++r)
        if (columnBias) std::copy_n(columnBias + column, width, out + r * strideC);
        else if (k == 0) std::fill_n(out + r * strideC, width, 0.0f);
    if (k == 0) return;
    keepLibrarySerialOnThisThread();
    const auto dim = [](std::size_t value) { return static_cast<dnnl_dim_t>(value); };
    const dnnl_status_t status =
        dnnl_sgemm(a.transposed ? 'T' : 'N', b.transposed ? 'T' : 'N', dim(height), dim(width), dim(k), 1.0f,
                   blockA.data, dim(blockA.leading), blockB.data, dim(blockB.leading), columnBias ? 1.0f : 0.0f, out,
                   dim(strideC));
    if (status != dnnl_success)
        throw MLModelError(MLModelError::Code::generic,
                           "The matrix product of " + std::to_string(height) + "×" + std::to_string(k) + " by " +
                               std::to_string(k) + "×" + std::to_string(width) + " failed (oneDNN status " +
                               std::to_string(int(status)) + ").");
}

void multiplyTiled(const StoredMatrix& a, const StoredMatrix& b, float* c, std::size_t strideC, std::size_t m,
                   std::size_t k, std::size_t n, const float* columnBias = nullptr) {
    if (m == 0 || n == 0) return;
    if (m * k * n < kParallelWork) return multiplyTile(a, b, c, strideC, k, columnBias, 0, m, 0, n);
    const std::size_t rowTiles = (m + kRowBlock - 1) / kRowBlock, columnTiles = (n + kColumnBlock - 1) / kColumnBlock;
    parallelFor(rowTiles * columnTiles, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t tile = begin; tile < end; ++tile) {
            const std::size_t row = tile / columnTiles * kRowBlock, column = tile % columnTiles * kColumnBlock;
            multiplyTile(a, b, c, strideC, k, columnBias, row, std::min(kRowBlock, m - row), column,
                         std::min(kColumnBlock, n - column));
        }
    });
}

}  // namespace

MatrixElements matrixElements(const Tensor& tensor) {
    if (const accelerate::Float16* halves = tensor.halves()) return halves;
    return tensor.floats();
}

void multiplyMatrices(MatrixElements a, bool transposeA, MatrixElements b, bool transposeB, float* c, std::size_t m,
                      std::size_t k, std::size_t n, const float* columnBias) {
    multiplyTiled({a, transposeA ? m : k, transposeA}, {b, transposeB ? k : n, transposeB}, c, n, m, k, n, columnBias);
}

void multiplyStridedMatrices(const float* a, std::size_t strideA, const float* b, std::size_t strideB, float* c,
                             std::size_t strideC, std::size_t m, std::size_t k, std::size_t n) {
    multiplyTiled({a, strideA, false}, {b, strideB, false}, c, strideC, m, k, n);
}

Tensor multiplyStacks(const OpInputs& op, const Tensor& x, bool transposeX, const Tensor& y, bool transposeY,
                      DType type) {
    const Shape& xs = x.shape();
    const Shape& ys = y.shape();
    if (xs.size() < 2 || ys.size() < 2) op.fail("needs matrices of rank 2 or more.");
    const auto m = static_cast<std::size_t>(transposeX ? xs[xs.size() - 1] : xs[xs.size() - 2]);
    const auto k = static_cast<std::size_t>(transposeX ? xs[xs.size() - 2] : xs[xs.size() - 1]);
    const auto ky = static_cast<std::size_t>(transposeY ? ys[ys.size() - 1] : ys[ys.size() - 2]);
    const auto n = static_cast<std::size_t>(transposeY ? ys[ys.size() - 2] : ys[ys.size() - 1]);
    if (k != ky) op.fail("x " + shapeText(xs) + " and y " + shapeText(ys) + " do not multiply.");
    const Shape batchX(xs.begin(), xs.end() - 2), batchY(ys.begin(), ys.end() - 2);
    const Shape batch = broadcastShapes(op, batchX, batchY);
    Shape shape = batch;
    shape.push_back(static_cast<std::int64_t>(m));
    shape.push_back(static_cast<std::int64_t>(n));
    Tensor result = Tensor::uninitialized(type, shape);
    std::vector<std::size_t> offsetsX, offsetsY;
    const std::size_t batches = limitedElementCount(batch, 2 * sizeof(std::size_t));
    offsetsX.reserve(batches);
    offsetsY.reserve(batches);
    forEachBroadcast(batch, batchX, batchY, [&](std::size_t, std::size_t i, std::size_t j) {
        offsetsX.push_back(i * m * k);
        offsetsY.push_back(j * k * n);
    });
    const MatrixElements px = matrixElements(x), py = matrixElements(y);
    float* out = result.mutableFloats();
    auto run = [&](std::size_t begin, std::size_t end) {
        for (std::size_t b = begin; b < end; ++b)
            multiplyMatrices(px.from(offsetsX[b]), transposeX, py.from(offsetsY[b]), transposeY, out + b * m * n, m, k, n);
    };
    if (offsetsX.size() > 1 && m * k * n * offsetsX.size() >= kParallelWork) parallelFor(offsetsX.size(), 1, run);
    else run(0, offsetsX.size());
    return result;
}

}  // namespace coreml::mlprogram
