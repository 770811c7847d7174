/*
 * Runs the microphone test against the fixture's audio hardware and a clock that moves only by
 * desktop.advance. Each case plugs in a device with a prepared sample feed, advances the time and
 * reads levels, seconds and the verdict. The feeds count 16000 samples to a second.
 */
#include "Sources/Quendra/Onboarding/MicTest.hpp"

#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Onboarding/MicVerdict.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using namespace testing::devices;

// Each case gets its own MicTest, not yet started, so a case can look at the idle state or
// subscribe before the first start.
class MicTestTest : public testing::CaptureFixture {
protected:
    // The permission is fixed to granted, so the result depends only on what the test itself
    // gathered.
    MicVerdict verdict() const {
        return decideMicVerdict(test->devices(), PermissionState::granted, test->levels(), test->anySound(),
                                test->seconds());
    }
    std::unique_ptr<MicTest> test = std::make_unique<MicTest>(hardware(), desktop.dispatcher(), store);
};

TEST_F(MicTestTest, AnEmptyChoiceLogsTheSystemDefaultAndZerosTurnSilentAtFourSeconds) {
    add(usb, {std::vector<float>(16000 * 10, 0.0f)});
    hardware().setDefaultInput(usb.uid);
    newLogLines();
    test->start("");
    EXPECT_EQ(newLogLines(), (std::vector<std::string>{"setup mic test started (system default Blue Yeti)"}));
    // 3.85 s lies below the 4 s limit and 4.15 s above it. Both fall between two ticks, so a small
    // rounding of the tick times cannot tip the result.
    desktop.advance(3.85);
    EXPECT_EQ(verdict(), MicVerdict::listening);
    desktop.advance(0.3);
    EXPECT_EQ(verdict(), MicVerdict::silent);
    // About 41 ticks fit into 4.15 s, each adding one level.
    EXPECT_GE(test->levels().size(), 40u);
    EXPECT_FALSE(test->anySound());

    // Starting again without a stop must clear the first run's history.
    test->start(usb.uid);
    EXPECT_EQ(newLogLines(), (std::vector<std::string>{"setup mic test started (usb-uid)"}));
    EXPECT_TRUE(test->levels().empty());
    EXPECT_EQ(test->seconds(), 0);
}

TEST_F(MicTestTest, AVoiceIsHeardAndStopKeepsTheHistory) {
    std::vector<float> tone(16000 * 2);
    // Ten samples up and ten down make a period of 20, a square wave of 800 Hz.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = (i % 20 < 10) ? 0.2f : -0.2f;  // about -14 dBFS
    add(usb, {tone});
    test->start(usb.uid);
    desktop.advance(1.0);
    EXPECT_TRUE(test->anySound());
    EXPECT_GT(test->level(), 0.35f);
    EXPECT_EQ(verdict(), MicVerdict::heard);
    // A copy is needed: levels() returns a reference to the live vector, which would be compared
    // with itself.
    const auto heard = test->levels();
    test->stop();
    EXPECT_FALSE(test->running());
    EXPECT_EQ(test->level(), 0);
    desktop.advance(1.0);
    EXPECT_EQ(test->levels(), heard);
}

TEST_F(MicTestTest, UnpluggingTheOnlyMicrophoneReadsNoDeviceWithinASecondAndPluggingInStartsAfresh) {
    add(usb, {std::vector<float>(16000 * 30, 0.0f)});
    test->start("auto");
    desktop.advance(2.0);
    hardware().removeDevice(usb.uid);
    desktop.advance(1.0);
    EXPECT_EQ(verdict(), MicVerdict::noDevice);
    EXPECT_EQ(test->level(), 0);
    // With the recorder gone the timer goes on, but ticks add no levels.
    const size_t kept = test->levels().size();
    desktop.advance(1.0);
    EXPECT_EQ(test->levels().size(), kept);
    EXPECT_TRUE(test->running());

    add(usb, {std::vector<float>(16000 * 30, 0.0f)});
    desktop.advance(1.0);
    EXPECT_EQ(test->devices().size(), 1u);
    // The simulated time since the start is 5 s by now; a value under 1 shows that the clock was
    // restarted.
    EXPECT_LT(test->seconds(), 1.0);
    EXPECT_LT(test->levels().size(), 10u);
}

TEST_F(MicTestTest, PastTwoMinutesOfAudioTheRecorderIsReplacedWithoutLosingTheHistory) {
    // Each opening of the input plays the feed from its start: a loud first second, then zeros.
    std::vector<float> feed(16000 * 150, 0.0f);
    for (size_t i = 0; i < 16000; ++i) feed[i] = (i % 20 < 10) ? 0.2f : -0.2f;
    add(usb, {feed});
    test->start(usb.uid);
    desktop.advance(119.5);
    // The first recorder is still in use at 119.5 s and has long reached the zeros of its feed.
    EXPECT_EQ(test->level(), 0);
    const size_t before = test->levels().size();
    desktop.advance(2.0);
    EXPECT_GT(test->levels().size(), before);  // nothing cleared, still growing
    EXPECT_GE(test->seconds(), 121.4);
    bool loudAgain = false;  // the new recorder's input started over
    // The search begins at the old size, because the loud first second of the first recorder would
    // otherwise satisfy it.
    for (size_t i = before; i < test->levels().size(); ++i) loudAgain |= test->levels()[i] > 0.35f;
    EXPECT_TRUE(loudAgain);
}

TEST_F(MicTestTest, NoDevicesAtAllIsNoDeviceEvenUnasked) {
    test->start("auto");
    // Five seconds is past the limit for silent, yet the missing device decides.
    desktop.advance(5.0);
    EXPECT_TRUE(test->devices().empty());
    EXPECT_EQ(test->level(), 0);
    EXPECT_TRUE(test->levels().empty());
    EXPECT_EQ(decideMicVerdict(test->devices(), PermissionState::notAsked, test->levels(), false, test->seconds()),
              MicVerdict::noDevice);
}

TEST_F(MicTestTest, RefreshingAnnouncesOnlyAChangedDeviceList) {
    int changes = 0;
    auto subscription = test->subscribeChanges([&] { ++changes; });
    test->refreshDevices();
    EXPECT_EQ(changes, 0);
    // Plugging in alone announces nothing here, since no timer runs; the refresh that follows
    // finds the difference.
    add(usb);
    test->refreshDevices();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(test->devices(), (std::vector<Microphone>{{usb.uid, "Blue Yeti"}}));
    test->refreshDevices();
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace quendra
