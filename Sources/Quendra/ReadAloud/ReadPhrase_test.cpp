/*
 * Pins down which heard texts count as a request to read a reply aloud, and how the user's own
 * phrase and the command word enter into it. Each test overrides the command word with "power" for
 * its own scope, so the texts below are judged against that word. `isReadPhrase` wants a whole
 * text of phrases and fillers, `isCommandRead` takes mishearings of the default phrase, and
 * `isReadRequest` judges what was heard along with the wake word.
 */
#include "Sources/Quendra/ReadAloud/ReadPhrase.hpp"

#include <gtest/gtest.h>

#include "Sources/Quendra/Settings/CommandWord.hpp"

namespace quendra::ReadAloud {
namespace {

TEST(ReadPhrase, RequestsAreMadeOfReadPhrasesAndFillersOnly) {
    CommandWord::ScopedOverride word("power");
    // "Tower" and "Hour" pass for the command word here, and two phrases in a row still make one
    // request.
    for (const char* heard : {"Power read.", "Power red.", "power reed", "PowerRead.", "Power read, please.",
                              "Read it out.", "Read the reply!", "Read it out. Read out loud.", "Say last post.",
                              "Say last.", "Please read the reply.", "Say Lost Post send it.", "Tower read.",
                              "Hour read."})
        EXPECT_TRUE(isReadPhrase(heard, "power read", true)) << heard;
    // One word that is neither phrase nor filler spoils the whole text, and a filler or the
    // command word alone asks for nothing. "Power remote." is refused here but accepted by
    // `isCommandRead`.
    for (const char* heard : {"Please.", "Can you read it out to the team?", "Can you power read this?", "Read.",
                              "Power read the news to me.", "Power.", "Power done.", "Power send.", "",
                              "Power remote."})
        EXPECT_FALSE(isReadPhrase(heard, "power read", true)) << heard;
}

TEST(ReadPhrase, BuiltInsOnlyWhenAskedAndTheUsersOwnPhrase) {
    CommandWord::ScopedOverride word("power");
    EXPECT_TRUE(isReadPhrase("Power read.", "power read", false));
    EXPECT_FALSE(isReadPhrase("Read the reply.", "power read", false));
    EXPECT_TRUE(isReadPhrase("Speak up.", "speak up", true));
    EXPECT_TRUE(isReadPhrase("Read it out.", "speak up", true));
}

// The mishearings of "power read" count only for that phrase, whole, after the command word.
TEST(ReadPhrase, CommandReadKnowsTheMishearingsOfTheDefaultPhrase) {
    CommandWord::ScopedOverride word("power");
    for (const char* heard : {"Power remote.", "power weed lost", "Power, rate."})
        EXPECT_TRUE(isCommandRead(heard, "power read")) << heard;
    // The correctly heard "Power read." is refused too, because it is the phrase itself and no
    // mishearing.
    for (const char* heard : {"Power remote control.", "Remote.", "Power read.", "", "Tower remote please"})
        EXPECT_FALSE(isCommandRead(heard, "power read")) << heard;
    EXPECT_FALSE(isCommandRead("Power remote.", "speak up"));
}

TEST(ReadPhrase, SpellingsVaryTheCommandWordSlowestAndRunTogether) {
    CommandWord::ScopedOverride word("power");
    auto forms = spellings("power read");
    // Ends the test before the indexing below could run past the end.
    ASSERT_GE(forms.size(), 4u);
    EXPECT_EQ(forms[0], "power read");
    EXPECT_EQ(forms[1], "powerread");
    EXPECT_EQ(forms[2], "power red");
    EXPECT_EQ(forms[3], "powerred");
    // A phrase without the command word yields just itself.
    EXPECT_EQ(spellings("speak up"), std::vector<std::string>{"speak up"});
    EXPECT_TRUE(spellings("").empty());
}

TEST(ReadPhrase, AfterTheWakeWord) {
    CommandWord::ScopedOverride word("power");
    for (const char* heard : {"Read.", "Power read.", "Read it out."})
        EXPECT_TRUE(isReadRequest(heard, "Power", "power read")) << heard;
    // "Ready" and "Reading" begin with "read" but are other words, so a prefix is not enough.
    for (const char* heard : {"Ready when you are.", "Reading list for Monday.", "Power.", ""})
        EXPECT_FALSE(isReadRequest(heard, "Power", "power read")) << heard;
}

}  // namespace
}  // namespace quendra::ReadAloud
