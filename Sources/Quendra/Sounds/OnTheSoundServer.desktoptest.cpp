// The sounds on the private sound server of scripts/desktop-test: `quendra --sound-check` hears
// both start sounds move, and the playback's start sound starts at the first try.
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/PulseAudio/PulseAudioOutput.hpp"
#include "Platform/PulseAudio/testing/SoundServerTesting.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Sounds/SoundPlayback.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

using ::testing::HasSubstr;

TEST(SoundsOnTheSoundServer, SoundCheckPasses) {
    SKIP_WITHOUT_SOUND_SERVER();
    testing::TemporaryHome home;
    // Runs the built program and not soundCheck() itself, so the command-line option and the exit
    // status are covered too.
    auto result = foundation::runProcess({QUENDRA_EXECUTABLE, "--sound-check"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
    EXPECT_THAT(result.standardOutput, HasSubstr("twoThree: played sound moving: true (at "));
    // The match runs across the line break, which pins the order of the two styles. The waits of
    // 0.25 s here and 0.07 s below are the check delays worked out from each sound's duration.
    EXPECT_THAT(result.standardOutput, HasSubstr(" s after 0.25 s); never-played sound flagged: true\ntap: "));
    EXPECT_THAT(result.standardOutput, HasSubstr(" s after 0.07 s); never-played sound flagged: true\n"));
}

TEST(SoundsOnTheSoundServer, AStartSoundStartsAtTheFirstTry) {
    SKIP_WITHOUT_SOUND_SERVER();
    testing::TemporaryHome home;
    foundation::RunLoop loop;
    auto output = pulsedesktop::PulseAudioOutput::connect(loop);
    ASSERT_TRUE(output);
    auto& dispatcher = foundation::systemDispatcher();
    SoundPlayback sounds(dispatcher, *output);
    sounds.playStart(SoundStyle::twoThree, false, true);
    // Starts below zero so that both failures show: without a player it stays at -1, and a player
    // that stands still gives 0.
    double moved = -1;
    // Longer than the 0.25 s check delay of twoThree.
    loop.runFor(0.5);
    std::atomic<bool> read{false};
    // The player is read on the playback's own queue. The flag is set after moved is written, so
    // once it reads true the value can be used on this thread.
    sounds.queue().post([&] {
        if (auto player = sounds.startPlayer(SoundStyle::twoThree, true)) moved = player->currentTime();
        read = true;
    });
    loop.runUntil([&] { return read.load(); }, 5);
    EXPECT_GT(moved, 0);
    std::error_code error;
    // A missing log file means nothing was logged and counts as an empty log.
    const std::string log = std::filesystem::exists(appLogFile(), error) ? foundation::readFileText(appLogFile()) : "";
    EXPECT_THAT(log, ::testing::Not(HasSubstr("sound:")));
}

}  // namespace
}  // namespace quendra
