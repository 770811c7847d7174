// The STFT's convolution rows: the transform of a frame by them is the DFT's; the first bin has no
// imaginary part, so its phase is exactly 0 or π, and the middle bin of an even frame has an
// imaginary part of its real part's sign, so its phase is about 0 where the real part is positive
// and about -π where it is negative, whatever else the frame holds.
#include "Velomir/Onnx/OnnxDftBasis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace velomir {
namespace {

std::vector<float> hann(std::size_t length) {
    std::vector<float> window(length);
    for (std::size_t n = 0; n < length; ++n)
        window[n] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(n) / double(length)));
    return window;
}

TEST(OnnxDftBasisTest, RowsGiveTheDftAndTheMiddleBinsPhaseFollowsItsRealPartsSign) {
    // A frame's level and its alternating part: their signs set the first and the middle bins'
    // real parts; a small ramp keeps the other bins' imaginary parts from cancelling row by row.
    struct Frame { double level, alternating; };
    const Frame frames[] = {{0.4, 0.3}, {0.4, -0.3}, {-0.4, 0.3}, {-0.4, -0.3}};
    for (const std::size_t length : {20u, 16u, 7u})
        for (const auto [level, alternating] : frames) {
            SCOPED_TRACE(::testing::Message() << "length " << length << ", level " << level << ", alternating " << alternating);
            const auto window = hann(length);
            const auto basis = onesidedDftBasis(window);
            const auto bins = length / 2 + 1;
            ASSERT_EQ(basis.size(), 2 * bins * length);
            std::vector<float> frame(length);
            for (std::size_t n = 0; n < length; ++n)
                frame[n] = float(level + (n % 2 ? -alternating : alternating) + 0.001 * double(n * n));
            for (std::size_t k = 0; k < bins; ++k) {
                std::complex<double> exact = 0;
                float real = 0, imaginary = 0;
                for (std::size_t n = 0; n < length; ++n) {
                    exact += double(frame[n]) * double(window[n]) *
                             std::polar(1.0, -2 * std::numbers::pi * double(k * n) / double(length));
                    real += basis[k * length + n] * frame[n];
                    imaginary += basis[(bins + k) * length + n] * frame[n];
                }
                EXPECT_NEAR(real, exact.real(), 1e-5) << "bin " << k;
                EXPECT_NEAR(imaginary, exact.imag(), 1e-5) << "bin " << k;
                if (k != 0 && 2 * k != length) continue;
                ASSERT_GT(std::abs(exact.real()), 0.05) << "bin " << k;
                const float phase = std::atan2(imaginary, real);
                if (k == 0) {
                    for (std::size_t n = 0; n < length; ++n) EXPECT_EQ(basis[bins * length + n], 0.0f) << "n " << n;
                    EXPECT_EQ(phase, exact.real() < 0 ? float(std::numbers::pi) : 0.0f);
                } else if (exact.real() > 0) {
                    EXPECT_GT(phase, 0.0f) << "bin " << k;
                    EXPECT_LT(phase, 1e-6f) << "bin " << k;
                } else {
                    EXPECT_LT(phase, 0.0f) << "bin " << k;
                    EXPECT_NEAR(phase, -std::numbers::pi, 1e-6) << "bin " << k;
                }
            }
        }
}

}  // namespace
}  // namespace velomir
