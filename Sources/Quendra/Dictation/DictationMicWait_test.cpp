/*
 * Runs whole recordings on a simulated desktop and clock and judges the microphone wait by its log
 * lines, sounds, notices and final state. Each lines() call is expected to return just what was
 * logged since the previous one, which is why a later check can ask for an empty list. One session
 * serves several microphones in turn, so each recording is cancelled or released before the next
 * press.
 */
#include "Sources/Quendra/Dictation/DictationTestDesktop.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

class DictationMicWaitTest : public DictationFixture {
protected:
    using State = DictationState;
};

// The microphone watch: the start sound once the microphone hears something, one "mic start"
// line naming its warmth and stages, and nothing for a recording that ended before.
TEST_F(DictationMicWaitTest, TheMicrophoneStartLine) {
    // One digit before the point and two after, the form twoDecimals() gives to times under ten
    // seconds.
    const std::string n = "[0-9]\\.[0-9][0-9]s";
    speakingMic(devices::builtIn);
    start();
    press();
    advance(1);
    EXPECT_THAT(lines("mic start"),
                ElementsAre(MatchesRegex("mic start: MacBook Pro Microphone \\(cold; wake word off\\): queue " + n +
                                         ", first buffer " + n + ", first sound " + n + ", start sound " + n +
                                         " after key-down")));
    EXPECT_EQ(sounds.calls, std::vector<std::string>{"start"});
    EXPECT_THAT(notices.micStarts, ElementsAre("MacBook Pro Microphone"));
    session->release().cancelRecording("test");

    add(devices::usb);  // silence only
    settings->microphoneUID.set(devices::usb.uid);
    press();
    // Just short of the 5 s limit, so a silent microphone is not announced yet; the next 0.2 s
    // carries the watch past it.
    advance(4.9);
    EXPECT_THAT(lines("mic start"), IsEmpty());
    advance(0.2);
    EXPECT_THAT(lines("mic start"), ElementsAre(MatchesRegex(".*first sound none, start sound 5\\.0.s after "
                                                             "key-down; no sound within 5 s")));
    session->release().cancelRecording("test");

    coreaudio::MicrophoneFeed headset;
    headset.samples.assign(32000, 0.2f);
    // The gap of 0.5 s between these delays is above the 0.3 s from which the line mentions
    // silence.
    headset.firstBufferDelay = 0.7;
    headset.firstSoundDelay = 1.2;
    add(devices::airPods, headset);
    settings->microphoneUID.set(devices::airPods.uid);
    press();
    advance(2);
    EXPECT_THAT(lines("mic start"),
                ElementsAre(MatchesRegex("mic start: AirPods Pro \\(Bluetooth, cold; wake word off\\): queue " + n +
                                         ", first buffer 0\\.70s, first sound 1\\.20s, start sound 1\\.2.s after "
                                         "key-down; 0\\.50s of silence while the headset switched to its mic")));
    EXPECT_THAT(notices.micStarts.back(), "AirPods Pro (Bluetooth)");
    session->release().cancelRecording("test");

    // The silent microphone is released at 1.6 s, before it counts as ready. The 6 s that follow
    // would bring out a late line or start sound if the watch had outlived the recording.
    sounds.calls.clear();
    settings->microphoneUID.set(devices::usb.uid);
    press();
    advance(1.6);
    release();
    advance(6);
    EXPECT_THAT(lines("mic start"), IsEmpty());
    EXPECT_THAT(sounds.calls, ElementsAre("stop"));
}

TEST_F(DictationMicWaitTest, AMicrophoneThatCannotOpenEndsTheRecordingWithItsError) {
    coreaudio::MicrophoneFeed feed;
    feed.openStatus = 2003329396;
    add(devices::usb, feed);
    settings->microphoneUID.set(devices::usb.uid);
    start();
    press();
    // Time for several 20 ms ticks, so the single log line expected below also shows that the
    // watch stopped at the first error.
    advance(0.1);
    EXPECT_THAT(lines("microphone failed"), ElementsAre("microphone failed to start: OSStatus 2003329396"));
    EXPECT_EQ(delivery.statusNote, "Mic error: OSStatus 2003329396");
    EXPECT_EQ(session->core().state, State::idle());
    EXPECT_THAT(bar.calls.back(), "hide");
    EXPECT_THAT(sounds.calls, IsEmpty());
}

}  // namespace
}  // namespace quendra::testing
