#pragma once
// Dense float matrix products through Eigen, split across cores by fixed row blocks (so the
// figures never depend on how many cores ran them).
#include <cstddef>

namespace coreml::mlprogram {

// c[m×n] = op(a) · op(b), all row-major; op transposes when asked (a is then stored k×m, b n×k).
void multiplyMatrices(const float* a, bool transposeA, const float* b, bool transposeB, float* c,
                      std::size_t m, std::size_t k, std::size_t n);

}  // namespace coreml::mlprogram
