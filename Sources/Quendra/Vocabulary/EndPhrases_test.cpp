/*
 * Runs tables of dictations through the exact matcher, the pattern builder, the fuzzy matcher, the
 * near-miss test and the guard. Each test puts a command word in force through a shared override
 * first, because the functions read it at call time. The table loops print a row's text on
 * failure, which tells the failing row from its neighbours.
 */
#include "Sources/Quendra/Vocabulary/EndPhrases.hpp"

#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

// Sets the command word in force for one test.
class CommandWordScope {
public:
    // The override is one shared slot that the destructor empties without putting an earlier value
    // back, so two scopes must not overlap: the inner one's end would leave the outer one without
    // its word.
    explicit CommandWordScope(const char* word) { CommandWord::override() = word; }
    ~CommandWordScope() { CommandWord::override().reset(); }
};

using Phrases = std::vector<std::string>;
using Match = std::optional<EndPhraseMatch>;

struct ExactCase {
    const char* word;
    const char* text;
    Phrases phrases;
    Match want;
    bool strict = false;
};

TEST(EndPhrasesTest, ExactMatchAtTheEndToleratesKnownMishearings) {
    const Phrases commands{"power send", "power done"};
    // "We done, post!" goes to the longer "we done post", while "We done post office runs on
    // Fridays." gives nothing because words follow the phrase. "PowerDone." may lack the blank,
    // but "powersender" and "empowersend" continue a word. "Sand" passes for "send" behind the
    // command word, not in the plain phrase "send". "Dumb" passes for "done" after Quenny unless
    // strict is set, and not after Power.
    const std::vector<ExactCase> cases{
        {"Power",
         "See you at three, we done.",
         {"we done"},
         EndPhraseMatch{"See you at three", "we done"}},
        {"Power",
         "Ship it. We done, post!",
         {"we done", "we done post"},
         EndPhraseMatch{"Ship it.", "we done post"}},
        {"Power",
         "Thanks, see you then. Post we done.",
         {"we done", "post we done"},
         EndPhraseMatch{"Thanks, see you then.", "post we done"}},
        {"Power",
         "Thanks, see you then, we done",
         {"we done", "post we done"},
         EndPhraseMatch{"Thanks, see you then", "we done"}},
        {"Power", "We done post office runs on Fridays.", {"we done"}, std::nullopt},
        {"Power", "They said we undone", {"we done"}, std::nullopt},
        {"Power", "That looks right to me, power sand.", commands,
         EndPhraseMatch{"That looks right to me", "power send"}},
        {"Power", "Okay, that's it for now. Power don.", commands,
         EndPhraseMatch{"Okay, that's it for now.", "power done"}},
        {"Power", "All good. PowerDone.", commands, EndPhraseMatch{"All good.", "power done"}},
        {"Power", "I'm not sure if that's possible. PowerScent.", commands,
         EndPhraseMatch{"I'm not sure if that's possible.", "power send"}},
        {"Power", "Our powersender broke", commands, std::nullopt},
        {"Power", "It's an empowersend", commands, std::nullopt},
        {"Power", "Ship it, tower stand", commands, EndPhraseMatch{"Ship it", "power send"}},
        {"Power", "Power send is the phrase I use. Power done.", commands,
         EndPhraseMatch{"Power send is the phrase I use.", "power done"}},
        {"Power", "Sounds good. We don't.", {"we done"}, std::nullopt},
        {"Power", "I sent it.", {"send it"}, std::nullopt},
        {"Power", "We went to the beach, sand", {"send"}, std::nullopt},
        {"Power", "Looks good, send", {"send"}, EndPhraseMatch{"Looks good", "send"}},
        {"Power", "power dumb", {"power done"}, std::nullopt},
        {"Power", "Anything.", {"", " ,. ", "!"}, std::nullopt},
        {"Quenny",
         "See you at three. Hey Quenny send.",
         {"quenny send"},
         EndPhraseMatch{"See you at three.", "quenny send"}},
        {"Quenny",
         "All set, quenny dumb",
         {"quenny done"},
         EndPhraseMatch{"All set", "quenny done"}},
        {"Quenny", "All set, quenny dumb", {"quenny done"}, std::nullopt, true},
        {"Quenny",
         "All set, quinny done",
         {"Quenny Done"},
         EndPhraseMatch{"All set", "Quenny Done"},
         true},
    };
    for (const auto& c : cases) {
        CommandWordScope scope(c.word);
        EXPECT_EQ(endPhraseMatch(c.text, c.phrases, c.strict), c.want) << c.text;
    }
}

TEST(EndPhrasesTest, WordPatternListsTheFormsOfCommandPhrasesOnly) {
    CommandWordScope scope("Power");
    // The joiner stands between the parts of the two-word form, hence don-t; the other forms are
    // single words and show none.
    EXPECT_EQ(endPhraseWordPattern(1, "done", false, true, "-"), "(?:done|don|don-t|end|dun)");
    EXPECT_EQ(endPhraseWordPattern(1, "done", false, false, "-"), "done");
    EXPECT_EQ(endPhraseWordPattern(0, "power", false, true, "-"), "(?:power|tower|hour|powell)");
}

TEST(EndPhrasesTest, FuzzyMatchTakesCloseHearingsButNeverCutsInsideAWord) {
    CommandWordScope scope("Power");
    // "don't" splits into "don" and "t", so the three-word phrase needs the four-word window:
    // "postwedont" against "postwedone" gives 9/10. "Stand it" passes narrowly at 5/7. "We're
    // done" and its curly-apostrophe sibling match only with the whole contraction in the window,
    // so no "We" is left behind. A phrase of punctuation alone has no words and gives nothing.
    const std::vector<std::tuple<const char*, const char*, std::optional<std::string>>> cases{
        {"And the apps I tried before were just garbage. Post we don't", "post we done",
         "And the apps I tried before were just garbage."},
        {"Pretty much a normal voice. Stand it.", "send it", "Pretty much a normal voice."},
        {"I wonder if it gets split up cleanly. We're done.", "we done",
         "I wonder if it gets split up cleanly."},
        {"That's the plan. We\u2019d done.", "we done", "That's the plan."},
        {"Let's meet at the post office tomorrow", "post we done", std::nullopt},
        {"anything", " , ", std::nullopt},
    };
    for (const auto& [text, phrase, want] : cases)
        EXPECT_EQ(fuzzyEndPhrase(text, phrase), want) << text;
}

TEST(EndPhrasesTest, FuzzyMatchFoldsAnotherCommandWordIntoPower) {
    CommandWordScope scope("Quenny");
    EXPECT_EQ(fuzzyEndPhrase("Done for today. Quinny sand.", "quenny send"), "Done for today.");
    // "Quinnysend" is a single word, so only the window of one word fewer than the phrase begins
    // at it.
    EXPECT_EQ(fuzzyEndPhrase("Done for today. Quinnysend.", "quenny send"), "Done for today.");
}

TEST(EndPhrasesTest, NearMissIsAPhraseBegunAndThenTurnedAside) {
    CommandWordScope scope("Power");
    // The first word must stand among the last four words, two more than the phrase has: "send"
    // just makes it in "Please send the file over". "sendus" against "sendit" scores 4/6, below
    // 0.7, which makes it a near miss; "Stand it" and "send it" pass the fuzzy match and so are
    // none.
    const std::vector<std::pair<const char*, bool>> cases{
        {"Make a copy of the sheet and they send us", true},
        {"Once they download or if they send your email, they send an email.", true},
        {"Please send the file over", true},
        {"Make a copy of the sheet and they", false},
        {"Pretty much a normal voice. Stand it.", false},
        {"Okay, that looks good, send it.", false},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(endPhraseNearMiss(text, "send it"), want) << text;
    EXPECT_FALSE(endPhraseNearMiss("Please send the file over", "send"));
    EXPECT_FALSE(endPhraseNearMiss("", "send it"));
}

TEST(EndPhrasesTest, FuzzyMatchAllowedUnlessPhrasesShareAnotherFirstWordAndPart) {
    CommandWordScope scope("Power");
    // Sharing "power" is allowed because it is the command word, and "we done" is a prefix of "we
    // done post"; the two "hey there" phrases share "hey" and then part, so the fuzzy match is
    // off.
    const std::vector<std::tuple<const char*, const char*, bool>> cases{
        {"power send", "power done", true}, {"we done", "we done post", true},
        {"send", "send it", true},          {"hey there send", "hey there done", false},
        {"we done", "we done", true},       {"post it", "send it", true},
    };
    for (const auto& [other, phrase, want] : cases)
        EXPECT_EQ(fuzzyEndPhraseAllowed(other, phrase), want) << other;
}

}  // namespace
}  // namespace quendra
