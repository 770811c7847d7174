#include "Velomir/Onnx/OnnxDftBasis.hpp"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <utility>

namespace velomir {
namespace {

// cos and sin of the turn's fraction index / length, exact at the quarter turns.
std::pair<double, double> unitCircle(std::size_t index, std::size_t length) {
    index %= length;
    if (4 * index % length == 0) {
        switch (4 * index / length) {
        case 0: return {1.0, 0.0};
        case 1: return {0.0, 1.0};
        case 2: return {-1.0, 0.0};
        default: return {0.0, -1.0};
        }
    }
    const double angle = 2 * std::numbers::pi * double(index) / double(length);
    return {std::cos(angle), std::sin(angle)};
}

}  // namespace

std::vector<float> onesidedDftBasis(const std::vector<float>& window) {
    const auto length = window.size();
    const auto bins = length / 2 + 1;
    std::vector<float> basis(2 * bins * length);
    for (std::size_t k = 0; k < bins; ++k) {
        const bool middleBin = k != 0 && 2 * k == length;
        for (std::size_t n = 0; n < length; ++n) {
            const auto [cosine, sine] = unitCircle(k * n, length);
            const float real = float(cosine * double(window[n]));
            basis[k * length + n] = real;
            // The middle bin's imaginary row is its real row scaled by a power of two, so its
            // imaginary part is exactly 2^-24 of the real part, of the same sign.
            const float imaginary = sine == 0.0 ? 0.0f : float(-sine * double(window[n]));
            basis[(bins + k) * length + n] = middleBin ? std::ldexp(real, -24) : imaginary;
        }
    }
    return basis;
}

}  // namespace velomir
