#pragma once
// Vector arithmetic for signal code: the few array routines the feature extractors run per
// frame. Every span holds exactly the elements named; sizes are checked.
#include <complex>
#include <cstddef>
#include <span>

namespace accelerate {

// out[i] = a[i] * b[i].
void multiply(std::span<const float> a, std::span<const float> b, std::span<float> out);

// out[i] = |z[i]|^2 = re^2 + im^2.
void squaredMagnitudes(std::span<const std::complex<float>> z, std::span<float> out);

// out = M v for a row-major matrix M of out.size() rows and v.size() columns.
void matrixVectorProduct(std::span<const float> matrix, std::span<const float> v,
                         std::span<float> out);

// out[i] = ln(x[i]), vectorized (within a few units in the last place of std::log; -inf at 0,
// NaN below).
void naturalLog(std::span<const float> x, std::span<float> out);

// The BLAS single-precision strided copy: y[i * incy] = x[i * incx] for i < n. Steps may be
// negative (BLAS order: a negative step walks its vector from the far end).
void scopy(int n, const float* x, int incx, float* y, int incy);

// Row-major matrices: out (columns x rows) = the transpose of a (rows x columns); out (m x n) =
// a (m x k) times b (k x n), in single precision.
void transpose(std::span<const float> a, std::size_t rows, std::size_t columns, std::span<float> out);
void matrixProduct(std::span<const float> a, std::span<const float> b, std::size_t m, std::size_t k,
                   std::size_t n, std::span<float> out);

}  // namespace accelerate
