// The in-memory output's pace: real playback's time, or done at once as with no device.
#include "Platform/AVFoundation/Playback/MemoryPlayback.hpp"

#include "Platform/Foundation/ManualRunLoop.hpp"

#include <gtest/gtest.h>

namespace avfoundation {
namespace {

class MemoryPlaybackPace : public ::testing::Test {
protected:
    AudioBuffer seconds(double length) {
        return AudioBuffer{std::vector<float>(static_cast<size_t>(length * 16000), 0.25f), 16000, 1};
    }
    // A player given buffers of 1 s and 2 s (done records 1, then 2) and playing, beside a sound
    // of `soundSeconds` (played records whether it finished).
    void startTwoBuffersAndASound(double soundSeconds) {
        player = output.makePlayer();
        player->schedule(seconds(1), [&] { done.push_back(1); });
        player->schedule(seconds(2), [&] { done.push_back(2); });
        player->play();
        output.playSound(seconds(soundSeconds), 1, [&](bool finished) { played = finished; });
    }
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
    MemoryAudioOutput output{loop, clock};
    std::unique_ptr<TimePitchPlayer> player;
    std::vector<int> done;
    bool played = false;
};

TEST_F(MemoryPlaybackPace, InRealTimeABufferAndASoundTakeTheirDuration) {
    startTwoBuffersAndASound(0.5);
    loop.advance(0.4);
    EXPECT_TRUE(done.empty());
    EXPECT_FALSE(played);
    loop.advance(0.7);
    EXPECT_EQ(done, std::vector<int>{1});
    EXPECT_TRUE(played);
    loop.advance(1.95);
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
}

TEST_F(MemoryPlaybackPace, AtOnceEveryBufferIsPlayedInOrderWithoutTheClockMoving) {
    output.setPace(MemoryAudioOutput::Pace::atOnce);
    startTwoBuffersAndASound(3);
    const double start = clock.monotonicSeconds();
    loop.run();
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
    EXPECT_TRUE(played);
    EXPECT_EQ(clock.monotonicSeconds(), start);
    // A paused player plays nothing, and what stop() drops is logged as not finished.
    player->pause();
    player->schedule(seconds(1), [&] { done.push_back(3); });
    loop.run();
    EXPECT_EQ(done.size(), 2u);
    player->stop();
    loop.run();
    EXPECT_EQ(done, (std::vector<int>{1, 2, 3}));  // a dropped buffer's completion runs too
    ASSERT_EQ(output.playerLog().size(), 3u);
    EXPECT_TRUE(output.playerLog()[1].finished);
    EXPECT_FALSE(output.playerLog()[2].finished);
}

}  // namespace
}  // namespace avfoundation
