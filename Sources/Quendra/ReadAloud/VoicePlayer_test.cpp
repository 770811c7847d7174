// The natural-voice player on the recording output, under a clock that moves only when told.
#include "Sources/Quendra/ReadAloud/VoicePlayer.hpp"

#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/ReadAloud/FakeOutput.hpp"
#include "Sources/Quendra/ReadAloud/PocketReadScenarios.hpp"

#include <gmock/gmock.h>

#include <numeric>

namespace quendra {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Every sample holds the tag, so a test can tell buffers apart by number. The default 1920 samples
// last 0.08 s at 24 kHz.
std::vector<float> buffer(float tag, size_t samples = 1920) { return std::vector<float>(samples, tag); }

// The members' order matters: the player refers to the clock, the loop, the output and the lines,
// so it is declared after them and destroyed before them. Its destructor still reaches into the
// output.
class VoicePlayerTest : public ::testing::Test {
protected:
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
    FakeOutput output{loop};
    std::vector<std::string> lines;
    VoicePlayer player{output, loop, clock, [this](const std::string& line) { lines.push_back(line); }};
    int done = 0;

    void begin() { player.begin([this] { ++done; }); }
    void drain() { loop.runPending(); }
    // Completions are only posted to the loop, so the player learns that a buffer has played when
    // the loop is drained.
    void playAll() {
        output.playAll();
        drain();
    }
    void later(double seconds) {
        clock.advance(seconds);
        drain();
    }
    // Buffers first...last, tagged with their numbers; `sentences` are the ones that start one.
    void schedule(int first, int last, std::vector<int> sentences) {
        for (int tag = first; tag <= last; ++tag)
            player.schedule(buffer(float(tag)), {},
                            std::find(sentences.begin(), sentences.end(), tag) != sentences.end());
    }
    // What was heard after the first `count` buffers, which leaves out the part before a cut.
    std::vector<float> heardAfter(size_t count) const {
        return std::vector<float>(output.heard.begin() + static_cast<std::ptrdiff_t>(count), output.heard.end());
    }
    std::vector<std::string> linesWith(const std::string& part) const {
        std::vector<std::string> found;
        for (const auto& line : lines)
            if (line.find(part) != std::string::npos) found.push_back(line);
        return found;
    }
};

TEST_F(VoicePlayerTest, TwelveBuffersAreHeardOnceInOrderAndTheReadEndsOnce) {
    begin();
    schedule(1, 12, {1, 7});
    player.allScheduled = true;
    playAll();
    // The read has already ended inside playAll(); this extra call shows that onDone does not run
    // again.
    player.finishIfDone();
    std::vector<float> all(12);
    std::iota(all.begin(), all.end(), 1.0f);
    EXPECT_THAT(output.heard, ElementsAreArray(all));
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(output.running);
}

// Buffers 1 to 6 (sentence one) play, 2 s pass, 7 to 9 play (sentence two is cut after 9).
TEST_F(VoicePlayerTest, ARouteChangeGoesBackToTheStartOfTheCutSentenceOnly) {
    for (const bool watchdogFirst : {false, true}) {
        SCOPED_TRACE(watchdogFirst ? "after a watchdog restart" : "a change notice alone");
        output.heard.clear();
        lines.clear();
        done = 0;
        begin();
        schedule(1, 12, {1, 7});
        player.allScheduled = true;
        output.play(6);
        drain();
        // Takes sentence one out of the 1.5 s replay window, so only sentence two may come back.
        later(2);
        output.play(3);
        drain();
        const size_t before = output.heard.size();
        if (watchdogFirst) {
            // The output stops without a notice here, so the watchdog tick has to find out by
            // itself.
            output.silentStop();
            player.checkProgress();
            drain();
            output.play(1);
            drain();
            // Only 1 s after the watchdog's restart, so the device change counts as a recent
            // restart and the replay window reaches back before the first one.
            later(1);
        }
        output.deviceChange();
        drain();
        playAll();
        const auto after = heardAfter(before);
        // In the watchdog pass, the first restart brings back 7 to 9 and only 7 plays before the
        // device change. The second restart brings 7 back again, so it is heard twice.
        if (watchdogFirst)
            EXPECT_THAT(after, ElementsAre(7, 7, 8, 9, 10, 11, 12));
        else
            EXPECT_THAT(after, ElementsAre(7, 8, 9, 10, 11, 12));
        EXPECT_EQ(done, 1);
        // Three buffers of 0.08 s make 0.24 s, logged as 0.2s. The watchdog pass logs a second
        // line for its single replayed buffer, hence Contains.
        EXPECT_THAT(linesWith("going back"),
                    ::testing::Contains("read aloud voice: going back to the start of the sentence that was cut (0.2s "
                                        "of audio played again)"));
        // The count is logged before the replay refills the queue: 10 to 12 are waiting in the
        // plain pass, 8 to 12 in the watchdog pass.
        EXPECT_THAT(linesWith("stopped by itself"),
                    ElementsAre("read aloud voice: the audio output stopped by itself (the device changed); starting "
                                "it again with the " +
                                std::string(watchdogFirst ? "5" : "3") + " buffers waiting"));
    }
}

// One whole sentence of 12 played, a second one of 6 waiting, then the output goes: the first
// sentence ended within the last 1.5 s, so it plays again.
TEST(VoicePlayerTrials, AChangeRightAfterASentenceEndedPlaysItAgainAndTheReadStillEnds) {
    struct Case {
        bool notice, deadOutput;
    };
    for (const auto& [notice, deadOutput] : std::vector<Case>{{true, false}, {false, false}, {true, true}}) {
        SCOPED_TRACE(std::string(notice ? "notice" : "silent") + (deadOutput ? ", dead output" : ""));
        const auto trial = pocketDeviceChangeTrial(notice, deadOutput, pocketTestBuffer(0.1f));
        EXPECT_TRUE(trial.ended);
        EXPECT_LT(trial.secondsAfter, 3);
        if (!deadOutput) {
            // 12 buffers played, the same 12 again and the 6 that were waiting make 30.
            EXPECT_EQ(trial.played, 30);
        }
    }
}

TEST_F(VoicePlayerTest, AStalledOutputIsSkippedThirtySecondsOnNotOneSecondOn) {
    begin();
    int skipped = 0;
    for (int index = 0; index < 54; ++index) player.schedule(buffer(1), {}, index == 0);
    playAll();
    // From here on buffers are taken but not reported as played, while the output still says it is
    // running.
    output.swallow = true;
    for (int index = 0; index < 6; ++index) player.schedule(buffer(2), [&] { ++skipped; }, false);
    player.allScheduled = true;
    // 1 s of silence is under the limit of 5.08 s: the first buffer's 0.08 s plus 5 s of grace.
    later(1);
    player.checkProgress();
    drain();
    EXPECT_EQ(done, 0);
    // Now 31 s have passed since the six buffers were scheduled into an empty queue, which is
    // where the silence is counted from.
    later(30);
    player.checkProgress();
    drain();
    EXPECT_EQ(done, 1);
    // Skipping runs the callbacks too, so a caller that counts buffers still reaches its total.
    EXPECT_EQ(skipped, 6);
    EXPECT_THAT(linesWith("stalled"),
                ElementsAre("read aloud voice: playback stalled: nothing played for 31.0s, 6 buffers (0.5s) waiting, "
                            "output running; skipping them and restarting the output"));
}

TEST_F(VoicePlayerTest, SlowGenerationIsNoStall) {
    begin();
    for (int index = 0; index < 20; ++index) {
        player.schedule(buffer(1), {}, index == 0);
        later(0.08);
        output.playAll();
        drain();
    }
    // Longer than the grace, but with nothing waiting the tick returns early, so the output keeps
    // its one start.
    later(5);
    player.checkProgress();
    drain();
    EXPECT_EQ(done, 0);
    EXPECT_EQ(output.starts, 1);
    // Setting the flag ends nothing by itself. Since the last buffer has already played, no
    // completion is left to notice it and finishIfDone() has to be called.
    player.allScheduled = true;
    player.finishIfDone();
    EXPECT_EQ(done, 1);
}

TEST_F(VoicePlayerTest, TheRateRisesWithTheAudioWaitingAndOnlyAboveNormalSpeed) {
    struct Case {
        double speed, waitingSeconds, rate;
    };
    // The three cases lie on the slope, under the 0.3 s floor and above the 1 s mark. On the
    // slope, 1 + 0.3 * 0.35 / 0.7 = 1.15.
    for (const auto& [speed, waitingSeconds, rate] : std::vector<Case>{{1.3, 0.65, 1.15}, {1.3, 0.2, 1.0}, {1.3, 1.2, 1.3}}) {
        player.speed = speed;
        begin();
        player.schedule(buffer(1, size_t(waitingSeconds * 24000)), {}, true);
        EXPECT_NEAR(output.rate, rate, 1e-9) << waitingSeconds;
        player.allScheduled = true;
        // The first buffer is still waiting, so this does not end the read, and the next
        // schedule() sets the rate anew with the flag on.
        player.finishIfDone();
        // Fully scheduled: the whole speed.
        player.schedule(buffer(1), {}, false);
        EXPECT_NEAR(output.rate, speed, 1e-9);
        player.stop();
    }
    for (const double speed : {1.0, 0.85}) {
        player.speed = speed;
        begin();
        // Cleared after begin(), so the check covers only what scheduling and playing do.
        output.rates.clear();
        player.schedule(buffer(1, 24000), {}, true);
        player.allScheduled = true;
        playAll();
        // At normal speed and below applyRate() returns before it calls setRate(); the output
        // learns the speed from prepare() alone.
        EXPECT_THAT(output.rates, ElementsAre()) << speed;
        EXPECT_EQ(output.prepared, speed);
    }
}

TEST_F(VoicePlayerTest, AnEmptyBufferTakesNoIdAndCompletionsOfAnOlderReadAreIgnored) {
    begin();
    player.schedule({}, {}, true);
    EXPECT_TRUE(output.queue.empty());
    int played = 0;
    player.schedule(buffer(1), [&] { ++played; }, true);
    // Copied out now, because it is to run after the second begin() has raised the run number.
    auto stale = output.queue.front().done;
    begin();
    stale();
    drain();
    EXPECT_EQ(played, 0);
    // Had the old completion counted, its 0.08 s would have been taken off a total that begin()
    // had already set to 0.
    EXPECT_DOUBLE_EQ(player.waitingSeconds(), 0);
}

TEST_F(VoicePlayerTest, AFailingStartIsThrownAndStartsNoWatchdog) {
    struct Refusing final : VoiceOutput {
        bool isRunning() const override { return false; }
        void start() override { throw std::runtime_error("no sound server answers"); }
        void stop() override {}
        void schedule(std::vector<float>, std::function<void()>) override {}
        void prepare(double) override {}
        void setRate(double) override {}
    } refusing;
    VoicePlayer refused(refusing, loop, clock, [this](const std::string& line) { lines.push_back(line); });
    EXPECT_THROW(refused.begin([] {}), std::runtime_error);
    EXPECT_FALSE(refused.reading());
    // begin() sets the timer only after start() has returned. The fixture's own player never
    // begins here, so the loop holds no timer at all.
    EXPECT_FALSE(loop.secondsToNextTimer());
}

}  // namespace
}  // namespace quendra
