// The STFT's convolution rows: the transform of a frame by them is the DFT's, and the bins a real
// FFT leaves without an imaginary part (the first, and the middle one of an even frame) have
// exactly none, so their phase is exactly 0 or π whatever the frame holds.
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

TEST(OnnxDftBasisTest, RowsGiveTheDftAndRealBinsHaveNoImaginaryPart) {
    for (const std::size_t length : {20u, 16u, 7u}) {
        SCOPED_TRACE(length);
        const auto window = hann(length);
        const auto basis = onesidedDftBasis(window);
        const auto bins = length / 2 + 1;
        ASSERT_EQ(basis.size(), 2 * bins * length);
        // A frame whose middle bin is large and whose imaginary parts do not cancel row by row.
        std::vector<float> frame(length);
        for (std::size_t n = 0; n < length; ++n) frame[n] = float((n % 2 ? -1.0 : 1.0) * (0.3 + 0.01 * double(n * n)));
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
            const bool realBin = k == 0 || 2 * k == length;
            if (realBin) {
                for (std::size_t n = 0; n < length; ++n) EXPECT_EQ(basis[(bins + k) * length + n], 0.0f) << "bin " << k;
                EXPECT_EQ(std::atan2(imaginary, real), real < 0 ? float(std::numbers::pi) : 0.0f) << "bin " << k;
            }
        }
    }
}

}  // namespace
}  // namespace velomir
