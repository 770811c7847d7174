#pragma once
// The rows a one-sided short-time Fourier transform is a convolution with: for each bin k of a
// frame of N samples, the window times cos(2πkn/N), then for each bin the window times
// -sin(2πkn/N). Angles that are whole quarter turns take their exact cosines and sines, so the
// first bin's and (for even N) the middle bin's imaginary rows are exactly zero, as a real FFT
// leaves those bins: their phase is then exactly 0 or π, not the sign of a rounding.
#include <vector>

namespace velomir {

// [2 * (N / 2 + 1), N] row-major: the real rows, then the imaginary ones.
std::vector<float> onesidedDftBasis(const std::vector<float>& window);

}  // namespace velomir
