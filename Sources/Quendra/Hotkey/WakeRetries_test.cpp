/*
 * Checks the wake check's retry and pause rules with made-up samples and short transcripts, then
 * the Listener's decision on a whole segment and its log notes. The audio cases sit on either side
 * of each threshold, so a changed constant shows up as a failing row.
 */
#include "Sources/Quendra/Hotkey/WakeRetries.hpp"

#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace quendra {
namespace {

// Command phrases that begin with the wake word; a transcript such as "Power done." must not wake.
const std::vector<std::string> kOthers{"power done",   "power send",  "power read",
                                       "power cancel", "power clear", "power never mind"};

// A sine whose peak is `peak`, then `silence` samples of nothing.
std::vector<float> tone(float peak, size_t samples, size_t silence = 0, float endPeak = 0) {
    std::vector<float> out;
    for (size_t i = 0; i < samples; ++i) out.push_back(peak * float(std::sin(0.2 * double(i))));
    // The sine starts again at the end level; the default level of 0 gives true silence.
    for (size_t i = 0; i < silence; ++i) out.push_back(endPeak * float(std::sin(0.2 * double(i))));
    return out;
}

TEST(WakeRetriesTest, QuietStretchesAreBoostedToMinus20DB) {
    std::vector<float> stretch(1600, 0.0f);
    stretch[10] = 0.00316f;  // -50 dB
    stretch[11] = -0.001f;
    auto boost = boostQuietSpeech(stretch);
    ASSERT_TRUE(boost);
    EXPECT_NEAR(boost->gain, 31.6, 0.05);
    EXPECT_NEAR(boost->peakDB, -50, 0.01);
    EXPECT_NEAR(boost->boostedPeakDB, -20, 0.01);
    // A negative sample keeps its sign and gets the same gain as the peak.
    EXPECT_NEAR(boost->samples[11], -0.001f * boost->gain, 1e-7);
    // The peak is now -66 dB; full gain would be 200, so the cap of 60 leaves it at 0.03, which is
    // -30.46 dB.
    stretch[10] = 0.0005f;
    stretch[11] = 0;
    boost = boostQuietSpeech(stretch);
    ASSERT_TRUE(boost);
    EXPECT_EQ(boost->gain, 60.0f);  // capped
    EXPECT_NEAR(boost->boostedPeakDB, -30.46, 0.01);
    // One lies under the lower limit of -80 dB, the other over the upper limit of -45 dB.
    for (float peak : {0.0000316f, 0.01f}) {  // -90 dB, -40 dB
        stretch[10] = peak;
        EXPECT_FALSE(boostQuietSpeech(stretch)) << peak;
    }
    EXPECT_FALSE(boostQuietSpeech({}));
}

TEST(WakeRetriesTest, PartWordsAndTheirRetries) {
    CommandWord::ScopedOverride word{"Power"};
    // All four have at most 4 characters, so they pass by length alone.
    for (const char* text : {"o", "Pow.", "Ow", "Powe"}) EXPECT_TRUE(heardPartWord(text, "Power", -6)) << text;
    // Five letters that do not begin the phrase, then two words, then no word at all.
    for (const char* text : {"Hello.", "Oh no.", ""}) EXPECT_FALSE(heardPartWord(text, "Power", -6)) << text;
    EXPECT_FALSE(heardPartWord("o", "Power", -50));
    EXPECT_TRUE(heardPartWord("heyquen", "Hey Quenny", -6));  // the start of the letters

    using Text = std::optional<std::string>;
    struct Row { Text text; Text previous; bool wakes; };
    // "Tower." passes as a loose hearing. "Power. Yes." has an allowed length but fails because
    // the stretch before already held the phrase; an empty earlier text does not get in the way.
    const Row rows[] = {
        {"Power.", {}, true},
        {"Power o.", {}, true},
        {"Tower.", {}, true},
        {"o", {}, false},
        {"Powers.", {}, false},
        {"Power done.", {}, false},
        {"More power. Yes.", {}, false},
        {"Power to the people.", {}, false},
        {"Power. Yes.", "I need more power.", false},
        {"Power.", "", true},
        {std::nullopt, {}, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(partWordRetryWakes(row.text, "Power", kOthers, row.previous), row.wakes) << row.text.value_or("nil");
}

TEST(WakeRetriesTest, APauseIsTheLast120msFarBelowTheSpeech) {
    EXPECT_FALSE(endsInPause(tone(0.3f, 2000)));           // too short
    // Silence has no frame above -60 dB, so there is no speech for a pause to follow.
    EXPECT_FALSE(endsInPause(std::vector<float>(8000)));   // silence only
    // 1920 samples are exactly the six frames that must be quiet.
    EXPECT_TRUE(endsInPause(tone(0.3f, 6400, 1920)));      // 120 ms of silence
    // An end just 15 dB below the tone misses the required drop of 20 dB.
    EXPECT_FALSE(endsInPause(tone(0.3f, 6400, 1920, 0.3f * std::pow(10.0f, -15.0f / 20))));
    // 1600 samples fill five frames, so the sixth from the end still holds the tone.
    EXPECT_FALSE(endsInPause(tone(0.3f, 6400, 1600)));     // only 100 ms
    EXPECT_TRUE(wakeAloneBeforePause("Power.", "Power", kOthers, true));
    EXPECT_TRUE(wakeAloneBeforePause("Tower", "Power", kOthers, true));
    EXPECT_FALSE(wakeAloneBeforePause("Power.", "Power", kOthers, false));
    EXPECT_FALSE(wakeAloneBeforePause("Power to the people.", "Power", kOthers, true));
}

TEST(ListenerTest, DecideSegmentWantsThePhrasesLettersExactly) {
    CommandWord::ScopedOverride word{"Power"};
    EXPECT_TRUE(Listener::decideSegment("Power.", "Power", kOthers));
    EXPECT_TRUE(Listener::decideSegment("Power o.", "Power", kOthers));
    EXPECT_FALSE(Listener::decideSegment("Powers.", "Power", kOthers));
    EXPECT_FALSE(Listener::decideSegment(std::nullopt, "Power", kOthers));
    EXPECT_FALSE(Listener::decideSegment("Power done.", "Power", kOthers));
    // The phrase may be split or joined differently as long as its letters agree; one wrong
    // letter, as in "Heyquenni.", is refused.
    EXPECT_TRUE(Listener::decideSegment("hey quen ny", "hey quenny", {}));
    EXPECT_TRUE(Listener::decideSegment("Heyquenny.", "hey quenny", {}));
    EXPECT_FALSE(Listener::decideSegment("Heyquenni.", "hey quenny", {}));
    EXPECT_EQ(Listener::wakeSoundAlikes().at("power"), (std::set<std::string>{"powell"}));
}

TEST(ListenerTest, LogNotes) {
    // Peak and gain are rounded to whole numbers: -50.4 becomes -50 and 31.6 becomes 32.
    EXPECT_EQ(Listener::quietRetryNote(true, -50.4, 31.6f), "listen test: quiet retry (peak -50 dB, gain 32x) -> WAKE");
    EXPECT_EQ(Listener::quietRetryNote(false, -66, 60), "listen test: quiet retry (peak -66 dB, gain 60x) -> no wake");
    EXPECT_EQ(Listener::longSpeechNote(6.144, -23.6), "listen test: no wake, long speech 6.1s (peak -24 dB)");
    // A stretch of 5.9 s gets no note, while 6.144 s does.
    EXPECT_EQ(Listener::longSpeechNote(5.9, -20), std::nullopt);
}

}  // namespace
}  // namespace quendra
