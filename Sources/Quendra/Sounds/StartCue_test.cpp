#include "Sources/Quendra/Sounds/StartCue.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace quendra {
namespace {

using Sound = StartCue::Sound;

TEST(StartCue, WhenEachKindPlays) {
    struct Case {
        std::optional<Sound> sound;
        bool afterSpeech;
        bool ready;
        double elapsed;
        bool plays;
    } cases[] = {
        {std::nullopt, false, true, 2.0, false},  // no sound never plays
        {Sound::usual, false, false, 3.0, false}, {Sound::usual, false, true, 0.02, true},
        {Sound::wake, true, true, 0.02, true},    {Sound::wake, true, false, 0.59, false},
        {Sound::wake, true, false, 0.6, true},    {Sound::wake, false, false, 0.6, true},
    };
    for (const auto& c : cases) {
        StartCue cue{c.sound, c.afterSpeech, std::nullopt};
        EXPECT_EQ(cue.shouldPlay(c.ready, c.elapsed, 0.9f), c.plays) << c.elapsed;
    }
}

// A wake start while the user keeps talking waits for 0.15 s below level 0.35; a loud tick
// or one with the microphone not ready starts the quiet over.
TEST(StartCue, AWakeSoundWaitsForQuiet) {
    StartCue cue{Sound::wake, false, std::nullopt};
    EXPECT_FALSE(cue.shouldPlay(true, 0.10, 0.2f));
    EXPECT_EQ(cue.quietSince, 0.10);
    EXPECT_FALSE(cue.shouldPlay(true, 0.20, 0.5f));  // loud
    EXPECT_FALSE(cue.quietSince);
    EXPECT_FALSE(cue.shouldPlay(true, 0.22, 0.1f));
    EXPECT_FALSE(cue.shouldPlay(false, 0.30, 0.1f));  // not ready
    EXPECT_FALSE(cue.quietSince);
    EXPECT_FALSE(cue.shouldPlay(true, 0.32, 0.1f));
    EXPECT_FALSE(cue.shouldPlay(true, 0.46, 0.1f));  // quiet for 0.14 s
    EXPECT_TRUE(cue.shouldPlay(true, 0.48, 0.1f));
}

}  // namespace
}  // namespace quendra

namespace quendra {
namespace {

// The moment a wake sound plays when asked every 0.02 s, the way the dictation asks.
double wakeSoundTime(const std::function<float(double elapsed)>& level) {
    StartCue cue{StartCue::Sound::wake, false, std::nullopt};
    for (int tick = 1; tick <= 100; ++tick) {
        const double elapsed = tick * 0.02;
        if (cue.shouldPlay(true, elapsed, level(elapsed))) return elapsed;
    }
    return -1;
}

TEST(StartCue, AWakeSoundAfterTheWakePhrase) {
    EXPECT_NEAR(wakeSoundTime([](double elapsed) { return elapsed < 0.3 ? 0.6f : 0.1f; }), 0.46, 0.021);
    EXPECT_NEAR(wakeSoundTime([](double) { return 0.5f; }), 0.6, 1e-9);   // talking on
    EXPECT_NEAR(wakeSoundTime([](double) { return 0.1f; }), 0.18, 1e-9);  // quiet from the first tick
}

}  // namespace
}  // namespace quendra
