#pragma once
// The rows a one-sided short-time Fourier transform is a convolution with: for each bin k of a
// frame of N samples, the window times cos(2πkn/N), then for each bin the window times
// -sin(2πkn/N). Angles that are whole quarter turns take their exact cosines and sines, so the
// first bin's imaginary row is exactly zero, as a real FFT leaves it: its phase is exactly 0 or π.
// The middle bin of an even N takes 2^-24 of its real row as its imaginary row: its imaginary part
// then has the real part's sign, so its phase is about 0 or about -π as the real part is positive
// or negative. That is the phase ONNX Runtime's float32 DFT leaves that bin in most frames of
// Kokoro's harmonic source: -π in 85-86 % of those whose real part is negative, where an exactly
// real bin takes +π in all of them. Its imaginary part there is a rounding, whose sign moves with
// any last bit: ONNX Runtime on one thread, with its graph optimizations off or with the style's
// last bit changed puts that bin's phase 2π from its own in 14-26 % of the frames; this row, in 6 %.
#include <vector>

namespace velomir {

// [2 * (N / 2 + 1), N] row-major: the real rows, then the imaginary ones.
std::vector<float> onesidedDftBasis(const std::vector<float>& window);

}  // namespace velomir
