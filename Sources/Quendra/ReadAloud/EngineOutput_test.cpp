// The natural voice's output on the in-memory audio output.
#include "Sources/Quendra/ReadAloud/EngineOutput.hpp"

#include "Platform/AVFoundation/Playback/MemoryPlayback.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"

#include <gmock/gmock.h>

#include <cstdlib>

namespace quendra {
namespace {

// The loop and the audio output both use clock, so it is declared first. TearDown clears the
// variable so that a silent run does not leak into the next test.
class EngineOutputTest : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv("QUENDRA_SILENT"); }
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
    avfoundation::MemoryAudioOutput audio{loop, clock};
};

TEST_F(EngineOutputTest, TheSpeedStageIsPutInAndTakenOutOnlyWhileStopped) {
    EngineOutput output(audio);
    struct Step {
        double rate;
        std::optional<double> stretch;
    };
    // One output goes through the rates in turn, so the last step checks that returning to 1.0
    // removes the stage which 1.3 had left.
    for (const auto& [rate, stretch] : std::vector<Step>{{1.0, std::nullopt}, {1.15, 1.15}, {1.3, 1.3}, {1.0, std::nullopt}}) {
        output.prepare(rate);
        EXPECT_EQ(output.stretch(), stretch) << rate;
    }
    output.setRate(1.2);
    EXPECT_EQ(output.stretch(), std::nullopt);  // no stage: nothing changes
    output.prepare(1.15);
    output.start();
    output.prepare(1.0);
    EXPECT_EQ(output.stretch(), 1.15);  // running: the graph stays
    output.setRate(1.3);
    int done = 0;
    // 2400 samples at 24000 a second last 0.1 s, so advancing one second is ample for the
    // completion.
    output.schedule(std::vector<float>(2400, 0.5f), [&] { ++done; });
    loop.advance(1);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(audio.playerLog().size(), 1u);
    EXPECT_FLOAT_EQ(audio.playerLog()[0].rate, 1.3f);
}

TEST_F(EngineOutputTest, SilentPlaysAtVolumeZeroAndStillCompletes) {
    for (const char* silent : {"1", "yes"}) {
        ::setenv("QUENDRA_SILENT", silent, 1);
        // The variable is read in the constructor, so each value needs its own output; a fresh
        // audio object also keeps the player log at one entry.
        avfoundation::MemoryAudioOutput fresh(loop, clock);
        EngineOutput output(fresh);
        output.start();
        int done = 0;
        output.schedule(std::vector<float>(2400, 0.5f), [&] { ++done; });
        // The empty buffer's callback would add 10, so a final count of 1 shows that it never ran.
        output.schedule({}, [&] { done += 10; });
        loop.advance(1);
        EXPECT_EQ(done, 1) << silent;
        ASSERT_EQ(fresh.playerLog().size(), 1u);
        EXPECT_TRUE(fresh.playerLog()[0].finished);
        EXPECT_EQ(fresh.playerLog()[0].volume, std::string(silent) == "1" ? 0.0f : 1.0f) << silent;
    }
}

TEST_F(EngineOutputTest, OnlyBuffersPlayedBackCompleteAndADeviceChangeIsReported) {
    EngineOutput output(audio);
    int interrupted = 0, done = 0;
    output.interrupted = [&] { ++interrupted; };
    output.start();
    // One second of sound, stopped before any time passes; advancing two seconds would let the
    // completion through if stop had not invalidated it.
    output.schedule(std::vector<float>(24000, 0.5f), [&] { ++done; });
    output.stop();
    loop.advance(2);
    EXPECT_EQ(done, 0);  // dropped by stop

    output.start();
    output.schedule(std::vector<float>(24000, 0.5f), [&] { ++done; });
    // The device change stops the player and drops the pending buffer, so interrupted is called
    // once and done stays at 0.
    audio.changeDevice();
    loop.advance(2);
    EXPECT_EQ(interrupted, 1);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(output.isRunning());

    // A player that cannot start makes start throw, so callers have to be ready for the exception.
    audio.setPlayerStartFailure("no sound server answers");
    EXPECT_THROW(output.start(), std::runtime_error);
}

}  // namespace
}  // namespace quendra
