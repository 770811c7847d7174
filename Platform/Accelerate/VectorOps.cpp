#include "Platform/Accelerate/VectorOps.hpp"

#include <Eigen/Core>

#include <stdexcept>

namespace accelerate {
namespace {

void requireSize(bool matches, const char* routine) {
    if (!matches) throw std::invalid_argument(std::string(routine) + ": array sizes do not match");
}

}  // namespace

void multiply(std::span<const float> a, std::span<const float> b, std::span<float> out) {
    requireSize(a.size() == b.size() && a.size() == out.size(), "multiply");
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = a[i] * b[i];
}

void squaredMagnitudes(std::span<const std::complex<float>> z, std::span<float> out) {
    requireSize(z.size() == out.size(), "squaredMagnitudes");
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float re = z[i].real(), im = z[i].imag();
        out[i] = re * re + im * im;
    }
}

void matrixVectorProduct(std::span<const float> matrix, std::span<const float> v,
                         std::span<float> out) {
    requireSize(matrix.size() == out.size() * v.size(), "matrixVectorProduct");
    if (out.empty()) return;
    using RowMajor = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    Eigen::Map<const RowMajor> m(matrix.data(), Eigen::Index(out.size()), Eigen::Index(v.size()));
    Eigen::Map<const Eigen::VectorXf> x(v.data(), Eigen::Index(v.size()));
    Eigen::Map<Eigen::VectorXf>(out.data(), Eigen::Index(out.size())).noalias() = m * x;
}

void naturalLog(std::span<const float> x, std::span<float> out) {
    requireSize(x.size() == out.size(), "naturalLog");
    const auto count = Eigen::Index(x.size());
    Eigen::Map<Eigen::ArrayXf>(out.data(), count) = Eigen::Map<const Eigen::ArrayXf>(x.data(), count).log();
}

void scopy(int n, const float* x, int incx, float* y, int incy) {
    if (n <= 0) return;
    const std::ptrdiff_t last = n - 1;
    const float* from = incx < 0 ? x - last * incx : x;
    float* to = incy < 0 ? y - last * incy : y;
    for (std::ptrdiff_t i = 0; i < n; ++i) to[i * incy] = from[i * incx];
}

void transpose(std::span<const float> a, std::size_t rows, std::size_t columns, std::span<float> out) {
    requireSize(a.size() == rows * columns && out.size() == rows * columns, "transpose");
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) out[c * rows + r] = a[r * columns + c];
}

void matrixProduct(std::span<const float> a, std::span<const float> b, std::size_t m, std::size_t k, std::size_t n,
                   std::span<float> out) {
    requireSize(a.size() == m * k && b.size() == k * n && out.size() == m * n, "matrixProduct");
    using RowMajor = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const Eigen::Map<const RowMajor> left(a.data(), Eigen::Index(m), Eigen::Index(k));
    const Eigen::Map<const RowMajor> right(b.data(), Eigen::Index(k), Eigen::Index(n));
    Eigen::Map<RowMajor>(out.data(), Eigen::Index(m), Eigen::Index(n)).noalias() = left * right;
}

}  // namespace accelerate
