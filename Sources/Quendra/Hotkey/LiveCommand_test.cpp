/*
 * Checks the rules that turn live transcripts into actions: when hands-free dictation ends, when a
 * spoken command has held long enough, and what the bar shows after the wake phrase. Times are
 * passed in as offsets from one fixed start, so nothing here waits or depends on the real clock.
 * The command word is overridden for the length of a test where the wake phrase matters.
 */
#include "Sources/Quendra/Hotkey/LiveCommand.hpp"

#include "Sources/Quendra/Hotkey/HandsFreeWatch.hpp"
#include "Sources/Quendra/Hotkey/LiveWakePreview.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
const Clock::time_point kStart{std::chrono::seconds(1'000'000)};

TEST(HandsFreeWatchTest, OnlyNewWordsCountAsNewSpeech) {
    auto watch = HandsFreeWatch::startingAt(kStart);
    watch.note("", kStart + 5s);
    EXPECT_FALSE(watch.heardAny);
    watch.note("See you, then.", kStart + 10s);
    EXPECT_EQ(watch.lastText, "see you then");
    EXPECT_EQ(watch.lastChange, kStart + 10s);
    // Case, spacing and punctuation don't make new speech, so the last change stays at 10 s.
    watch.note("SEE  you then", kStart + 20s);  // the same words
    EXPECT_EQ(watch.lastChange, kStart + 10s);
    watch.note("", kStart + 30s);
    EXPECT_TRUE(watch.heardAny);
    // The silence limit is 60 s from the last change at 10 s, not from the empty note at 30 s: due
    // at 70 s, not at 69 s.
    EXPECT_EQ(watch.endDue(kStart + 69s), std::nullopt);
    EXPECT_EQ(watch.endDue(kStart + 70s), false);
    // New words at 590 s move the silence limit to 650 s, so the end at 600 s can come only from
    // the 10 minute limit.
    watch.note("see you later", kStart + 590s);
    EXPECT_EQ(watch.endDue(kStart + 599s), std::nullopt);
    // The value tells the reason: true for the time limit, false for silence; no value means not
    // due yet.
    EXPECT_EQ(watch.endDue(kStart + 600s), true);
    EXPECT_EQ(HandsFreeWatch::endMessage(true), "hands-free ended: reached the 10 min limit");
    EXPECT_EQ(HandsFreeWatch::endMessage(false), "hands-free ended: no new speech for 60s");
}

TEST(LiveCommandTest, ACommandAfterTheWakePhraseOfAWakeStartedRecording) {
    CommandWord::ScopedOverride word{"Power"};
    const std::set<VoiceCommand> privacy{VoiceCommand::privacy};
    auto intent = LiveCommand::spot("Power, privacy on.", true, "Power", privacy, {});
    ASSERT_TRUE(intent);
    EXPECT_EQ(*intent, (LiveCommand::Intent{"privacy on", LiveCommand::Intent::Action::command, false, "privacy on."}));
    EXPECT_TRUE(LiveCommand::spot("Privacy on", true, "Power", privacy, {}));  // no wake phrase: the whole text
    EXPECT_FALSE(LiveCommand::spot("Power, privacy on.", false, "Power", privacy, {}));
    // With no command enabled there is nothing to spot, even though the text matches.
    EXPECT_FALSE(LiveCommand::spot("Power, privacy on.", true, "Power", {}, {}));
    EXPECT_FALSE(LiveCommand::spot("Power, see you at three.", true, "Power", privacy, {}));

    LiveCommand live;
    EXPECT_FALSE(live.holds(intent, kStart));
    EXPECT_FALSE(live.holds(intent, kStart + 300ms));
    // The wait counts from the first sight: 300 ms is too short, 400 ms passes the 0.399 s needed.
    EXPECT_TRUE(live.holds(intent, kStart + 400ms));
    EXPECT_FALSE(live.holds(std::nullopt, kStart + 500ms));
    // A check without an intent clears everything, so the same command 100 ms later starts from
    // zero.
    EXPECT_EQ(live, LiveCommand{});
    EXPECT_FALSE(live.holds(intent, kStart + 600ms));  // seen anew
}

TEST(LiveCommandTest, ReadAloudLabel) {
    EXPECT_EQ(readAloudLabel(" the next paragraph.", false), "The next paragraph…");
    // Line breaks and guillemets are trimmed at both ends, and the upper-casing works beyond
    // ASCII.
    EXPECT_EQ(readAloudLabel("\n«über alles»!\n", false), "Über alles…");
    EXPECT_EQ(readAloudLabel("?!.", false), "…");
    EXPECT_EQ(readAloudLabel("anything", true), "Read aloud…");
}

TEST(LiveWakePreviewTest, TheBarShowsWhatFollowsTheWakePhrase) {
    using namespace LiveWakePreview;
    for (const char* text : {"", ".", " ,  , "}) EXPECT_EQ(step(text), Step(NothingYet{})) << text;
    EXPECT_EQ(step(", see you at three."), Step(Show{"See you at three."}));
    EXPECT_EQ(step(" see you at three."), Step(Show{"See you at three."}));
    // One character may become two when upper-cased, so the text can grow.
    EXPECT_EQ(step("ßo what"), Step(Show{"SSo what"}));
    CommandWord::ScopedOverride word{"Quenny"};
    // The phrase is found with or without its leading "Hey".
    for (const char* live : {"Quenny, see you at three.", "Hey Quenny, see you at three."})
        EXPECT_EQ(preview(live, "Hey Quenny", 0), Step(Show{"See you at three."})) << live;
    for (const char* live : {"Hey, Quenny. See you at three.", "Quenny see you at three."})
        EXPECT_EQ(preview(live, "Quenny", 0), Step(Show{"See you at three."})) << live;
    EXPECT_EQ(preview("Hey Quenny.", "Quenny", 0), Step(NothingYet{}));
    // A misheard wake phrase: with listener audio at the front the answer is to transcribe again
    // without those samples, and with none the text is shown untouched.
    const char* without = "Hey baby face baby. Send the report";
    EXPECT_EQ(preview(without, "Hey Quenny", 24000), Step(AfterWakeAudio{24000}));
    EXPECT_EQ(preview(without, "Hey Quenny", 0), Step(Show{without}));
}

}  // namespace
}  // namespace quendra
