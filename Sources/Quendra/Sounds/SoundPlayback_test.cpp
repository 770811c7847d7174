/*
 * Runs SoundPlayback on a manual dispatcher and an in-memory audio output, so queued plays and
 * delayed checks happen only as a test advances the time. setWavePlayers chooses how the output's
 * players behave: starting, never starting, or none at all. Results are read from the waves the
 * output recorded and from the log text, where silence is as much a result as a message.
 */
#include "Sources/Quendra/Sounds/SoundPlayback.hpp"

#include "Platform/AVFoundation/Playback/MemoryPlayback.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "Sources/Quendra/Sounds/SoundCheck.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Players = avfoundation::MemoryAudioOutput::WavePlayers;

class SoundPlaybackTest : public testing::SettingsFixture {
protected:
    // The search resumes one character after each hit, so the text may stand anywhere in a log
    // line and a prefix counts every message that begins with it.
    size_t countOf(const std::string& line) {
        const std::string log = logText();
        size_t count = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++count;
        return count;
    }

    // Declared first because the output and the playback are built from it; members are destroyed
    // in reverse order.
    foundation::ManualDispatcher dispatcher;
    avfoundation::MemoryAudioOutput output{dispatcher.mainLoop(), dispatcher.clock()};
    SoundPlayback sounds{dispatcher, output};
};

TEST_F(SoundPlaybackTest, ASoundThatStartsIsCheckedQuietly) {
    sounds.playStart(SoundStyle::twoThree, true, false);
    // One second takes in the check, due 0.25 s after the play. The 26460 samples are 0.6 s at
    // 44,100 Hz.
    dispatcher.advance(1);
    ASSERT_EQ(output.playedWaves().size(), 1u);
    EXPECT_EQ(output.playedWaves()[0], (avfoundation::MemoryAudioOutput::PlayedWave{26460, 0}));  // muted
    EXPECT_THAT(logText(), Not(HasSubstr("sound:")));
}

TEST_F(SoundPlaybackTest, ASilentPlayerIsPlayedOnceMore) {
    output.setWavePlayers(Players::neverStarting);
    sounds.playStop(SoundStyle::tap);
    // The first check falls 0.072 s after the play and the second 0.072 s after the replay, so
    // five seconds leave ample room for a third try to show.
    dispatcher.advance(5);
    EXPECT_EQ(output.playedWaves().size(), 2u);  // never a third try
    EXPECT_EQ(countOf("sound: stop sound did not start, playing it again"), 1u);
    EXPECT_EQ(countOf("sound: stop sound did not play on the second try either"), 1u);

    output.setWavePlayers(Players::starting);
    sounds.playStart(SoundStyle::chime, false, true);
    dispatcher.advance(5);
    EXPECT_EQ(countOf("sound: start sound"), 0u);
}

TEST_F(SoundPlaybackTest, ANewerPlayOfTheSameSoundReplacesTheCheck) {
    output.setWavePlayers(Players::neverStarting);
    sounds.playStart(SoundStyle::chime, false, false);
    // Still before the first check at 0.25 s, so the second play takes over the key while that
    // check is waiting.
    dispatcher.advance(0.1);
    output.setWavePlayers(Players::starting);
    sounds.playStart(SoundStyle::chime, false, false);
    dispatcher.advance(2);
    EXPECT_EQ(output.playedWaves().size(), 2u);  // the first player's check found it replaced
    EXPECT_THAT(logText(), Not(HasSubstr("sound:")));
    // The expectation sits in a posted closure, so it counts only if the advance(0) below runs it.
    dispatcher.mainLoop().post([this] { EXPECT_NE(sounds.startPlayer(SoundStyle::chime, false), nullptr); });
    dispatcher.advance(0);
}

TEST_F(SoundPlaybackTest, CuesAreMadeOnceByName) {
    sounds.playCue("cue-cleared", clearedCueNotes());
    // Same name with other tones: the kept data is played again, hence 7056 samples twice (2646
    // for 0.06 s plus 4410 for 0.1 s).
    sounds.playCue("cue-cleared", privacyCueNotes());
    sounds.playCue("cue-privacy", privacyCueNotes());
    dispatcher.advance(1);
    const auto played = output.playedWaves();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].sampleCount, 7056u);
    EXPECT_EQ(played[1].sampleCount, 7056u);
    EXPECT_EQ(played[2].sampleCount, size_t(6174 + 6174 + 9702));
    EXPECT_THAT(logText(), Not(HasSubstr("sound:")));  // cues are not checked
}

TEST_F(SoundPlaybackTest, NoPlayerMeansNoSound) {
    output.setWavePlayers(Players::none);
    sounds.playStart(SoundStyle::twoThree, false, false);
    // Starts at -1 so that a value of 0 or more proves the completion ran even though no player
    // was made.
    double prewarmed = -1;
    sounds.prewarm(SoundStyle::glass, [&](double seconds) { prewarmed = seconds; });
    dispatcher.advance(1);
    EXPECT_TRUE(output.playedWaves().empty());
    EXPECT_GE(prewarmed, 0);
    EXPECT_THAT(logText(), Not(HasSubstr("sound:")));
}

TEST_F(SoundPlaybackTest, SoundCheck) {
    std::vector<std::string> lines;
    auto print = [&](const std::string& line) { lines.push_back(line); };
    EXPECT_TRUE(soundCheck(output, dispatcher.mainLoop(), print));
    ASSERT_EQ(lines.size(), 2u);
    // The waits agree with checkDelay: 0.6 s of sound gives the 0.25 s cap, and tap's 0.12 s gives
    // 0.072, shown as 0.07 in the second place.
    EXPECT_EQ(lines[0], "twoThree: played sound moving: true (at 0.250 s after 0.25 s); never-played sound flagged: true");
    EXPECT_EQ(lines[1], "tap: played sound moving: true (at 0.072 s after 0.07 s); never-played sound flagged: true");

    lines.clear();
    output.setWavePlayers(Players::neverStarting);
    EXPECT_FALSE(soundCheck(output, dispatcher.mainLoop(), print));
    EXPECT_THAT(lines[0], HasSubstr("moving: false (at 0.000 s"));

    lines.clear();
    output.setWavePlayers(Players::none);
    EXPECT_FALSE(soundCheck(output, dispatcher.mainLoop(), print));
    EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace quendra
