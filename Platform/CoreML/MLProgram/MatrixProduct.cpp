#include "Platform/CoreML/MLProgram/MatrixProduct.hpp"

#include "Platform/CoreML/MLProgram/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

// Threads are ours (fixed row blocks); Eigen stays single-threaded inside each block.
#include <algorithm>

#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Core>

namespace coreml::mlprogram {
namespace {

using RowMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ColumnMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor>;
using Stride = Eigen::OuterStride<>;
using ConstRowMap = Eigen::Map<const RowMatrix, Eigen::Unaligned, Stride>;
using ConstColumnMap = Eigen::Map<const ColumnMatrix, Eigen::Unaligned, Stride>;
using RowMap = Eigen::Map<RowMatrix, Eigen::Unaligned, Stride>;

constexpr std::size_t kRowBlock = 64;
constexpr std::size_t kColumnBlock = 256;
constexpr std::size_t kParallelWork = 1 << 18;  // multiply-adds below which one core does it

Eigen::Index index(std::size_t value) { return static_cast<Eigen::Index>(value); }

ConstRowMap rows(const float* data, std::size_t count, std::size_t width, std::size_t stride) {
    return ConstRowMap(data, index(count), index(width), Stride(index(stride)));
}
// A row-major matrix stored transposed is the same memory read column-major.
ConstColumnMap columns(const float* data, std::size_t count, std::size_t width) {
    return ConstColumnMap(data, index(count), index(width), Stride(index(count)));
}

// Large products are cut into fixed tiles of 64 rows by 256 columns, so a window of a few hundred
// rows still gives every core work, and the tiles (hence the sums) are the same on any machine.
template <typename Left, typename Right>
void productRows(const Left& left, const Right& right, float* c, std::size_t strideC, std::size_t m, std::size_t n,
                 std::size_t work) {
    if (work < kParallelWork) {
        RowMap out(c, index(m), index(n), Stride(index(strideC)));
        out.noalias() = left * right;
        return;
    }
    const std::size_t rowTiles = (m + kRowBlock - 1) / kRowBlock, columnTiles = (n + kColumnBlock - 1) / kColumnBlock;
    parallelFor(rowTiles * columnTiles, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t tile = begin; tile < end; ++tile) {
            const std::size_t row = tile / columnTiles * kRowBlock, column = tile % columnTiles * kColumnBlock;
            const std::size_t height = std::min(kRowBlock, m - row), width = std::min(kColumnBlock, n - column);
            RowMap out(c + row * strideC + column, index(height), index(width), Stride(index(strideC)));
            out.noalias() = left.middleRows(index(row), index(height)) * right.middleCols(index(column), index(width));
        }
    });
}

}  // namespace

void multiplyMatrices(const float* a, bool transposeA, const float* b, bool transposeB, float* c,
                      std::size_t m, std::size_t k, std::size_t n) {
    if (m == 0 || n == 0) return;
    const std::size_t work = m * k * n;
    if (!transposeA && !transposeB) productRows(rows(a, m, k, k), rows(b, k, n, n), c, n, m, n, work);
    else if (!transposeA) productRows(rows(a, m, k, k), columns(b, k, n), c, n, m, n, work);
    else if (!transposeB) productRows(columns(a, m, k), rows(b, k, n, n), c, n, m, n, work);
    else productRows(columns(a, m, k), columns(b, k, n), c, n, m, n, work);
}

void multiplyStridedMatrices(const float* a, std::size_t strideA, const float* b, std::size_t strideB, float* c,
                             std::size_t strideC, std::size_t m, std::size_t k, std::size_t n) {
    if (m == 0 || n == 0) return;
    productRows(rows(a, m, k, strideA), rows(b, k, n, strideB), c, strideC, m, n, m * k * n);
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
    Tensor result = Tensor::zeros(type, shape);
    std::vector<std::size_t> offsetsX, offsetsY;
    const std::size_t batches = limitedElementCount(batch, 2 * sizeof(std::size_t));
    offsetsX.reserve(batches);
    offsetsY.reserve(batches);
    forEachBroadcast(batch, batchX, batchY, [&](std::size_t, std::size_t i, std::size_t j) {
        offsetsX.push_back(i * m * k);
        offsetsY.push_back(j * k * n);
    });
    const float *px = x.floats(), *py = y.floats();
    float* out = result.mutableFloats();
    auto run = [&](std::size_t begin, std::size_t end) {
        for (std::size_t b = begin; b < end; ++b)
            multiplyMatrices(px + offsetsX[b], transposeX, py + offsetsY[b], transposeY, out + b * m * n, m, k, n);
    };
    if (offsetsX.size() > 1 && m * k * n * offsetsX.size() >= kParallelWork) parallelFor(offsetsX.size(), 1, run);
    else run(0, offsetsX.size());
    return result;
}

}  // namespace coreml::mlprogram
