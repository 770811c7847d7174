#pragma once
// The power spectra of eight frames of a real single-precision signal at once, for a
// power-of-two length: each frame windowed, placed in the length's zeros and transformed in a
// vector lane of its own, so every butterfly is one vector operation on all eight frames and
// nothing is shuffled between lanes but the frames' samples on their way in (eight by eight).
// The transform is the real one by half its length: the even and odd samples as one complex
// sequence, its in-place radix-4 decimation in frequency (a radix-2 step first when the half
// length is not a power of four) with twiddles computed in double precision and rounded once,
// then the split into the N/2 + 1 bins of the real input, whose squared magnitudes are written
// (unnormalised, |sum x_n e^(-2 pi i k n / N)|^2). On processors with AVX2 and FMA the vector
// code runs on them; elsewhere the same code runs on the baseline instruction set.
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace accelerate {

class EightInputFFT {
public:
    static constexpr std::size_t kInputs = 8;

    // A transform of `length` points, or nullptr unless it is a power of two from 4 to 2^20.
    static std::unique_ptr<EightInputFFT> make(std::size_t length);

    std::size_t length() const noexcept { return length_; }
    std::size_t binCount() const noexcept { return length_ / 2 + 1; }

    // Eight frames of `signal`: frame j is window.size() samples from firstStart + j * hop, each
    // times its window weight, at `offset` in length() zeros (samples past the signal's end are
    // zeros; offset + window.size() <= length()).
    struct Frames {
        std::span<const float> signal;
        std::size_t firstStart = 0, hop = 0;
        std::span<const float> window;
        std::size_t offset = 0;
    };

    // |X_k|^2 of frame j into powers[k * powerStride + j] (powerStride >= 8, powers holding
    // (binCount() - 1) * powerStride + 8 values). Thread-safe: each calling thread transforms in
    // scratch of its own.
    void powers(const Frames& frames, std::span<float> powers, std::size_t powerStride) const;

private:
    explicit EightInputFFT(std::size_t length);

    std::size_t length_;
    std::vector<std::size_t> radices_;  // of the half-length transform's stages, in order
    // Per stage, for j below its span over its radix: the twiddles w^j, w^2j, w^3j (radix 4) or
    // w^j (radix 2), w = e^(-2 pi i / span), real parts then imaginary parts of each power.
    std::vector<std::vector<float>> stageTwiddles_;
    std::vector<std::size_t> positionOfBin_;  // where frequency k of the half-length transform ends
    std::vector<float> splitCos_, splitSin_;  // cos and -sin of 2 pi k / N for k <= N / 2
};

}  // namespace accelerate
