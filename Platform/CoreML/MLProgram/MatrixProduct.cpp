#include "Platform/CoreML/MLProgram/MatrixProduct.hpp"

#include "Platform/CoreML/MLProgram/TensorMath.hpp"

// Threads are ours (fixed row blocks); Eigen stays single-threaded inside each block.
#define EIGEN_DONT_PARALLELIZE
#include <Eigen/Core>

namespace coreml::mlprogram {
namespace {

using RowMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
using ColumnMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor>;
using ConstRowMap = Eigen::Map<const RowMatrix>;
using ConstColumnMap = Eigen::Map<const ColumnMatrix>;

constexpr std::size_t kRowBlock = 64;
constexpr std::size_t kParallelWork = 1 << 18;  // multiply-adds below which one core does it

template <typename Left, typename Right>
void productRows(const Left& left, const Right& right, float* c, std::size_t m, std::size_t n,
                 std::size_t work) {
    auto block = [&](std::size_t begin, std::size_t end) {
        Eigen::Map<RowMatrix> out(c + begin * n, static_cast<Eigen::Index>(end - begin), static_cast<Eigen::Index>(n));
        out.noalias() = left.middleRows(static_cast<Eigen::Index>(begin), static_cast<Eigen::Index>(end - begin)) * right;
    };
    if (work < kParallelWork) block(0, m);
    else parallelFor(m, kRowBlock, block);
}

}  // namespace

void multiplyMatrices(const float* a, bool transposeA, const float* b, bool transposeB, float* c,
                      std::size_t m, std::size_t k, std::size_t n) {
    if (m == 0 || n == 0) return;
    const auto M = static_cast<Eigen::Index>(m), K = static_cast<Eigen::Index>(k), N = static_cast<Eigen::Index>(n);
    const std::size_t work = m * k * n;
    // A transposed row-major matrix is the same memory read column-major.
    if (!transposeA && !transposeB) productRows(ConstRowMap(a, M, K), ConstRowMap(b, K, N), c, m, n, work);
    else if (!transposeA) productRows(ConstRowMap(a, M, K), ConstColumnMap(b, K, N), c, m, n, work);
    else if (!transposeB) productRows(ConstColumnMap(a, M, K), ConstRowMap(b, K, N), c, m, n, work);
    else productRows(ConstColumnMap(a, M, K), ConstColumnMap(b, K, N), c, m, n, work);
}

}  // namespace coreml::mlprogram
