#include "Platform/Accelerate/RealFFT.hpp"
#include "Platform/Accelerate/VectorOps.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <thread>
#include <vector>

namespace accelerate {
namespace {

// The textbook DFT, in double precision, as the reference.
std::vector<std::complex<double>> referenceDFT(const std::vector<float>& x) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> bins(n / 2 + 1);
    for (std::size_t k = 0; k < bins.size(); ++k)
        for (std::size_t t = 0; t < n; ++t)
            bins[k] += double(x[t]) * std::polar(1.0, -2 * M_PI * double(k * t) / double(n));
    return bins;
}

TEST(RealFFTTest, MatchesTheDefinitionForEvenOddAndPrimeLengths) {
    for (std::size_t n : {1u, 2u, 7u, 12u, 400u, 512u, 509u}) {
        auto fft = RealFFT::make(n);
        ASSERT_NE(fft, nullptr);
        ASSERT_EQ(fft->binCount(), n / 2 + 1);
        std::vector<float> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = float(std::sin(0.3 * i) + 0.25 * std::cos(1.7 * i * i));
        const std::vector<float> original = x;
        std::vector<std::complex<float>> bins(fft->binCount());
        fft->forward(x, bins);
        EXPECT_EQ(x, original) << "the input must be kept";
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
        std::vector<std::complex<float>> spectra(many->binCount() * batch), alone(one->binCount());
        many->forward(inputs, spectra);
        for (std::size_t b = 0; b < batch; ++b) {
            one->forward(std::span<const float>(inputs).subspan(b * n, n), alone);
            for (std::size_t k = 0; k < alone.size(); ++k) {
                EXPECT_NEAR(spectra[b * alone.size() + k].real(), alone[k].real(), 1e-4) << n << " " << b << " " << k;
                EXPECT_NEAR(spectra[b * alone.size() + k].imag(), alone[k].imag(), 1e-4) << n << " " << b << " " << k;
            }
        }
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
            std::vector<std::complex<float>> bins(fft->binCount());
            bool same = true;
            for (int round = 0; round < 200; ++round) {
                fft->forward(x, bins);
                same = same && bins == expected;
            }
            agreed[t] = same;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(agreed, std::vector<bool>(4, true));
}

TEST(VectorOpsTest, ComputeWhatTheyNameAndCheckSizes) {
    std::vector<float> product(3);
    multiply(std::vector<float>{1, 2, 3}, std::vector<float>{4, -5, 0.5f}, product);
    EXPECT_EQ(product, (std::vector<float>{4, -10, 1.5f}));

    std::vector<float> power(2);
    squaredMagnitudes(std::vector<std::complex<float>>{{3, 4}, {0, -2}}, power);
    EXPECT_EQ(power, (std::vector<float>{25, 4}));

    std::vector<float> out(2);
    matrixVectorProduct(std::vector<float>{1, 2, 3, 4, 5, 6}, std::vector<float>{1, 0, -1}, out);
    EXPECT_EQ(out, (std::vector<float>{-2, -2}));

    const std::vector<float> positives{1, std::exp(1.0f), 1e-10f, 3e38f, 0.5f, 7, 100, 1e-3f, 2};
    std::vector<float> logs(positives.size());
    naturalLog(positives, logs);
    for (std::size_t i = 0; i < positives.size(); ++i)
        EXPECT_NEAR(logs[i], std::log(positives[i]), 4e-7 * std::max(1.0f, std::abs(std::log(positives[i])))) << positives[i];

    std::vector<float> wrong(4);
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
    EXPECT_EQ(y, (std::vector<float>{3, 0, 2, 0, 1, 0}));
    scopy(0, x.data(), 1, y.data(), 1);
    EXPECT_EQ(y, (std::vector<float>{3, 0, 2, 0, 1, 0}));
}

}  // namespace
}  // namespace accelerate
