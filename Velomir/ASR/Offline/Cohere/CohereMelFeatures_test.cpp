#include "Velomir/ASR/Offline/Cohere/CohereMelFeatures.hpp"

#include "Velomir/Foundation/testdata/Float64Reference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace velomir {
namespace {

CohereMelFeatures standard() { return CohereMelFeatures(CohereMelFeatures::Config::standard()); }

// A rising chirp and a low hum over deterministic noise, so every channel (the lowest, which
// pre-emphasis all but removes, too) holds energy well above the guard and the 32-bit transform.
std::vector<float> chirp(std::size_t count) {
    std::vector<float> samples(count);
    std::uint32_t state = 4242;
    for (std::size_t n = 0; n < count; ++n) {
        const double t = double(n) / 16000, duration = double(count) / 16000;
        const double phase = 2 * M_PI * (100 * t + (7000 - 100) * t * t / (2 * duration));
        state = state * 1664525u + 1013904223u;
        const double hum = 0.8 * std::sin(2 * M_PI * 30 * t);
        samples[n] = float(0.5 * std::sin(phase) + hum + 0.3 * (double(state >> 8) / double(1 << 24) - 0.5));
    }
    return samples;
}

TEST(CohereMelFeatures, WindowSitsInTheMiddleOfThePowerOfTwo) {
    struct Case {
        int winLength, nFFT, firstNonzero;
    };
    for (const Case c : {Case{400, 512, 57}, Case{512, 512, 1}, Case{257, 512, 128}}) {
        auto config = CohereMelFeatures::Config::standard();
        config.winLength = c.winLength;
        const CohereMelFeatures mel(config);
        EXPECT_EQ(mel.nFFT(), c.nFFT) << c.winLength;
        const auto window = mel.paddedWindow();
        ASSERT_EQ(window.size(), std::size_t(c.nFFT));
        // The symmetric window is 0 at both ends: its first sample sits at (nFFT - W) / 2.
        const auto first = std::find_if(window.begin(), window.end(), [](float w) { return w > 0; });
        EXPECT_EQ(first - window.begin(), c.firstNonzero) << c.winLength;
    }
    auto two = CohereMelFeatures::Config::standard();
    two.winLength = 2;
    EXPECT_EQ(CohereMelFeatures(two).nFFT(), 2);
    auto tooShort = CohereMelFeatures::Config::standard();
    tooShort.winLength = 1;
    EXPECT_THROW(CohereMelFeatures{tooShort}, std::invalid_argument);
}

TEST(CohereMelFeatures, FramesAndValidFrames) {
    const auto mel = standard();
    struct Case {
        std::size_t samples;
        int frames, valid;
    };
    for (const Case c : {Case{16000, 101, 100}, Case{159, 1, 0}, Case{320, 3, 2}, Case{0, 1, 0}, Case{1, 1, 0}}) {
        const auto output = mel.compute(chirp(c.samples));
        ASSERT_EQ(output.mel.size(), 128u);
        EXPECT_EQ(output.validFrames, c.valid) << c.samples;
        EXPECT_EQ(mel.validFrameCount((long long)c.samples), c.valid);
        for (const auto& row : output.mel) {
            ASSERT_EQ(row.size(), std::size_t(c.frames)) << c.samples;
            for (int t = c.valid; t < c.frames; ++t) ASSERT_EQ(row[std::size_t(t)], 0.0f) << c.samples << " frame " << t;
        }
        if (c.valid == 2) {
            for (const auto& row : output.mel) EXPECT_NEAR(row[0] + row[1], 0.0f, 1e-4);
        }
    }
    EXPECT_EQ(mel.validFrameCount(-5), 0);
}

// White noise and a low hum: every channel within a few tens of dB of a frame's strongest, where
// the 32-bit transform keeps five digits.
std::vector<float> hummingNoise(std::size_t count) {
    std::vector<float> samples(count);
    std::uint32_t state = 777;
    for (std::size_t n = 0; n < count; ++n) {
        state = state * 1664525u + 1013904223u;
        const double noise = double(state >> 8) / double(1 << 24) - 0.5;
        samples[n] = float(0.6 * noise + 0.3 * std::sin(2 * M_PI * 30 * double(n) / 16000));
    }
    return samples;
}

TEST(CohereMelFeatures, MatchesTheFloat64DefinitionAfterNormalization) {
    const auto samples = hummingNoise(16000);
    // Computed in float64 from the definition (testdata/cohere_mel_reference.py).
    const auto reference = testing::float64Reference("Velomir/ASR/Offline/Cohere/testdata/cohere_mel_reference.py", samples);
    if (reference.empty()) GTEST_SKIP() << "no python3-numpy reference (QUENDRA_SOURCE_DIR unset?)";
    const auto output = standard().compute(samples);
    const std::size_t frames = 101;
    ASSERT_EQ(reference.size(), 128 * frames);
    for (std::size_t m = 0; m < 128; ++m)
        for (std::size_t t = 0; t < frames; ++t)
            ASSERT_NEAR(output.mel[m][t], reference[m * frames + t], 1e-4) << "channel " << m << " frame " << t;
}

TEST(CohereMelFeatures, FitsToTheEncodersFrames) {
    const auto mel = standard();
    const auto long35 = mel.compute(std::vector<float>(560000, 0.01f));
    EXPECT_EQ(long35.mel[0].size(), 3501u);
    const auto fitted = CohereMelFeatures::padOrTrim(long35.mel, long35.validFrames, 3500);
    EXPECT_EQ(fitted.mel[0].size(), 3500u);
    EXPECT_EQ(fitted.validFrames, 3500);
    const auto padded = CohereMelFeatures::padOrTrim({{1, 2}, {3, 4}}, 2, 4);
    EXPECT_EQ(padded.mel, (std::vector<std::vector<float>>{{1, 2, 0, 0}, {3, 4, 0, 0}}));
    EXPECT_EQ(padded.validFrames, 2);
    EXPECT_EQ(CohereMelFeatures::padOrTrim({}, 5, 3500).validFrames, 0);
}

TEST(CohereMelFeatures, SlaneyScaleOfTheFilterbank) {
    // Channel m peaks at the frequency of mel point m + 1 of 130 even steps up to 8000 Hz, mel
    // 15 + ln 8 / 0.068751775; the scale is linear to 1000 Hz (mel 15), so 500 Hz is mel 7.5.
    const auto mel = standard();
    const auto& bank = mel.melFilter();
    ASSERT_EQ(bank.size(), 128u);
    ASSERT_EQ(bank[0].size(), 257u);
    const double top = 15 + std::log(8.0) / 0.068751775;
    EXPECT_NEAR(top, 45.245, 1e-3);
    const auto melToHz = [](double mel) { return mel < 15 ? mel * 66.666664 : 1000 * std::exp((mel - 15) * 0.068751775); };
    for (const std::size_t m : {std::size_t(1), std::size_t(10), std::size_t(60), std::size_t(120)}) {
        const double centre = melToHz(double(m + 1) * top / 129), lower = melToHz(double(m) * top / 129),
                     upper = melToHz(double(m + 2) * top / 129);
        const auto peak = std::max_element(bank[m].begin(), bank[m].end()) - bank[m].begin();
        EXPECT_NEAR(double(peak) * 31.25, centre, 31.25) << m;
        // Area normalized: a triangle of height 2 / (upper - lower) Hz at its centre.
        EXPECT_LE(bank[m][std::size_t(peak)], 2 / (upper - lower) * 1.0001) << m;
    }
}

}  // namespace
}  // namespace velomir
