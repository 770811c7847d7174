/*
 * Checks the transforms against a slow double-precision DFT, and the vector operations against
 * values worked out by hand or by std::log. The RealFFT tests also hold the class against itself:
 * a batch against single inputs, shifted arrays against aligned ones, several threads against one
 * earlier result. The factories refuse a length by returning null, whereas mismatched arrays throw
 * std::invalid_argument, and the tests keep those two apart.
 */
#include "Platform/Accelerate/EightInputFFT.hpp"
#include "Platform/Accelerate/RealFFT.hpp"
#include "Platform/Accelerate/VectorOps.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <thread>
#include <vector>

namespace accelerate {
namespace {

// The textbook DFT, in double precision, as the reference.
std::vector<std::complex<double>> referenceDFT(const std::vector<float>& x) {
    const std::size_t n = x.size();
    // Real input makes the upper bins conjugates of the lower ones, so n / 2 + 1 bins say
    // everything: 5 for n = 8, 4 for n = 7.
    std::vector<std::complex<double>> bins(n / 2 + 1), turns(n);
    for (std::size_t m = 0; m < n; ++m) turns[m] = std::polar(1.0, -2 * M_PI * double(m) / double(n));
    // The factor for bin k and sample t repeats every n steps, so one table of n turns serves all
    // pairs: for n = 8, k = 3, t = 5 the product 15 reads entry 7. Reducing the integer also
    // avoids the rounding of large angles.
    for (std::size_t k = 0; k < bins.size(); ++k)
        for (std::size_t t = 0; t < n; ++t) bins[k] += double(x[t]) * turns[k * t % n];
    return bins;
}

TEST(RealFFTTest, MatchesTheDefinitionForEvenOddAndPrimeLengths) {
    for (std::size_t n : {1u, 2u, 7u, 12u, 400u, 512u, 509u}) {
        auto fft = RealFFT::make(n);
        ASSERT_NE(fft, nullptr);
        ASSERT_EQ(fft->binCount(), n / 2 + 1);
        std::vector<float> x(n);
        // The squared index makes a sweeping tone, which spreads energy over many bins instead of
        // leaving most near zero.
        for (std::size_t i = 0; i < n; ++i) x[i] = float(std::sin(0.3 * i) + 0.25 * std::cos(1.7 * i * i));
        const std::vector<float> original = x;
        std::vector<std::complex<float>> bins(fft->binCount());
        fft->forward(x, bins);
        EXPECT_EQ(x, original) << "the input must be kept";
        // The reference reads x after the transform, so an input altered by forward() would alter
        // the reference as well; the comparison with the copy above reveals that.
        const auto expected = referenceDFT(x);
        for (std::size_t k = 0; k < bins.size(); ++k) {
            EXPECT_NEAR(bins[k].real(), expected[k].real(), 1e-3) << "n=" << n << " k=" << k;
            EXPECT_NEAR(bins[k].imag(), expected[k].imag(), 1e-3) << "n=" << n << " k=" << k;
        }
    }
}

// A batch is its inputs one after another, each transformed as on its own (odd lengths included,
// whose spectra are not a whole number of inputs long).
TEST(RealFFTTest, ABatchTransformsEachInputAsAloneWould) {
    for (std::size_t n : {9u, 512u}) {
        const std::size_t batch = 5;
        auto many = RealFFT::make(n, batch), one = RealFFT::make(n);
        ASSERT_NE(many, nullptr);
        EXPECT_EQ(many->batch(), batch);
        std::vector<float> inputs(n * batch);
        for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i] = float(std::sin(0.7 * double(i)) + double(i % 5));
        // Spectra lie binCount() apart, not n / 2: for n = 9 each has 5 bins, the batch of five
        // has 25, and bin 1 of input 2 is at index 11.
        std::vector<std::complex<float>> spectra(many->binCount() * batch), alone(one->binCount());
        many->forward(inputs, spectra);
        for (std::size_t b = 0; b < batch; ++b) {
            one->forward(std::span<const float>(inputs).subspan(b * n, n), alone);
            for (std::size_t k = 0; k < alone.size(); ++k) {
                EXPECT_NEAR(spectra[b * alone.size() + k].real(), alone[k].real(), 1e-4) << n << " " << b << " " << k;
                EXPECT_NEAR(spectra[b * alone.size() + k].imag(), alone[k].imag(), 1e-4) << n << " " << b << " " << k;
            }
        }
        // One input and one spectrum are too small for a batch of five, which must be refused
        // rather than read past the end.
        std::vector<float> oneInput(n);
        EXPECT_THROW(many->forward(oneInput, alone), std::invalid_argument);
    }
}

// Arrays not aligned as FFTW allocates take the plan without its vector code: the same spectra.
TEST(RealFFTTest, ArraysAtAnyAlignmentGiveTheSameSpectra) {
    const std::size_t n = 512, batch = 3;
    auto fft = RealFFT::make(n, batch);
    ASSERT_NE(fft, nullptr);
    const std::size_t spectraSize = fft->binCount() * batch;
    std::vector<float> input(n * batch), shiftedInput(n * batch + 1);
    for (std::size_t i = 0; i < input.size(); ++i) shiftedInput[i + 1] = input[i] = float(std::sin(0.011 * double(i * i)));
    std::vector<std::complex<float>> expected(spectraSize), shiftedOutput(spectraSize + 1), output(spectraSize);
    fft->forward(input, expected);  // both arrays aligned
    // Input and output are shifted in separate calls, so a failure tells which side is at fault.
    // One element moves the input by 4 bytes and the output by 8, each less than a 16-byte vector.
    fft->forward(std::span<const float>(shiftedInput).subspan(1), output);
    fft->forward(input, std::span(shiftedOutput).subspan(1));
    for (std::size_t k = 0; k < spectraSize; ++k) {
        EXPECT_NEAR(std::abs(output[k] - expected[k]), 0, 1e-3) << "input shifted, bin " << k;
        EXPECT_NEAR(std::abs(shiftedOutput[k + 1] - expected[k]), 0, 1e-3) << "output shifted, bin " << k;
    }
}

TEST(RealFFTTest, RefusesEmptyLengthAndMismatchedArrays) {
    EXPECT_EQ(RealFFT::make(0), nullptr);
    EXPECT_EQ(RealFFT::make(8, 0), nullptr);
    auto fft = RealFFT::make(8);
    // One array is wrong at a time: length 8 takes 8 samples and 5 bins, so first the input is one
    // short, then the output.
    std::vector<float> shortInput(7);
    std::vector<std::complex<float>> bins(5);
    EXPECT_THROW(fft->forward(shortInput, bins), std::invalid_argument);
    std::vector<float> input(8);
    std::vector<std::complex<float>> fewBins(4);
    EXPECT_THROW(fft->forward(input, fewBins), std::invalid_argument);
}

TEST(RealFFTTest, ConcurrentTransformsWithOneObjectAgree) {
    auto fft = RealFFT::make(256);
    std::vector<float> x(256);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = float(i % 17) - 8.0f;
    std::vector<std::complex<float>> expected(fft->binCount());
    fft->forward(x, expected);
    std::vector<std::thread> threads;
    std::vector<bool> agreed(4, false);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The transform object and the input are shared by the threads; the output has to be
            // each thread's own.
            std::vector<std::complex<float>> bins(fft->binCount());
            bool same = true;
            for (int round = 0; round < 200; ++round) {
                fft->forward(x, bins);
                // Compared exactly, with no tolerance: the same object on the same input should
                // repeat its result, and even a small difference would point to state shared
                // between calls.
                same = same && bins == expected;
            }
            agreed[t] = same;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(agreed, std::vector<bool>(4, true));
}

// Eight frames of one signal, each against the double-precision definition of its windowed,
// zero-placed frame: lengths whose half is a power of four and those that take a radix-2 step
// first; whole frames (the eight-by-eight path), frames running past the signal's end and an
// odd placement. A bin 60 dB below the loudest keeps its power to a few parts in ten thousand.
TEST(EightInputFFTTest, PowersMatchTheDefinitionForEachFrame) {
    // `width` samples are windowed and placed at `offset` in a zeroed frame of `n`; successive
    // frames start `hop` apart. For 512, 400, 56 there are 56 zeros on either side.
    struct Case {
        std::size_t n, width, offset, hop, signalLength;
    };
    // The last frame ends at 3 + 7 * hop + width. For hop 160 and width 400 that is 1523: inside a
    // signal of 2000, but 23 samples past the end of one of 1500.
    for (const Case c : {Case{4, 4, 0, 4, 32}, Case{8, 8, 0, 3, 40}, Case{16, 13, 1, 5, 60}, Case{32, 24, 4, 7, 100},
                         Case{512, 400, 56, 160, 2000}, Case{512, 400, 56, 160, 1500}, Case{1024, 1024, 0, 256, 4000},
                         Case{1024, 600, 212, 300, 5000}}) {
        const auto fft = EightInputFFT::make(c.n);
        ASSERT_NE(fft, nullptr) << c.n;
        // The power of bin k in frame j is at k * stride + j. A stride of 11 for eight lanes
        // leaves gaps between rows, so code that assumed packed rows would fail.
        const std::size_t lanes = EightInputFFT::kInputs, stride = 11, quiet = c.n / 8 + 1;
        std::vector<float> signal(c.signalLength), window(c.width);
        for (std::size_t t = 0; t < signal.size(); ++t)
            signal[t] = float(std::sin(0.37 * double(t)) + 0.5 * std::cos(0.011 * double(t * t)) +
                              1e-3 * std::cos(2 * M_PI * double(quiet * t) / double(c.n)) + 0.1);
        // The weights stay between 0.2 and 1 and follow no symmetry about the middle, so a window
        // applied backwards or shifted shows in the powers.
        for (std::size_t t = 0; t < window.size(); ++t) window[t] = float(0.6 + 0.4 * std::cos(double(t)));
        const std::size_t firstStart = 3;
        // The smallest size accepted, as the last row needs its eight lanes but no gap: 256 * 11 +
        // 8 = 2824 for n = 512. No power is negative, so -1 marks a slot left unwritten.
        std::vector<float> powers((fft->binCount() - 1) * stride + lanes, -1.0f);
        fft->powers({signal, firstStart, c.hop, window, c.offset}, powers, stride);
        for (std::size_t j = 0; j < lanes; ++j) {
            std::vector<float> frame(c.n, 0.0f);
            // Samples past the signal's end count as zero: in the 1500-sample case frame 7 starts
            // at 1123 and gets 377 of its 400.
            for (std::size_t t = 0; t < c.width && firstStart + j * c.hop + t < signal.size(); ++t)
                frame[c.offset + t] = signal[firstStart + j * c.hop + t] * window[t];
            const auto expected = referenceDFT(frame);
            // Float rounding error grows with the largest values in the transform, so the
            // tolerance follows the frame's loudest bin and not the bin compared.
            double loudest = 0;
            for (const auto& bin : expected) loudest = std::max(loudest, std::norm(bin));
            for (std::size_t k = 0; k < expected.size(); ++k)
                ASSERT_NEAR(powers[k * stride + j], std::norm(expected[k]), 2e-6 * loudest)
                    << "n=" << c.n << " frame " << j << " bin " << k;
        }
        // A bin 60 dB down has a millionth of the loudest power, less than the 2e-6 allowed above,
        // so only a ratio can test it.
        if (c.width == c.n) {
            // Frame 1 is the plain signal: its quiet tone sits in one bin.
            std::vector<float> frame(signal.begin() + std::ptrdiff_t(firstStart + c.hop),
                                     signal.begin() + std::ptrdiff_t(firstStart + c.hop + c.n));
            for (std::size_t t = 0; t < c.n; ++t) frame[t] *= window[t];
            EXPECT_NEAR(powers[quiet * stride + 1] / std::norm(referenceDFT(frame)[quiet]), 1.0, 3e-4) << c.n;
        }
        // Each call breaks one rule by the least amount: one float too few, a stride of 7 that
        // would make rows overlap, and a window ending one sample past the frame.
        std::vector<float> shortPowers((fft->binCount() - 1) * stride + lanes - 1);
        EXPECT_THROW(fft->powers({signal, 0, c.hop, window, c.offset}, shortPowers, stride), std::invalid_argument);
        EXPECT_THROW(fft->powers({signal, 0, c.hop, window, c.offset}, powers, lanes - 1), std::invalid_argument);
        EXPECT_THROW(fft->powers({signal, 0, c.hop, window, c.n - c.width + 1}, powers, stride), std::invalid_argument);
    }
    // The first three are below the minimum of 4, the others no powers of two.
    for (std::size_t n : {0u, 1u, 2u, 12u, 400u, 513u}) EXPECT_EQ(EightInputFFT::make(n), nullptr) << n;
}

TEST(VectorOpsTest, ComputeWhatTheyNameAndCheckSizes) {
    std::vector<float> product(3);
    multiply(std::vector<float>{1, 2, 3}, std::vector<float>{4, -5, 0.5f}, product);
    EXPECT_EQ(product, (std::vector<float>{4, -10, 1.5f}));

    std::vector<float> power(2);
    squaredMagnitudes(std::vector<std::complex<float>>{{3, 4}, {0, -2}}, power);
    EXPECT_EQ(power, (std::vector<float>{25, 4}));

    std::vector<float> out(2);
    // The matrix is read row by row, its shape coming from the other two sizes: two rows of three,
    // giving 1 - 3 and 4 - 6. Read by columns it would give -4 twice.
    matrixVectorProduct(std::vector<float>{1, 2, 3, 4, 5, 6}, std::vector<float>{1, 0, -1}, out);
    EXPECT_EQ(out, (std::vector<float>{-2, -2}));

    // Eight at a time and a tail; mantissas either side of the polynomial's split at sqrt(1/2),
    // subnormals, and the values with no finite logarithm.
    const std::vector<float> positives{1, std::exp(1.0f), 1e-10f, 3e38f, 0.5f, 7, 100, 1e-3f, 2, 0.7071067f, 0.7071068f,
                                       1.4142135f, 1e-40f, 1.4e-45f, 0.9999999f};
    std::vector<float> logs(positives.size());
    naturalLog(positives, logs);
    // The tolerance is relative for large logarithms, about 3.5e-5 at 3e38, and absolute below 1,
    // because the logarithm of 1 is 0 and would allow no error.
    for (std::size_t i = 0; i < positives.size(); ++i)
        EXPECT_NEAR(logs[i], std::log(positives[i]), 4e-7 * std::max(1.0f, std::abs(std::log(positives[i])))) << positives[i];
    const float infinity = std::numeric_limits<float>::infinity();
    const std::vector<float> edges{0.0f, -0.0f, -1.0f, infinity, -infinity, std::nanf("")};
    std::vector<float> edgeLogs(edges.size());
    naturalLog(edges, edgeLogs);
    EXPECT_EQ(edgeLogs[0], -infinity);
    EXPECT_EQ(edgeLogs[1], -infinity);
    // NaN is unequal even to itself, so these results need isnan() where the infinities can be
    // compared directly.
    EXPECT_TRUE(std::isnan(edgeLogs[2]));
    EXPECT_EQ(edgeLogs[3], infinity);
    EXPECT_TRUE(std::isnan(edgeLogs[4]));
    EXPECT_TRUE(std::isnan(edgeLogs[5]));

    std::vector<float> wrong(4);
    // Two rows of two would need four elements, and three are given.
    EXPECT_THROW(matrixVectorProduct(std::vector<float>{1, 2, 3}, std::vector<float>{1, 2}, out),
                 std::invalid_argument);
    EXPECT_THROW(multiply(std::vector<float>{1}, std::vector<float>{1, 2}, product),
                 std::invalid_argument);
}

TEST(VectorOpsTest, StridedCopyFollowsTheBlasStepRules) {
    const std::vector<float> x = {1, 2, 3, 4, 5, 6};
    std::vector<float> y(6, 0);
    scopy(3, x.data(), 2, y.data(), 1);
    EXPECT_EQ(y, (std::vector<float>{1, 3, 5, 0, 0, 0}));
    std::fill(y.begin(), y.end(), 0);
    scopy(3, x.data(), 1, y.data(), -2);  // a negative step fills from the far end
    // With 3 elements and step -2 the first goes to index (3 - 1) * 2 = 4, the next to 2 and the
    // last to 0; the odd places keep their zeros.
    EXPECT_EQ(y, (std::vector<float>{3, 0, 2, 0, 1, 0}));
    // A count of zero must leave y as the previous call filled it.
    scopy(0, x.data(), 1, y.data(), 1);
    EXPECT_EQ(y, (std::vector<float>{3, 0, 2, 0, 1, 0}));
}

}  // namespace
}  // namespace accelerate
