/*
 * Checks the window search and the wake-phrase decisions that go with it. Scoped overrides fix the
 * command word, because the greeting rules apply under "Quenny" and not under "Power". Many
 * expected values spell out the text left after the phrase, and where whole lists are compared
 * they also fix the order of the matches.
 */
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Vocabulary/WakePhraseStart.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

// The phrases the wake check keeps apart from the wake phrase "Power".
const std::vector<std::string> kOthers{"power done",   "power send",  "power read",
                                       "power cancel", "power clear", "power never mind"};

TEST(PhraseSpotterTest, WindowsAtTheFirstWordsGiveRestAndHowTheyMatched) {
    CommandWord::ScopedOverride word{"Power"};
    EXPECT_EQ(spotPhrase("Powell, remind me.", "Power", 1), (std::vector<PhraseMatch>{{"remind me.", false, false}}));
    // "heyquen" is close already; the whole split phrase follows it.
    EXPECT_EQ(spotPhrase("Hey, Quen ny! See you.", "hey quenny", 1),
              (std::vector<PhraseMatch>{{"ny! See you.", true, false}, {"See you.", true, false}}));
    // A lone "our" is heard for "power" only when it is the whole text.
    EXPECT_EQ(spotPhrase("Our.", "Power", 1), (std::vector<PhraseMatch>{{"", false, true}}));
    // "our" scores only 2/5 against "power", and the lone-wake table is not asked in a text of two
    // words.
    EXPECT_TRUE(spotPhrase("Our plan.", "Power", 1).empty());
    // Lengths n-1, n and n+1 at each start, in that order.
    auto matches = spotPhrase("power send it now", "power send", 1);
    // "power" alone scores 5/9 and drops out; the windows of two and three words score 1 and 9/11.
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].rest, "it now");
    EXPECT_EQ(matches[1].rest, "now");  // "powersendit" is still close
    // Only leading separators are dropped from the rest.
    EXPECT_EQ(spotPhrase("Power -- «go» now!", "Power", 1).front().rest, "«go» now!");
    // A limit of 0 tries no start; a limit of 1 tries "so" and "sopower", which at 5/7 stays below
    // 0.75.
    for (size_t within : {size_t(0), size_t(1)}) EXPECT_TRUE(spotPhrase("so power", "power", within).empty());
    EXPECT_EQ(spotPhrase("so power", "power", kAnyStartWord).size(), 1u);
    EXPECT_TRUE(spotPhrase("Power", "", 2).empty());
    EXPECT_TRUE(spotPhrase("...", "power", 2).empty());
}

TEST(PhraseSpotterTest, GreetingsWithACommandWordOfTheUsersOwn) {
    CommandWord::ScopedOverride word{"Quenny"};
    // The greeting of the wake phrase may be left out ...
    EXPECT_EQ(spotPhrase("Quenny, see you at three.", "Hey Quenny", 2).front().rest, "see you at three.");
    // ... and a greeting does not use up a start word of the bare command word.
    EXPECT_EQ(spotPhrase("Hey, well, Quenny. See you.", "Quenny", 2),
              (std::vector<PhraseMatch>{{"See you.", true, false}}));
    // "So" is no greeting, so the limit stays at two start words and "quenny" as the third is out
    // of reach.
    EXPECT_TRUE(spotPhrase("So, well, Quenny. See you.", "Quenny", 2).empty());
}

TEST(PhraseSpotterTest, HowSurelyATextStartsWithTheWakePhrase) {
    CommandWord::ScopedOverride word{"Power"};
    struct Row { const char* text; PhraseStart start; };
    // "Powe" is one letter short of "Power" and starts alike, which reads as clear; "Tower" scores
    // the same 4/5 but starts differently, so it is only loose. "Powell" followed by a word of
    // another command ("Reed", "done") gives none, as does "Powell" with running text after it.
    const Row rows[] = {
        {"Powell.", PhraseStart::loose},  {"Powell", PhraseStart::loose},
        {"Tower", PhraseStart::loose},    {"Powe", PhraseStart::clear},
        {"Power to the people.", PhraseStart::clear},
        {"Powell Reed.", PhraseStart::none},  // the read phrase
        {"Powell done.", PhraseStart::none},  // the finish phrase
        {"Power, cancel.", PhraseStart::none},
        {"Powell said it yesterday.", PhraseStart::none},
        {"We met Powell at noon.", PhraseStart::none},
        {"", PhraseStart::none},
    };
    for (const auto& row : rows) EXPECT_EQ(startsWithPhrase(row.text, "Power", kOthers), row.start) << row.text;
    EXPECT_TRUE(opensWithPhrase("Power to the people.", "Power", kOthers));
    EXPECT_TRUE(opensWithPhrase("Tower", "Power", kOthers));
    EXPECT_FALSE(opensWithPhrase("So Power it is.", "Power", kOthers));  // clear only from the second word
    EXPECT_EQ(startsWithPhrase("So Power it is.", "Power", kOthers), PhraseStart::clear);
}

TEST(PhraseSpotterTest, AGreetingBeforeAnotherNameIsNoWakePhrase) {
    CommandWord::ScopedOverride word{"Quenny"};
    // "heymartin" shares only the greeting with "heyquenny", 3 of 9 characters, so it stays far
    // below the threshold.
    EXPECT_EQ(startsWithPhrase("Hey Martin, how are you doing today?", "Hey Quenny", {}), PhraseStart::none);
    EXPECT_EQ(startsWithPhrase("Hey Quenny, how are you?", "Hey Quenny", {}), PhraseStart::clear);
}

TEST(PhraseSpotterTest, SendPhraseSaidOnItsOwn) {
    {
        CommandWord::ScopedOverride word{"Power"};
        struct Row { const char* text; const char* phrase; bool alone; };
        // "Power sent." passes as a hearing of "send", and "Tower send." does not, though it
        // differs in one letter too. "Power, send it." shows the wake phrase allowed in front of a
        // phrase that does not contain it.
        const Row rows[] = {
            {"Power send.", "power send", true},     {"PowerSend.", "power send", true},
            {"Power sent.", "power send", true},     {"Send.", "power send", false},
            {"Power, send the email.", "power send", false}, {"Okay, power send.", "power send", false},
            {"Tower send.", "power send", false},    {"An hour sent.", "power send", false},
            {"Power send.", "", false},              {"Power, send it.", "send it", true},
        };
        for (const auto& row : rows) EXPECT_EQ(saidOnItsOwn(row.text, row.phrase, "Power"), row.alone) << row.text;
    }
    CommandWord::ScopedOverride word{"Quenny"};
    EXPECT_TRUE(saidOnItsOwn("Quenny send.", "quenny send", "Hey Quenny"));
    // The wake phrase's greeting may stand in front; another name in place of the command word may
    // not, as the next check shows.
    EXPECT_TRUE(saidOnItsOwn("Hey Quenny send.", "quenny send", "Hey Quenny"));
    EXPECT_FALSE(saidOnItsOwn("Hey Martin send.", "quenny send", "Hey Quenny"));
}

TEST(PhraseSpotterTest, LaterSentencesAndTheTextAfterTheWakePhrase) {
    CommandWord::ScopedOverride word{"Power"};
    EXPECT_EQ(sentenceWithPhrase("see you then. Power send.", "Power", false), "Power send.");
    // With the flag set, the sentence is refused after "see you then." and, in the next check,
    // taken after "Yes.".
    EXPECT_EQ(sentenceWithPhrase("see you then. Power send.", "Power", true), std::nullopt);
    EXPECT_EQ(sentenceWithPhrase("Yes. Power read.", "Power", true), "Power read.");
    EXPECT_EQ(sentenceWithPhrase("see you then power send", "Power", false), std::nullopt);
    EXPECT_EQ(textAfterWakePhrase("Power, read this.", "Power"), "read this.");
    EXPECT_EQ(textAfterWakePhrase("Okay. Power read.", "Power"), "read.");
    EXPECT_EQ(textAfterWakePhrase("See you then.", "Power"), std::nullopt);
    EXPECT_TRUE(startsWithWakeSoundAlike("Powell, read.", "Power"));
    // An exact "Power" does not count, and "Powell" counts for the wake phrase "Power" but not for
    // "Hey Quenny".
    EXPECT_FALSE(startsWithWakeSoundAlike("Power, read.", "Power"));
    EXPECT_FALSE(startsWithWakeSoundAlike("Powell", "Hey Quenny"));
}

}  // namespace
}  // namespace quendra
