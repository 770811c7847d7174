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

}  // namespace accelerate
