/*
 * Runs the output filters on short synthetic signals whose filtered values can be worked out by
 * hand. The filters change the samples in place, so a test that still needs its input filters a
 * copy. Single filters are tested first; the last test builds its expected signals from those same
 * filters and compares the chained call with them exactly.
 */
#include "Velomir/Foundation/Audio/AudioPostProcessor.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir {
namespace {

std::vector<float> fullScaleSine(float hz, float sampleRate, std::size_t count) {
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = float(std::sin(2 * M_PI * hz * double(i) / sampleRate));
    return x;
}

// Peak amplitude after the filter has settled (the last quarter).
float settledPeak(const std::vector<float>& x) {
    float peak = 0;
    for (std::size_t i = x.size() * 3 / 4; i < x.size(); ++i) peak = std::max(peak, std::abs(x[i]));
    return peak;
}

TEST(AudioPostProcessorTest, HighPassRemovesAConstantButKeepsTheFirstSample) {
    std::vector<float> constant(50, 1.0f);
    AudioPostProcessor::highPass(constant, 24000, 80);
    EXPECT_EQ(constant[0], 1.0f);
    // The output is exactly 0 from index 1 on, so the kept first sample must not leak into later
    // ones.
    for (std::size_t i = 1; i < constant.size(); ++i) EXPECT_EQ(constant[i], 0.0f) << i;

    std::vector<float> step{0, 1, 1};
    AudioPostProcessor::highPass(step, 24000, 80);
    // The time constant 1 / (80 * 6.283185) is about 0.00199 s and the sample period about
    // 0.0000417 s, so alpha is about 0.9795 and the step has decayed to about 0.9594 one sample
    // later.
    const float alpha = (1 / (80 * 6.283185f)) / (1 / 24000.0f + 1 / (80 * 6.283185f));
    EXPECT_EQ(step[1], alpha);
    EXPECT_FLOAT_EQ(step[2], alpha * alpha);
}

TEST(AudioPostProcessorTest, LowPassApproachesAStepGeometrically) {
    std::vector<float> step(20, 1.0f);
    step[0] = 0;
    AudioPostProcessor::lowPass(step, 24000, 10000);
    const float alpha = (1 / 24000.0f) / (1 / 24000.0f + 1 / (10000 * 6.283185f));
    EXPECT_EQ(step[0], 0.0f);
    EXPECT_EQ(step[1], alpha);
    // With alpha about 0.7236, the distance to 1 shrinks to 0.2764 of itself at each sample. The
    // loop stops early because that distance, about 0.0001 at index 7, soon nears float rounding
    // and the ratio would mean nothing.
    for (std::size_t i = 2; i < 8; ++i)
        EXPECT_NEAR((1 - step[i]) / (1 - step[i - 1]), 1 - alpha, 1e-4) << i;
}

TEST(AudioPostProcessorTest, ShortInputsAreLeftAlone) {
    struct Row {
        std::vector<float> samples;
        void (*filter)(std::span<float>);
    };
    const Row rows[] = {
        {{0.7f}, [](std::span<float> x) { AudioPostProcessor::highPass(x, 24000, 80); }},
        {{0.7f}, [](std::span<float> x) { AudioPostProcessor::lowPass(x, 24000, 80); }},
        {{0.7f, -0.3f}, [](std::span<float> x) { AudioPostProcessor::highShelf(x, 24000, 6000, -6); }},
        {{}, [](std::span<float> x) { AudioPostProcessor::process(x, 24000, -6, true); }},
    };
    for (const auto& row : rows) {
        auto samples = row.samples;
        row.filter(samples);
        EXPECT_EQ(samples, row.samples);
    }
}

TEST(AudioPostProcessorTest, HighShelfCutsHighsAndPassesLowsAndZeroGainIsIdentity) {
    auto low = fullScaleSine(200, 24000, 4800), high = fullScaleSine(10000, 24000, 4800);
    AudioPostProcessor::highShelf(low, 24000, 6000, -6);
    AudioPostProcessor::highShelf(high, 24000, 6000, -6);
    EXPECT_NEAR(settledPeak(low), 1.0f, 0.02f);
    EXPECT_NEAR(settledPeak(high), std::pow(10.0f, -6.0f / 20), 0.05f);  // about -6 dB

    const auto original = fullScaleSine(5000, 24000, 300);
    auto flat = original;
    AudioPostProcessor::highShelf(flat, 24000, 6000, 0);
    for (std::size_t i = 0; i < flat.size(); ++i) EXPECT_NEAR(flat[i], original[i], 1e-5) << i;
}

TEST(AudioPostProcessorTest, ProcessChainsTheFiltersAsAsked) {
    const auto x = fullScaleSine(9000, 24000, 2400);
    auto highPassed = x;
    AudioPostProcessor::highPass(highPassed, 24000, 80);
    auto lowPassedToo = highPassed;
    AudioPostProcessor::lowPass(lowPassedToo, 24000, 10000);
    auto shelved = highPassed;
    AudioPostProcessor::highShelf(shelved, 24000, 6000, -4);

    struct Row {
        float gain;
        bool lowPass;
        const std::vector<float>& expected;
    };
    // Only a negative gain adds the shelf: 3 dB and 0 dB both give the plain high-passed signal.
    // The 9000 Hz tone lies above the 6000 Hz shelf corner, so a shelf applied by mistake would
    // show.
    const Row rows[] = {
        {3, false, highPassed}, {0, false, highPassed}, {3, true, lowPassedToo}, {-4, false, shelved},
    };
    for (const auto& row : rows) {
        auto y = x;
        AudioPostProcessor::process(y, 24000, row.gain, row.lowPass);
        EXPECT_EQ(y, row.expected) << row.gain << " dB, low-pass " << row.lowPass;
    }
}

}  // namespace
}  // namespace velomir
