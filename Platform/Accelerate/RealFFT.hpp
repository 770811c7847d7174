#pragma once
// A forward discrete Fourier transform of real single-precision input, backed by FFTW. It is
// exact (unnormalised, X_k = sum x_n e^(-2 pi i k n / N)) for every length and gives the
// N/2 + 1 bins that a real input determines. One object may transform a batch of inputs at once
// (the frames of a spectrogram), which FFTW runs as one plan over all of them. The transform is
// computed in double precision on FFTW's vector code (on aligned copies of the arrays, whatever
// their own alignment), so each bin is its exact value rounded once to single precision.
#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace accelerate {

class RealFFT {
public:
    // A transform of `batch` inputs of `length` points each, or nullptr when none can be
    // prepared (length or batch below 1).
    static std::unique_ptr<RealFFT> make(std::size_t length, std::size_t batch = 1);
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    std::size_t length() const noexcept { return length_; }
    std::size_t binCount() const noexcept { return length_ / 2 + 1; }
    std::size_t batch() const noexcept { return batch_; }

    // Transforms `input` (batch() inputs of length() samples, one after another) into `output`
    // (batch() spectra of binCount() bins). Thread-safe: any number of callers may transform with
    // one object, each with its own arrays.
    void forward(std::span<const float> input, std::span<std::complex<float>> output) const;

private:
    struct Plan;
    RealFFT(std::size_t length, std::size_t batch, Plan* plan) : length_(length), batch_(batch), plan_(plan) {}
    std::size_t length_, batch_;
    Plan* plan_;
};

}  // namespace accelerate
