/*
 * Runs whole texts through the cancel matching and compares the outcome with what is expected.
 * Each test first puts its own command word in force through a ScopedOverride, and the expected
 * phrases are built from that word. The cases cover both sides of the guards: texts that must
 * cancel and near misses that must not.
 */
#include "Sources/Quendra/Hotkey/DictationCancel.hpp"

#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using Found = std::optional<std::string>;

TEST(DictationCancelTest, FindsTheCancelPhraseOnlyAtTheEnd) {
    CommandWord::ScopedOverride word{"Power"};
    struct Row { const char* text; Found found; };
    // The expected value is the phrase from cancelPhrases, not the words heard: "tower cancel"
    // gives "power cancel" and "power club" gives "power clear".
    const Row rows[] = {
        {"please power cancel", "power cancel"},
        {"Power, cancel.", "power cancel"},  // punctuation and case do not matter
        {"Okay then, Power, cancel.", "power cancel"},
        {"POWER CANCEL", "power cancel"},
        {"oh no power never mind", "power never mind"},
        {"power clear", "power clear"},
        {"tower cancel", "power cancel"},           // a sound-alike of the command word
        {"power cancel the order", std::nullopt},   // more words follow
        {"the hour cancel", std::nullopt},          // an everyday word before "cancel"
        {"join the chess power clearer", "power clear"},
        {"power club", "power clear"},
        {"we met at the power club", std::nullopt},
        {"", std::nullopt},
    };
    // The text is added to the message, since a failure in the loop would not otherwise tell which
    // row it came from.
    for (const auto& row : rows) EXPECT_EQ(DictationCancel::spokenCancel(row.text), row.found) << row.text;
}

TEST(DictationCancelTest, ClearSoundAlikeIsOrdinarySpeechAfterADeterminer) {
    CommandWord::ScopedOverride word{"Power"};
    struct Row { const char* text; bool clear; };
    // A determiner blocks the match when it stands right before the command word; "okay" in that
    // place does not.
    const Row rows[] = {
        {"power clearer", true},       {"Power club.", true},         {"okay power club", true},
        {"the power club", false},     {"my power club", false},      {"no power club", false},
        {"their power clearer", false}, {"tower club", false},         // no sound-alikes here
        {"power club now", false},     {"powerclub", true},           // the words may run together
    };
    for (const auto& row : rows) EXPECT_EQ(DictationCancel::clearSoundAlike(row.text), row.clear) << row.text;
}

TEST(DictationCancelTest, PhrasesFollowTheCommandWordInForce) {
    CommandWord::ScopedOverride word{"Quenny Bot"};  // only the first word counts
    EXPECT_EQ(DictationCancel::cancelPhrases(),
              (std::vector<std::string>{"quenny cancel", "quenny clear", "quenny never mind"}));
    EXPECT_EQ(DictationCancel::spokenCancel("Thanks. Quenny, never mind."), Found("quenny never mind"));
    // "Power" is not the word in force here, so its phrase is ordinary text.
    EXPECT_EQ(DictationCancel::spokenCancel("Thanks. Power cancel."), std::nullopt);
    EXPECT_EQ(DictationCancel::spokenCancel("the quenny club"), std::nullopt);
    // Differs from the line above in the word before the command word: "go" is no determiner, so
    // "club" is taken for "clear".
    EXPECT_EQ(DictationCancel::spokenCancel("go quenny club"), Found("quenny clear"));
    EXPECT_TRUE(DictationCancel::isClearPhrase("quenny clear"));
    EXPECT_FALSE(DictationCancel::isClearPhrase("power clear"));
    EXPECT_FALSE(DictationCancel::isClearPhrase("quenny cancel"));
}

}  // namespace
}  // namespace quendra
