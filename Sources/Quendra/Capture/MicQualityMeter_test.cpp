/*
 * Tests the meter at three levels: scripted runs of buffers, the pure grading function, and raw
 * samples cut into slices. The scripted runs compare the last reading alone, so a grade that is
 * wrong midway does not show there. The direct calls to the grading function pass floor, voice and
 * current grade by hand, which pins the thresholds without any debouncing.
 */
#include "Sources/Quendra/Capture/MicQualityMeter.hpp"

#include "Sources/Quendra/Capture/MicQualitySequences.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace quendra {
namespace {

TEST(MicQualityMeter, ScriptedSequences) {
    for (const auto& c : MicQualitySequences::cases()) {
        auto got = MicQualitySequences::play(c.runs);
        // Comparing the raw names rather than the enum values makes a failure print a word such as
        // "quiet".
        EXPECT_EQ(foundation::rawValue(got.quality), foundation::rawValue(c.expected.quality)) << c.name;
        EXPECT_EQ(got.showHint, c.expected.showHint) << c.name;
    }
}

TEST(MicQualityMeter, MarginAndHysteresis) {
    // 10 buffers of room at -70 dB, then a voice at -30 dB: the voice rises fast to -30, the
    // floor stays at the room, so the margin is 40 dB.
    MicQualityMeter meter;
    for (int i = 0; i < 10; ++i) meter.update(-70, 0.0005f, 0.05f);
    EXPECT_EQ(meter.reading().margin, std::nullopt);
    for (int i = 0; i < 20; ++i) meter.update(-30, 0.05f, 0.05f);
    ASSERT_TRUE(meter.reading().margin);
    EXPECT_NEAR(*meter.reading().margin, 40.0f, 0.01f);
    EXPECT_TRUE(meter.heardSpeech());

    using Q = MicQuality;
    // A margin of 24 dB (-46 less -70) keeps good if it is already the grade, but from fair or
    // waiting it gives fair.
    EXPECT_EQ(MicQualityMeter::classify(-70.0f, -46.0f, Q::good, 0, 0), Q::good);
    EXPECT_EQ(MicQualityMeter::classify(-70.0f, -46.0f, Q::fair, 0, 0), Q::fair);
    EXPECT_EQ(MicQualityMeter::classify(-70.0f, -46.0f, Q::waiting, 0, 0), Q::fair);
    EXPECT_EQ(MicQualityMeter::classify(-70.0f, -56.0f, Q::fair, 0, 0), Q::fair);     // 14 dB holds fair
    EXPECT_EQ(MicQualityMeter::classify(-70.0f, -56.0f, Q::waiting, 0, 0), Q::quiet);  // but does not reach it
    EXPECT_EQ(MicQualityMeter::classify(-40.0f, -30.0f, Q::waiting, 0, 0), Q::noisy);  // floor above -50
    // Dead silence becomes noSignal at exactly 2.0 s when neither a floor nor a voice is known;
    // 4.9 s is still not enough to displace good once both are.
    EXPECT_EQ(MicQualityMeter::classify(std::nullopt, std::nullopt, Q::waiting, 0, 1.9f), Q::waiting);
    EXPECT_EQ(MicQualityMeter::classify(std::nullopt, std::nullopt, Q::waiting, 0, 2.0f), Q::noSignal);
    EXPECT_EQ(MicQualityMeter::classify(-70.0f, -30.0f, Q::good, 0, 4.9f), Q::good);
    // Too loud has two separate causes: a voice level of -5 dB with no clipping, or a clip score
    // of 3 at a normal -30 dB.
    EXPECT_EQ(MicQualityMeter::classify(-70.0f, -5.0f, Q::good, 0, 0), Q::tooLoud);
    EXPECT_EQ(MicQualityMeter::classify(-70.0f, -30.0f, Q::good, 3, 0), Q::tooLoud);
}

TEST(MicQualityMeter, ReadingsOfSamples) {
    const int rate = 16000;
    std::vector<float> tone, square;
    uint32_t noise = 12345;
    for (int i = 0; i < rate * 3; ++i) {
        noise = noise * 1664525u + 1013904223u;
        float hiss = (float(noise >> 8) / float(1u << 24) - 0.5f) * 0.0004f;  // about -75 dB
        // Speech starts at 0.5 s, and the 800-sample step equals one slice (16000 / 20), so a
        // pause fills a whole slice and lets the meter see the room.
        bool speaking = i >= rate / 2 && (i / 800) % 4 != 3;                    // a pause every fourth slice
        tone.push_back(hiss + (speaking ? 0.1f * float(std::sin(2 * std::numbers::pi * 220 * i / rate)) : 0.0f));
        square.push_back((i / 40) % 2 ? 1.0f : -1.0f);
    }
    auto toneReadings = MicQualityMeter::readings(tone, rate);
    // Three seconds are 48000 samples, and 48000 / 800 gives 60 slices.
    ASSERT_EQ(toneReadings.size(), 60u);
    EXPECT_EQ(toneReadings.back().quality, MicQuality::good);
    auto squareReadings = MicQualityMeter::readings(square, rate);
    EXPECT_EQ(squareReadings.back().quality, MicQuality::tooLoud);
    // A last slice shorter than 50 ms still gives a reading.
    EXPECT_EQ(MicQualityMeter::readings(std::vector<float>(1000, 0.0f), rate).size(), 2u);
}

}  // namespace
}  // namespace quendra
