#include "Platform/AVFoundation/Playback/TimeStretcher.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"

#include <gtest/gtest.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace avfoundation {
namespace {

constexpr double rate24k = 24000;

// Seconds from the first to the last sample louder than 0.01.
double soundingSeconds(const std::vector<float>& samples) {
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > 0.01f) {
            first = std::min(first, i);
            last = i;
        }
    return first < samples.size() ? double(last - first + 1) / rate24k : 0;
}

TEST(TimeStretcher, ChangesTheLengthAndKeepsThePitch) {
    const auto tone = audiofixtures::tones({220.0}, rate24k, 12000);  // 0.5 s
    for (double rate : {0.85, 1.15, 1.3, 2.0}) {
        auto out = TimeStretcher::stretched(tone, rate24k, 1, rate);
        EXPECT_NEAR(soundingSeconds(out), 0.5 / rate, 0.05) << rate;
        EXPECT_NEAR(audiofixtures::dominantFrequency(out, rate24k), 220.0, 5.0) << rate;
    }
}

TEST(TimeStretcher, AtRateOnePassesSamplesUntouched) {
    const auto tone = audiofixtures::tones({220.0}, rate24k, 4800);
    EXPECT_EQ(TimeStretcher::stretched(tone, rate24k, 1, 1.0), tone);
}

// The natural voice's stream: the rate changes while it plays, and what was already put in
// keeps the rate it went in with.
TEST(TimeStretcher, RateChangesWhileItPlays) {
    const auto tone = audiofixtures::tones({220.0}, rate24k, 24000);  // 1 s
    TimeStretcher stretcher(rate24k, 1);
    std::vector<float> out, block(480);
    auto drain = [&] {
        while (size_t taken = stretcher.take(block)) out.insert(out.end(), block.begin(), block.begin() + long(taken));
    };
    stretcher.setRate(1.0);
    stretcher.put(std::span(tone).first(12000));
    drain();
    stretcher.setRate(2.0);
    EXPECT_EQ(stretcher.rate(), 2.0);
    stretcher.put(std::span(tone).subspan(12000));
    drain();
    stretcher.flush();
    drain();
    EXPECT_NEAR(soundingSeconds(out), 0.5 + 0.25, 0.05);
    stretcher.setRate(-1);  // ignored
    EXPECT_EQ(stretcher.rate(), 2.0);
}

// SoundTouch's library turns on flush-to-zero as it loads; this process (which loads it) must
// still compute with IEEE floats: the smallest normal float halved is not zero.
TEST(TimeStretcher, LoadingSoundTouchLeavesFloatsAlone) {
#if defined(__SSE__)
    EXPECT_EQ(_mm_getcsr() & 0x8040u, 0u);
#endif
    volatile float smallest = 1.17549435e-38f;
    EXPECT_GT(smallest / 2, 0.0f);
}

}  // namespace
}  // namespace avfoundation
