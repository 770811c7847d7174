/*
 * Pins the card logic of Get Help by comparing printed text: a log result, a question, live
 * settings and a guess go in, and one line naming the resulting cards in order comes out. The
 * fixtures build the findings and settings, so no real log is read here. Other tests call the
 * ranking, the choice walk and the plain form directly, to hold their rules apart from the card
 * list.
 */
#include "Sources/Quendra/Help/AnswerCards.hpp"

#include "Sources/Quendra/Help/HelpFixtures.hpp"
#include "Sources/Quendra/Help/QuestionMatching.hpp"

#include <gtest/gtest.h>

namespace quendra::GetHelp {
namespace {

using namespace quendra::testing::help;

std::string cardsFor(const LogCheck::Result* result, const std::string& question, const LiveSettings* live = nullptr,
                     const Guess* guess = nullptr) {
    return printed(cards(result, question, live, guess, nullptr));
}

// With no log, an unmatched question gets only the noLog card, while a how-to match stands alone
// without it. A blank question gets the share card with no closing line about the log.
TEST(AnswerCards, TheClosingCardFollowsWhatIsKnown) {
    LogCheck::Result quiet = result({});
    LiveSettings fine = allFine();
    struct Row {
        const LogCheck::Result* result;
        std::string question;
        std::string want;
    };
    for (const Row& row : std::vector<Row>{
             {nullptr, "it's broken", "[noLog]"},
             {nullptr, "how do I cancel a dictation", "[howTo(cancel, back: nil)]"},
             {&quiet, "how do I cancel a dictation", "[howTo(cancel, back: nil), fine]"},
             {&quiet, "how do I change the key", "[choice(which-key, back: nil), quietLog]"},
             {&quiet, "it types gibberish", "[share(stuck: false), quietLog]"},  // about typing
             {&quiet, "i cant speak in hebrew", "[website, quietLog]"},
             {&quiet, "   ", "[share(stuck: false)]"},
         })
        EXPECT_EQ(cardsFor(row.result, row.question, &fine), row.want) << row.question;
    // A confident guess whose id matches nothing still counts: the same question gave the website
    // card in the table above and gives the share card here.
    Guess confident = Confident{"nothing-by-that-id"};
    EXPECT_EQ(cardsFor(&quiet, "i cant speak in hebrew", &fine, &confident), "[share(stuck: false), quietLog]");
}

TEST(AnswerCards, SettingsProblemsComeFirstAndTheLogFollows) {
    LiveSettings off = allFine();
    off.powerListening = false;
    off.accessibility = false;
    LogCheck::Result log = result({finding("R21"), finding("R18")});
    EXPECT_EQ(cardsFor(&log, "I said power and it just typed it", &off),
              "[setting(power-off), setting(accessibility-off), alsoInLog([R21, R18])]");
    // Suggestions go ahead of the settings cards. The power-off card drops out because this
    // question isn't about power, yet accessibility-off stays.
    Guess suggest = Suggest{{"busy", "sound"}};
    EXPECT_EQ(cardsFor(&log, "how do I cancel a dictation", &off, &suggest),
              "[didYouMean([busy, sound]), setting(accessibility-off), howTo(cancel, back: nil), alsoInLog([R21, R18])]");
    // An empty suggestion list adds no card, and without live settings the first finding becomes
    // the main card with R18 among its others.
    Guess none = Suggest{{}};
    EXPECT_EQ(cardsFor(&log, "it stopped", nullptr, &none), "[found(R21, others: [R18], info: [])]");
}

TEST(AnswerCards, RanksFindingsForTheQuestion) {
    LogCheck::Result log = result({finding("R21"), finding("R1"), finding("R18"), finding("R9")});
    // Writes a space after each id, the last one too, so the expected strings below end with a
    // space.
    auto ids = [](const std::vector<LogCheck::Finding>& list) {
        std::string text;
        for (const auto& f : list) text += f.id + " ";
        return text;
    };
    // An empty question keeps the log's own order. The later cases only lift the matching findings
    // and leave the rest in that order.
    EXPECT_EQ(ids(logAnswer(log, "", {})), "R21 R1 R18 R9 ");
    EXPECT_EQ(ids(logAnswer(log, "my microphone", {})), "R1 R21 R18 R9 ");  // "mic" and "microphone" both fit
    EXPECT_EQ(ids(logAnswer(log, "my microphone", {"R9"})), "R9 R1 R21 R18 ");  // a related rule goes above keywords
    // The answer "busy" is related to R18, which therefore leads although it is third in the log.
    Guess busy = Confident{"busy"};
    EXPECT_EQ(cardsFor(&log, "it stopped working after a couple of weeks", nullptr, &busy),
              "[found(R18, others: [R21, R1, R9], info: [])]");
}

// Picks are option positions counted from 0 and followed from the starting choice. The back text
// is the question of the choice before, so it is nil at the start. A pick out of range, such as 9
// or -1, ends the walk at the last card reached.
TEST(AnswerCards, PicksWalkThroughTheChoices) {
    Choice whichKey = *choice("which-key");
    EXPECT_EQ(printed(followPicks(whichKey, {})), "choice(which-key, back: nil)");
    EXPECT_EQ(printed(followPicks(whichKey, {0})), "choice(which-shortcut, back: \"Which key do you mean?\")");
    EXPECT_EQ(printed(followPicks(whichKey, {0, 0})), "howTo(hotkey, back: \"Which shortcut?\")");
    EXPECT_EQ(printed(followPicks(whichKey, {0, 3})), "choiceCard(\"Cancel a dictation: Esc\", back: \"Which shortcut?\")");
    EXPECT_EQ(printed(followPicks(whichKey, {0, 9})), "choice(which-shortcut, back: \"Which key do you mean?\")");
    EXPECT_EQ(printed(followPicks(whichKey, {-1})), "choice(which-key, back: nil)");
    // An option whose choice id and entry id both lead nowhere leaves the user on the same choice.
    Choice broken{"b", "Broken?", std::nullopt, {Option{"goes nowhere", {}, {}, "no-such-choice", "no-such-entry", {}}}};
    EXPECT_EQ(printed(followPicks(broken, {0})), "choice(b, back: nil)");
}

TEST(AnswerCards, PlainFormPrefersTheRulesShortText) {
    LogCheck::Finding r5 = finding("R5");
    Plain fromRule = plain(r5, LogCheck::Rules::builtIn().get());
    auto rule = LogCheck::Rules::builtIn()->rule("R5");
    EXPECT_EQ(fromRule.why, rule->shortAdvice.why);
    EXPECT_EQ(fromRule.action, rule->shortAdvice.action);
    // R99 has no built-in rule, so the finding's own text is used and there is no action. The same
    // happens for R5 when no rules are passed.
    Plain own = plain(finding("R99"), LogCheck::Rules::builtIn().get());
    EXPECT_EQ(own, (Plain{"why of R99", {"one", "two", "three"}, std::nullopt}));
    EXPECT_EQ(plain(r5, nullptr).why, "why of R5");
}

}  // namespace
}  // namespace quendra::GetHelp
