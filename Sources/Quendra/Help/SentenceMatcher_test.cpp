/*
 * Runs the sentence matcher, the guess and threshold functions and the keyword answers on small
 * made-up inputs. `letterCounts` stands in as the vectorizer and turns a text into 26 letter
 * counts, so distances can be worked out by hand and no embedding is needed. `counting` wraps it
 * in a loader that records how often it is called. The later tests feed a matcher over the
 * built-in exemplars to the score report and pin its printed lines, so changing that wording
 * breaks them.
 */
#include "Sources/Quendra/Help/SentenceMatcher.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Help/GetHelpMatchScore.hpp"
#include "Sources/Quendra/Help/GetHelpSelfTest.hpp"
#include "Sources/Quendra/Help/HelpGuesses.hpp"
#include "Sources/Quendra/LogCheck/LogRules.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

using GetHelp::SelfTestGroups::letterCounts;

// The returned loader keeps a reference to `loads`, so the counter must outlive every matcher
// given this loader. With `present` false the call is still counted but yields no vectorizer.
SentenceMatcher::Loader counting(int& loads, bool present = true) {
    return [&loads, present]() -> std::optional<SentenceMatcher::Vectorizer> {
        ++loads;
        if (!present) return std::nullopt;
        return SentenceMatcher::Vectorizer([](const std::string& text) { return std::optional(letterCounts(text)); });
    };
}

// Against "abc", the entry "a" scores by its nearest sentence, so "zzz" does not pull it down.
// "abc" and "abd" share two of three letters: cosine 2/3, distance about 0.33, which puts "b"
// behind both "a" and "c".
TEST(SentenceMatcher, LoadsOnceAndAnswersNearestFirst) {
    int loads = 0;
    SentenceMatcher matcher({{"a", {"abc", "zzz"}}, {"b", {"abd"}}, {"empty", {"123"}}, {"c", {"abc"}}}, counting(loads));
    auto hits = matcher.nearest("abc");
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), 3u);  // an exemplar without a usable vector gives no hit
    EXPECT_EQ((*hits)[0].id, "a");  // a tie keeps the table order
    EXPECT_EQ((*hits)[1].id, "c");
    EXPECT_NEAR((*hits)[0].distance, 0, 1e-12);
    EXPECT_EQ(matcher.nearest(" \n")->size(), 0u);
    // Digits give an all-zero vector, which has no direction to compare. The result is then an
    // empty list, not a missing one; a missing result is kept for the matcher without a
    // vectorizer.
    EXPECT_EQ(matcher.nearest("123")->size(), 0u);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(matcher.loadSeconds());

    int blindLoads = 0;
    SentenceMatcher blind({{"a", {"abc"}}}, counting(blindLoads, false));
    EXPECT_EQ(blind.loadedIfFree(), false);
    EXPECT_FALSE(blind.nearest("abc"));
    EXPECT_FALSE(blind.embed());
    // `nearest` and `embed` both needed the vectorizer, yet the loader ran once: a failed load is
    // remembered and not tried again.
    EXPECT_EQ(blindLoads, 1);
    // The flag tells that loading was tried, not that it worked, so it turns true for the blind
    // matcher too.
    EXPECT_EQ(blind.loadedIfFree(), true);
    EXPECT_FALSE(SentenceMatcher::englishEmbedding());
}

TEST(SentenceMatcher, GuessesFromTheDistances) {
    using Hits = std::vector<SentenceMatcher::Hit>;
    auto guess = [](Hits hits) { return GetHelp::SelfTestGroups::describeGuess(GetHelp::decideGuess(hits, 0.35, 0.52)); };
    // No lead over the runner-up is required: 0.30 is within 0.35, so "a" is answered although "b"
    // is only 0.01 behind.
    EXPECT_EQ(guess({{"a", 0.30}, {"b", 0.31}}), "answers a");
    // The confident limit itself still counts as confident.
    EXPECT_EQ(guess({{"a", 0.35}}), "answers a");
    // Only two suggestions are offered; "c" at 0.51 is within 0.52 and is still left out.
    EXPECT_EQ(guess({{"a", 0.40}, {"b", 0.50}, {"c", 0.51}}), "did you mean a/b");
    EXPECT_EQ(guess({{"a", 0.40}, {"b", 0.60}}), "did you mean a");
    EXPECT_EQ(guess({{"a", 0.60}}), "no guess");
    EXPECT_EQ(guess({}), "no guess");
}

TEST(SentenceMatcher, TunesThresholdsOnTheScoredPhrasings) {
    auto none = GetHelp::tuneThresholds({});
    EXPECT_EQ(none.confident, 0);
    EXPECT_EQ(none.suggest, 0);
    EXPECT_EQ(none.score, 0);
    std::vector<GetHelp::ScoredPhrasing> rows = {
        {{"q1", "a", {}}, {{"a", 0.20}, {"b", 0.5}}},
        {{"q2", "b", {}}, {{"a", 0.30}, {"b", 0.31}}},
        {{"q3", "none", {}}, {{"a", 0.60}}},
    };
    // A confident limit of 0.30 would answer q2 with "a" where "b" is expected, so it stays at
    // 0.20. The suggest limit has to reach 0.31 to include "b", and q3 at 0.60 stays beyond it, as
    // "none" wants.
    auto tuned = GetHelp::tuneThresholds(rows);
    EXPECT_DOUBLE_EQ(tuned.confident, 0.20);  // confident on q1 only; q2 suggests both
    EXPECT_DOUBLE_EQ(tuned.suggest, 0.31);
    EXPECT_DOUBLE_EQ(tuned.score, 3);
}

TEST(SentenceMatcher, ReadsPhrasings) {
    // A case without "expect" is dropped, while one whose "also" holds a number is kept with that
    // list empty.
    auto phrasings = GetHelp::loadPhrasings(R"({"cases": [{"q": "a", "expect": "x", "also": ["y"]}, {"q": "b"},
                                                          {"q": "c", "expect": "none", "also": [1]}]})");
    EXPECT_EQ(phrasings, (std::vector<GetHelp::Phrasing>{{"a", "x", {"y"}}, {"c", "none", {}}}));
    // Missing cases and text that is not JSON both give an empty list rather than an error.
    EXPECT_TRUE(GetHelp::loadPhrasings(R"({"other": []})").empty());
    EXPECT_TRUE(GetHelp::loadPhrasings("not json").empty());
}

TEST(SentenceMatcher, ExemplarsCoverEveryAnswer) {
    CommandWord::ScopedOverride word("Power");
    auto table = GetHelp::exemplars(LogCheck::Rules::builtIn().get());
    auto sentences = [&](const std::string& id) {
        for (const auto& [each, list] : table)
            if (each == id) return list;
        // The type is spelled out because both returns of the lambda must deduce the same one.
        return std::vector<std::string>{};
    };
    // The sentences are the title and reason of both model cards, the failed one before the
    // loading one, so rewording `modelCard` means changing this list.
    EXPECT_EQ(sentences("set-model"),
              (std::vector<std::string>{"The speech model didn't load", "Nothing can be typed until it loads.",
                                        "The speech model is still loading",
                                        "Nothing can be typed until it's ready. The first time, it downloads about 0.6 GB."}));
    EXPECT_EQ(sentences("set-mic-missing").front(), "No microphone found");
    EXPECT_EQ(table.size(), 19u + 6u + 8u);  // "sound" once
    // The groups of a pattern join into one phrase: "a|b" and "c|{wake}" become "a b c". A pattern
    // without groups still gives a phrase, an empty one, so phrases and patterns stay paired by
    // position.
    EXPECT_EQ(GetHelp::patternPhrases({{"a|b", "c|{wake}"}, {}}), (std::vector<std::string>{"a b c", ""}));
}

TEST(SentenceMatcher, TheKeywordAnswerOfAQuestion) {
    EXPECT_EQ(GetHelp::answerID("power isn't working", "power"), "set-listening-off");
    // "hear" fits the microphone pattern and "sound" with "hear" fits the sounds pattern; the
    // microphone answer is the one expected.
    EXPECT_EQ(GetHelp::answerID("I don't hear a sound when it starts", "power"), "set-mic-missing");
    EXPECT_EQ(GetHelp::answerID("how do I change the key", "power"), "which-key");
    EXPECT_EQ(GetHelp::answerID("can i use a different key to dictate", "power"), "hotkey");
    EXPECT_FALSE(GetHelp::answerID("tell me a joke", "power"));
}

// The score groups run only where a sentence embedding exists; with letter counts they run here.
TEST(SentenceMatcher, TheScoreGroupsReportOnThePhrasings) {
    SentenceMatcher matcher(GetHelp::exemplars(nullptr), [] {
        return std::optional(SentenceMatcher::Vectorizer([](const std::string& text) { return std::optional(letterCounts(text)); }));
    });
    // Each set pairs a question that has a topic with one that should get no answer, which gives
    // the denominators of 1 in the lines checked below.
    std::vector<GetHelp::Phrasing> dev = {{"quiet the chime please", "sounds", {"sound"}}, {"what does it cost", "none", {}}};
    std::vector<GetHelp::Phrasing> heldOut = {{"how do I cancel a dictation", "cancel", {}}, {"xyz", "none", {}}};
    SelfTest::OutputCapture capture;
    GetHelp::SelfTestGroups::matchScore(matcher, dev, heldOut, 1.5);
    const std::string& out = capture.text();
    EXPECT_NE(out.find("get help match: thresholds from the dev set (1 of 2 questions the keywords miss): confident <= "),
              std::string::npos) << out;
    // The keywords already answer this question, so the matcher is not consulted for it.
    EXPECT_NE(out.find("held-out: how do I cancel a dictation | expect cancel | keywords cancel | match (not asked) | "),
              std::string::npos) << out;
    EXPECT_NE(out.find("get help match score: held-out 2 (1 with a topic, 1 none); the keywords miss 1\n"), std::string::npos);
    EXPECT_NE(out.find("get help match score: keywords only:       right 1/1, wrong answer 0, no answer 0; none answered 0/1\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("get help match latency: load 1.5 ms; per query (n=3) p50 "), std::string::npos) << out;
}

TEST(SelfTestFixtures, PercentilesAndBrokenOptions) {
    using namespace GetHelp::SelfTestGroups;
    std::vector<double> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The result is an element of the list, not a value between two: the middle of ten values is
    // 5, not 5.5, and 0.95 lands on the tenth. An empty list gives 0.
    EXPECT_EQ(percentile(ten, 0.5), 5);
    EXPECT_EQ(percentile(ten, 0.95), 10);
    EXPECT_EQ(percentile({4}, 0.01), 4);
    EXPECT_EQ(percentile({}, 0.5), 0);
    GetHelp::ChoiceCard card{"k", "t", "b", std::nullopt};
    EXPECT_TRUE(optionIsBroken(GetHelp::Option{"x", {}, {}, "no-such-choice", {}, {}}));
    // The id "hotkey" together with a card is broken, while the same id alone, checked next, is
    // fine.
    EXPECT_TRUE(optionIsBroken(GetHelp::Option{"x", {}, {}, {}, "hotkey", card}));
    EXPECT_FALSE(optionIsBroken(GetHelp::Option{"x", {}, {}, {}, "hotkey", {}}));
    EXPECT_EQ(describeCard(GetHelp::Card(GetHelp::Cards::ChoiceCard{card, std::nullopt})), "card k | t | b | support false back none");
    // Digits, blanks and the accented letter add nothing, so the vector keeps its 26 places, all
    // zero.
    EXPECT_EQ(letterCounts("123 \u00E9"), std::vector<double>(26, 0.0));
}

}  // namespace
}  // namespace quendra
