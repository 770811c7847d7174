/*
 * Pins the input checks at their limits: one sample short of a second, a level right at the quiet
 * threshold, a very long quiet recording, and chunks just below and above the energy limit.
 * Expected messages are compared as whole lists, so their order counts too.
 */
#include "Velomir/Foundation/Audio/AudioValidation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velomir {
namespace {

// The root mean square is about 0.35, far above the 0.01 limit, so rows built from it can fail on
// length alone.
std::vector<float> tone(std::size_t count) {
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i) x[i] = 0.5f * float(std::sin(0.2 * double(i)));
    return x;
}

TEST(AudioValidationTest, IssuesInTheOrderFound) {
    using Issues = std::vector<std::string>;
    struct Row {
        std::vector<float> samples;
        float duration;
        Issues issues;
    };
    const Row rows[] = {
        {tone(15999), 0.9999375f, {"Audio too short (minimum 1 second)"}},
        {tone(16000), 1.0f, {}},
        {{}, 0.0f, {"Audio too short (minimum 1 second)", "No audio data", "Audio too quiet or silent"}},
        {std::vector<float>(32000, 0.005f), 2.0f, {"Audio too quiet or silent"}},
        {std::vector<float>(8000, 0.0f), 0.5f, {"Audio too short (minimum 1 second)", "Audio too quiet or silent"}},
        {std::vector<float>(16000, -0.01f), 1.0f, {}},  // the threshold itself passes
    };
    for (const auto& row : rows) {
        const auto result = AudioValidation::issues(row.samples);
        EXPECT_EQ(result.issues, row.issues) << row.samples.size();
        EXPECT_EQ(result.durationSeconds, row.duration);
        EXPECT_EQ(result.isValid, row.issues.empty());
    }
}

TEST(AudioValidationTest, RootMeanSquare) {
    EXPECT_EQ(AudioValidation::rms({}), 0.0f);
    EXPECT_FLOAT_EQ(AudioValidation::rms(std::vector<float>(32000, 0.005f)), 0.005f);
    // Half an hour of quiet speech level: a single-precision running sum stalls long before the
    // end and would call the recording silent.
    const std::vector<float> halfAnHour(16000 * 1800, 0.011f);
    // Each square is about 0.000121. Once a single-precision sum reached 2048, that would be less
    // than half its spacing of 0.000244 and be rounded away; the result would be about 0.0084,
    // under the 0.01 limit.
    EXPECT_FLOAT_EQ(AudioValidation::rms(halfAnHour), 0.011f);
    EXPECT_TRUE(AudioValidation::issues(halfAnHour).isValid);
    EXPECT_FLOAT_EQ(AudioValidation::rms(std::vector<float>{3, -4, 0, 0}), 2.5f);
}

TEST(AudioValidationTest, AudibleEnergyIsTheNormOfTheChunk) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> loudWithNaN(1000, 0.5f);
    loudWithNaN[517] = nan;
    struct Row {
        std::vector<float> samples;
        bool audible;
    };
    // The first two filled rows have the same level and differ only in length, because the norm
    // grows with the number of samples.
    const Row rows[] = {
        {{}, false},
        {std::vector<float>(100, 0.005f), false},   // norm 0.05
        {std::vector<float>(1000, 0.005f), true},   // norm about 0.158
        {loudWithNaN, false},
        {{0.5f, inf}, false},
        {{-0.2f}, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AudioValidation::hasAudibleEnergy(row.samples), row.audible) << row.samples.size();
}

}  // namespace
}  // namespace velomir
