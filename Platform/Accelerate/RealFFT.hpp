#pragma once
// A forward discrete Fourier transform of real single-precision input, backed by FFTW. It is
// exact (unnormalised, X_k = sum x_n e^(-2 pi i k n / N)) for every length and gives the
// N/2 + 1 bins that a real input determines.
#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace accelerate {

class RealFFT {
public:
    // A transform of `length` points, or nullptr when none can be prepared (length below 1).
    static std::unique_ptr<RealFFT> make(std::size_t length);
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    std::size_t length() const noexcept { return length_; }
    std::size_t binCount() const noexcept { return length_ / 2 + 1; }

    // Transforms `input` (length() samples) into `output` (binCount() bins). Thread-safe: any
    // number of callers may transform with one object, each with its own arrays.
    void forward(std::span<const float> input, std::span<std::complex<float>> output) const;

private:
    struct Plan;
    RealFFT(std::size_t length, Plan* plan) : length_(length), plan_(plan) {}
    std::size_t length_;
    Plan* plan_;
};

}  // namespace accelerate
