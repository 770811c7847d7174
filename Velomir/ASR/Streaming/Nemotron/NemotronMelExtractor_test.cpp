#include "Velomir/ASR/Streaming/Nemotron/NemotronMelExtractor.hpp"

#include "Velomir/Foundation/testdata/Float64Reference.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace velomir {
namespace {

std::vector<float> valuesOf(const coreml::MLMultiArray& array) {
    const float* data = array.data<float>();
    return std::vector<float>(data, data + array.count());
}

// A rising chirp over most of the band over deterministic noise, so every mel bin (the lowest,
// which pre-emphasis all but removes, too) holds energy well above the floor.
std::vector<float> chirp(std::size_t count) {
    std::vector<float> samples(count);
    std::uint32_t state = 12345;
    for (std::size_t n = 0; n < count; ++n) {
        const double t = double(n) / 16000, duration = double(count) / 16000;
        const double phase = 2 * M_PI * (100 * t + (7000 - 100) * t * t / (2 * duration));
        state = state * 1664525u + 1013904223u;
        const double noise = double(state >> 8) / double(1 << 24) - 0.5;
        samples[n] = float(0.5 * std::sin(phase) + 0.3 * noise);
    }
    return samples;
}

// The features computed in float64 from their definition (testdata/mel_reference.py).
std::vector<double> referenceFeatures(const std::vector<float>& samples, int nMels) {
    return testing::float64Reference("Velomir/ASR/Streaming/Nemotron/testdata/mel_reference.py", samples,
                                     std::to_string(nMels));
}

TEST(NemotronMelExtractor, FramesFollowTheSampleCount) {
    NemotronMelExtractor extractor(128);
    EXPECT_EQ(extractor.hopLength(), 160);
    struct Case {
        std::size_t samples;
        std::int64_t frames;
    };
    for (const auto& c : std::vector<Case>{{0, 1}, {1, 1}, {47, 1}, {48, 2}, {8960, 57}, {17920, 113}, {35840, 225}}) {
        const auto features = extractor.melFeatures(std::vector<float>(c.samples, 0.0f));
        EXPECT_EQ(features->shape(), (coreml::MLShape{1, 128, c.frames})) << c.samples;
        EXPECT_EQ(features->dataType(), coreml::MLMultiArrayDataType::float32);
        // Silence is the log of the floor; no samples at all give plain zeros.
        const float expected = c.samples == 0 ? 0.0f : std::log(5.9604645e-08f);
        for (const float value : valuesOf(*features)) ASSERT_NEAR(value, expected, 1e-4) << c.samples;
    }
    EXPECT_NEAR(std::log(5.9604645e-08f), -16.6355f, 1e-4);
}

TEST(NemotronMelExtractor, MatchesTheFloat64DefinitionBinMajor) {
    const auto samples = chirp(9000);
    const auto reference = referenceFeatures(samples, 128);
    if (reference.empty()) GTEST_SKIP() << "no python3-numpy reference (QUENDRA_SOURCE_DIR unset?)";
    NemotronMelExtractor extractor(128);
    const auto features = extractor.melFeatures(samples);
    ASSERT_EQ(features->shape(), (coreml::MLShape{1, 128, 57}));
    const auto values = valuesOf(*features);
    ASSERT_EQ(values.size(), reference.size());
    // The 32-bit transform rounds relative to a frame's whole energy, so a band 30 dB or more
    // below the frame's strongest one (the lowest, which pre-emphasis all but removes) keeps
    // fewer digits; a wrong window, offset, filter or layout is off by far more than either bound.
    const std::size_t frames = 57;
    for (std::size_t f = 0; f < frames; ++f) {
        double strongest = -1e9;
        for (std::size_t b = 0; b < 128; ++b) strongest = std::max(strongest, reference[b * frames + f]);
        for (std::size_t b = 0; b < 128; ++b) {
            const std::size_t i = b * frames + f;
            const double bound = reference[i] > strongest - std::log(1e3) ? 1e-4 : 1e-3;
            ASSERT_NEAR(values[i], reference[i], bound) << "band " << b << " frame " << f;
        }
    }
}

TEST(NemotronMelExtractor, CallsAndExtractorsShareNoState) {
    const auto samples = chirp(17920);
    NemotronMelExtractor first(128), second(128);
    EXPECT_NE(first.mel(), second.mel());
    const auto once = valuesOf(*first.melFeatures(samples));
    first.melFeatures(chirp(4000));
    EXPECT_EQ(valuesOf(*first.melFeatures(samples)), once);
    EXPECT_EQ(valuesOf(*second.melFeatures(samples)), once);
    const NemotronMelExtractor copy = first;
    EXPECT_EQ(copy.mel(), first.mel());
    EXPECT_EQ(NemotronMelExtractor(80).melFeatures(samples)->shape(), (coreml::MLShape{1, 80, 113}));
}

}  // namespace
}  // namespace velomir
