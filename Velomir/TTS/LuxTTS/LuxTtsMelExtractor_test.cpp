// The voice prompt's log-mel frames: their count, the floor, the band a tone lands in, and the
// reflection at the signal's edges.
#include "Velomir/TTS/LuxTTS/LuxTtsMelExtractor.hpp"

#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velomir {
namespace {

// This must match the extractor's band count: the tests use it to size the flat value array and to
// step from one frame to the next.
constexpr int kBands = 100;

TEST(LuxTtsMelExtractor, FrameCountsFollowTheHop) {
    LuxTtsMelExtractor extractor;
    // The pairs sit on both sides of the first two steps: 127 gives 255 / 256 = 0, 128 gives 1,
    // 383 gives 511 / 256 = 1 and 384 gives 2. 24000 samples give 24128 / 256 = 94 after
    // truncation.
    for (const auto& [samples, frames] : std::vector<std::pair<int, int>>{{0, 0}, {127, 0}, {128, 1}, {383, 1},
                                                                         {384, 2}, {24000, 94}, {120000, 469}}) {
        EXPECT_EQ(LuxTtsMelExtractor::frameCount(samples), frames) << samples;
        const auto result = extractor.extract(std::vector<float>(std::size_t(samples), 0.25f));
        EXPECT_EQ(result.frameCount, frames) << samples;
        EXPECT_EQ(result.values.size(), std::size_t(frames) * kBands) << samples;
    }
}

TEST(LuxTtsMelExtractor, SilenceSitsOnTheLogFloor) {
    LuxTtsMelExtractor extractor;
    const auto result = extractor.extract(std::vector<float>(4000, 0.0f));
    // 4128 / 256 truncates to 16. Zero samples leave every band at 0, so the clamp alone sets each
    // value.
    ASSERT_EQ(result.frameCount, 16);
    for (const float value : result.values) EXPECT_FLOAT_EQ(value, std::log(1e-7f));
}

// The 100 triangles need 102 points, evenly spaced in mel from 0 to 12 kHz, which makes 101 steps.
// Band b peaks at point b + 1, so -1 yields 0 Hz and 100 yields 12 kHz, the outer edges of the
// first and last triangle.
double htkCentreHz(int band) {
    const double top = 2595.0 * std::log10(1.0 + 12000.0 / 700.0);
    return 700.0 * (std::pow(10.0, top * double(band + 1) / 101.0 / 2595.0) - 1.0);
}

TEST(LuxTtsMelExtractor, AOneKilohertzTonePeaksInTheNearestBandInEveryFrame) {
    std::vector<float> tone(12000);
    for (std::size_t n = 0; n < tone.size(); ++n)
        tone[n] = 0.5f * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(n) / 24000.0));
    int nearest = 0;
    for (int band = 1; band < kBands; ++band)
        if (std::abs(htkCentreHz(band) - 1000) < std::abs(htkCentreHz(nearest) - 1000)) nearest = band;
    LuxTtsMelExtractor extractor;
    const auto result = extractor.extract(tone);
    ASSERT_EQ(result.frameCount, 47);
    // The first and last frames count too, so the mirrored padding must not move the peak to
    // another band.
    for (int frame = 0; frame < result.frameCount; ++frame) {
        const auto first = result.values.begin() + frame * kBands;
        EXPECT_EQ(std::max_element(first, first + kBands) - first, nearest) << "frame " << frame;
    }
}

TEST(LuxTtsMelExtractor, BandsAreUnnormalizedHtkTriangles) {
    const LuxTtsMelExtractor extractor;
    const auto& bank = extractor.spectrogram().melFilterbank();
    ASSERT_EQ(bank.size(), std::size_t(kBands));
    // A real 1024-point DFT has 1024 / 2 + 1 = 513 distinct bins, spaced 24000 / 1024 = 23.4375 Hz
    // apart.
    ASSERT_EQ(bank[0].size(), 513u);
    // Every triangle peaks near 1 (no area scaling), bin 0 weighs nothing, and the top band falls
    // to 0 at the last bin's 12 kHz.
    for (const auto& row : bank) EXPECT_GT(*std::max_element(row.begin(), row.end()), 0.5f);
    for (const auto& row : bank) EXPECT_EQ(row[0], 0.0f);
    EXPECT_NEAR(bank[99][512], 0.0f, 1e-6);
    EXPECT_GT(bank[99][511], 0.0f);
    // Bin 40 (937.5 Hz) in every band, as the HTK points put it.
    const double f = 937.5;
    for (int band = 0; band < kBands; ++band) {
        const double lower = band == 0 ? 0 : htkCentreHz(band - 1), centre = htkCentreHz(band),
                     upper = htkCentreHz(band + 1);
        // The smaller of the rising and falling slopes is the triangle. Outside its edges one
        // slope is negative, and the clamp makes the weight 0.
        const double expected = std::max(0.0, std::min((f - lower) / (centre - lower), (upper - f) / (upper - centre)));
        EXPECT_NEAR(bank[std::size_t(band)][40], expected, 1e-6) << band;
    }
}

TEST(LuxTtsMelExtractor, ReflectionMirrorsWithoutTheEdgeSample) {
    std::vector<float> ramp(600);
    // Each sample equals its own index, so a padded value names the sample it was copied from.
    for (std::size_t n = 0; n < ramp.size(); ++n) ramp[n] = float(n);
    const auto padded = AudioMelSpectrogram::reflectPad(ramp, 512);
    ASSERT_EQ(padded.size(), 600u + 1024u);
    EXPECT_EQ(padded[0], 512.0f);    // x[512] .. x[1] before
    EXPECT_EQ(padded[511], 1.0f);
    EXPECT_EQ(padded[512], 0.0f);
    EXPECT_EQ(padded[512 + 600], 598.0f);  // x[n - 2] .. after
    EXPECT_EQ(padded.back(), float(600 - 513));
    // Shorter than the reflection: the outermost samples repeat.
    EXPECT_EQ(AudioMelSpectrogram::reflectPad(std::vector<float>{1, 2, 3}, 4),
              (std::vector<float>{3, 3, 3, 2, 1, 2, 3, 2, 1, 1, 1}));
    // With no sample to mirror, the padding is zeros: 2 on each side.
    EXPECT_EQ(AudioMelSpectrogram::reflectPad({}, 2), std::vector<float>(4, 0.0f));
}

}  // namespace
}  // namespace velomir
