/*
 * Feeds short live texts to LiveEndingCheck and checks both the decision and the ending it hands
 * on. Each test pins the command word first, because the number of checks a phrase needs and the
 * folding of its first word depend on it.
 */
#include "Sources/Quendra/Dictation/LiveEndingCheck.hpp"

#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using Decision = LiveEndingCheck::Decision;
const LiveEndingCheck::Phrases quenny{"quenny done", "quenny send", "hey quenny"};

TEST(LiveEndingCheckTest, FinishPhraseEndsOnOneCheck) {
    CommandWord::ScopedOverride word{"Quenny"};
    LiveEndingCheck live;
    auto result = live.check("Quenny dumb quenny dun", quenny, true, false);
    EXPECT_EQ(result.decision, (Decision{"quenny done", false, false}));
    EXPECT_EQ(result.ending.phrase, std::optional<std::string>("quenny done"));
}

TEST(LiveEndingCheckTest, SoundAlikeSendNeedsTwoAgreeingChecks) {
    CommandWord::ScopedOverride word{"Quenny"};
    LiveEndingCheck live;
    // The first check stores the ending without deciding; the identical second one reaches the
    // count of two. The ending then names the configured send phrase, not the heard words.
    EXPECT_FALSE(live.check("Okay then. Quinny said.", quenny, true, false).decision);
    auto second = live.check("Okay then. Quinny said.", quenny, true, false);
    EXPECT_EQ(second.decision, (Decision{"quinny said", true, true}));
    EXPECT_EQ(second.ending.phrase, std::optional<std::string>("quenny send"));
    LiveEndingCheck wake;
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(wake.check("Just say hey quenny and", quenny, true, false).decision);
}

TEST(LiveEndingCheckTest, HeldKeyNeverDecidesButKeepsTheEnding) {
    CommandWord::ScopedOverride word{"Quenny"};
    LiveEndingCheck live;
    // Three rounds are more than the two checks any phrase needs, so the missing decision comes
    // from handsFree being false.
    for (int i = 0; i < 3; ++i) {
        auto result = live.check("Thanks for that. Hey Quenny send.", quenny, false, false);
        EXPECT_FALSE(result.decision);
        // The "Hey" in front of the phrase is not part of the text before it.
        EXPECT_EQ(result.ending.before, std::optional<std::string>("Thanks for that."));
        EXPECT_FALSE(result.ending.alone);
    }
}

TEST(LiveEndingCheckTest, ChecksNeeded) {
    CommandWord::ScopedOverride word{"Power"};
    EXPECT_EQ(DictationText::liveChecksNeeded("done", "done", "power send"), 2);
    EXPECT_EQ(DictationText::liveChecksNeeded("send it", "power done", "send it"), 2);
    EXPECT_EQ(DictationText::liveChecksNeeded("power", "power done", "power send"), 2);
    // Two words starting with the command word would need one check, but here they also begin the
    // longer send phrase.
    EXPECT_EQ(DictationText::liveChecksNeeded("power send", "power done", "power send now"), 2);
    EXPECT_EQ(DictationText::liveChecksNeeded("power send", "power done", "power send"), 1);
}

}  // namespace
}  // namespace quendra
