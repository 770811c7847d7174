// The first dictation's preparation and "--first-use-check" in memory: the summary, the three
// verdicts at their limits, and the whole check over the generated recognizer set and the
// in-memory sound output (its players start, never start, or the model does not load).
#include "Sources/Quendra/Shell/FirstUse.hpp"

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Sounds/SoundPlayback.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra::testing {
namespace {

using ::testing::ElementsAre;
using velomir::AsrModelVersion;

// Covers the rounding as well: 0.1904 s becomes 190.4 ms and prints as 190, 0.0141 s prints as 14
// ms and 2.84 s as 2.8s. A failed record without an error text says "unknown", and neither of its
// model times appears.
TEST(FirstUseSummary, NamesTheModelAndSaysWhatFailed) {
    FirstUse::Preparation ready;
    ready.modelSeconds = 2.84;
    ready.firstRunSeconds = 0.1904;
    ready.soundSeconds = 0.0141;
    ready.modelName = "Parakeet v3";
    EXPECT_EQ(ready.summary(), "sounds 14 ms, Parakeet v3 ready 2.8s, first run 190 ms");
    FirstUse::Preparation failed;
    failed.failed = true;
    failed.soundSeconds = 0.002;
    failed.modelName = "Parakeet Ultra";
    EXPECT_EQ(failed.summary(), "sounds 2 ms, Parakeet Ultra not loaded (unknown)");
    failed.error = "Couldn't download the speech model";
    EXPECT_EQ(failed.summary(), "sounds 2 ms, Parakeet Ultra not loaded (Couldn't download the speech model)");
}

// The limits themselves pass: 30 ms of blocking, and a first transcription of 200 ms against 100
// ms, since 1.5 * 100 + 50 = 200. One millisecond more fails.
TEST(FirstUseVerdicts, EachFailsJustPastItsLimit) {
    EXPECT_EQ(FirstUse::mainThreadVerdict(30), "ok");
    EXPECT_EQ(FirstUse::mainThreadVerdict(31), "FAIL (>30 ms)");
    struct Sound {
        double first, second;
        bool ok;
    };
    // 350 against 100 is exactly the 250 ms allowed. The rows with -1 fail only through the sign
    // check, since 5 <= 249 and -1 <= 255 would both hold.
    for (const Sound& row : {Sound{350, 100, true}, Sound{400, 100, false}, Sound{5, -1, false}, Sound{-1, 5, false}})
        EXPECT_EQ(FirstUse::startSoundVerdict(row.first, row.second) == "ok", row.ok) << row.first << " " << row.second;
    EXPECT_EQ(FirstUse::startSoundVerdict(400, 100), "FAIL (first > second + 250 ms, or never)");
    EXPECT_EQ(FirstUse::transcriptionVerdict(200, 100), "ok");
    EXPECT_EQ(FirstUse::transcriptionVerdict(201, 100), "FAIL (first > 1.5x second + 50 ms)");
}

// Runs the real check on the in-memory desktop, with a transcriber whose model set is either
// generated under the temporary home or refused by an exception.
class FirstUseCheck : public ::testing::Test {
protected:
    std::vector<std::string> check(AsrModelVersion version = AsrModelVersion::v3) {
        auto transcriber = std::make_shared<Transcriber>(version, [this](AsrModelVersion wanted) {
            // Thrown while the transcriber obtains its model set, so it surfaces from load() and
            // becomes the error in the preparation's record.
            if (modelFails) throw std::runtime_error("Couldn't download the speech model");
            return velomir::testing::makeScriptedModelSet(home.root() / "set", wanted);
        });
        std::vector<std::string> printed;
        // The Environment is a temporary that lasts for this call; what it refers to belongs to
        // the fixture and outlives it.
        passed = FirstUse::check({desktop.dispatcher().mainLoop(), desktop.dispatcher().clock(), *work, sounds},
                                 transcriber, [] { return SoundStyle::twoThree; },
                                 [&printed](const std::string& line) { printed.push_back(line); });
        return printed;
    }

    TemporaryHome home;
    desktop::MemoryDesktop desktop;
    // The sounds and the work queue are made from the desktop, so it has to be declared before
    // them; members are destroyed in reverse order, which takes it down after both.
    SoundPlayback sounds{desktop.dispatcher(), desktop.audioOutput()};
    std::shared_ptr<foundation::Executor> work = desktop.dispatcher().makeSerialQueue("first use");
    bool modelFails = false;
    bool passed = false;
};

// The times can be compared exactly because they come from the memory dispatcher's clock. The 5 ms
// is one pause of timeStartSound: the first poll finds the player not yet advanced, and the poll
// after the 0.005 s wait finds it playing.
TEST_F(FirstUseCheck, TheGeneratedModelAndPlayingSoundsPass) {
    EXPECT_THAT(check(), ElementsAre("launch preparation: 0.00s (sounds 0 ms, Parakeet v3 ready 0.0s, first run 0 ms)",
                                     "start sound: main thread blocked 0 ms ok; playing after 5 ms, a second one "
                                     "after 5 ms ok",
                                     "transcription: first 0 ms, second 0 ms ok", "first-use-check: PASS"));
    EXPECT_TRUE(passed);
    // Both start sounds were handed over muted.
    ASSERT_EQ(desktop.audioOutput().playedWaves().size(), 2u);
    EXPECT_EQ(desktop.audioOutput().playedWaves()[0].volume, 0.0f);
}

// Both timings give up and keep their initial -1, which is printed as it stands. The
// transcriptions still run after the failed sounds, hence four lines.
TEST_F(FirstUseCheck, AStartSoundThatNeverPlaysFailsAfterTenSeconds) {
    desktop.audioOutput().setWavePlayers(avfoundation::MemoryAudioOutput::WavePlayers::neverStarting);
    const auto printed = check();
    // Asserted, not just expected, because the lines are indexed below.
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[1], "start sound: main thread blocked 0 ms ok; playing after -1 ms, a second one after -1 ms "
                          "FAIL (first > second + 250 ms, or never)");
    EXPECT_EQ(printed[3], "first-use-check: FAIL");
    EXPECT_FALSE(passed);
}

// The version passed in decides the name in the line. No wave was played, because check returns
// before its first timeStartSound.
TEST_F(FirstUseCheck, AModelThatDoesNotLoadStopsTheCheckThere) {
    modelFails = true;
    EXPECT_THAT(check(AsrModelVersion::ultra),
                ElementsAre("first-use-check: speech model failed to load: sounds 0 ms, Parakeet Ultra not loaded "
                            "(Couldn't download the speech model)"));
    EXPECT_FALSE(passed);
    EXPECT_TRUE(desktop.audioOutput().playedWaves().empty());
}

}  // namespace
}  // namespace quendra::testing
