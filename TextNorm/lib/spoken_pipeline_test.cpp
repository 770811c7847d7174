// The spoken-to-written direction through the C interface: the whole-text pipeline and the user's
// replacement rules, which it consults before every built-in pass.
#include "TextNorm/lib/textnorm.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

std::optional<std::string> normalized(const char* text) {
    std::unique_ptr<char, void (*)(char*)> result(nemo_normalize(text), nemo_free_string);
    if (!result) return std::nullopt;
    return std::string(result.get());
}

// A spoken text and what the sentence road writes of it.
struct SentenceCase {
    const char* spoken;
    const char* sentence;
};

// Every test starts and ends with no rules: the list is the process's.
class SpokenPipeline : public ::testing::Test {
protected:
    void SetUp() override { nemo_clear_rules(); }
    void TearDown() override { nemo_clear_rules(); }
};

TEST_F(SpokenPipeline, ReadsTheWholeTextWithTheFirstPassThatAnswers) {
    EXPECT_EQ(normalized("five dollars"), "$5");
    EXPECT_EQ(normalized("  five kilometers\n"), "5 km");
    EXPECT_EQ(normalized("five five five one two three four"), "555-1234");
    EXPECT_EQ(normalized("jo underscore lee at ab dot c"), "jo_lee@ab.c");
    EXPECT_EQ(normalized("question mark"), "?");
    EXPECT_EQ(normalized("twenty five"), "25");
    // A text no pass reads as a whole comes back trimmed, numbers and all.
    EXPECT_EQ(normalized("  i paid five dollars "), "i paid five dollars");
    EXPECT_EQ(normalized("call me at five five five one two three four please"),
              "call me at five five five one two three four please");
    EXPECT_EQ(normalized(""), "");
}

std::optional<std::string> sentence(const char* text, int grouped = 0, unsigned maxSpan = 0, int keepSecond = 0) {
    std::unique_ptr<char, void (*)(char*)> result(nemo_normalize_sentence_with_options(text, grouped, maxSpan, keepSecond),
                                                  nemo_free_string);
    if (!result) return std::nullopt;
    return std::string(result.get());
}

std::optional<std::string> plainSentence(const char* text) {
    std::unique_ptr<char, void (*)(char*)> result(nemo_normalize_sentence(text), nemo_free_string);
    if (!result) return std::nullopt;
    return std::string(result.get());
}

TEST_F(SpokenPipeline, RewritesSpansOfASentence) {
    for (const char* text : {"i paid five dollars", "i paid five dollars on may fifth", "the period of time", "second"})
        EXPECT_EQ(sentence(text), plainSentence(text)) << text;
    EXPECT_EQ(plainSentence("  i paid five dollars "), "i paid $5");
    EXPECT_EQ(plainSentence("it is five kilometers away"), "it is 5 km away");
    EXPECT_EQ(plainSentence("the period of time"), "the . of time");
    EXPECT_EQ(plainSentence(" \t "), "");
    EXPECT_EQ(sentence("five dollars", 0, 1), "5 dollars");
    EXPECT_EQ(sentence("second"), "2nd");
    EXPECT_EQ(sentence("second", 0, 0, 1), "second");
    EXPECT_EQ(sentence("the second of may", 0, 0, 1), plainSentence("the second of may"));
    EXPECT_EQ(sentence("nineteen eighty four", 1), "1984");
    // A cardinal of five words or more is read whole, and only when it is one number.
    EXPECT_EQ(sentence("one hundred twenty three thousand four", 0, 0, 0), "123004");
    EXPECT_EQ(plainSentence("he counted one hundred and twenty three sheep"), "he counted 123 sheep");
    EXPECT_EQ(plainSentence("code one three zero zero zero"), "code 13000");
    // A scaled count with a larger scale inside is one number; a time's stop is written once.
    EXPECT_EQ(plainSentence("about two million five hundred thousand people"), "about 2500000 people");
    EXPECT_EQ(plainSentence("it starts at ten ten PM."), "it starts at 10:10 P.M.");
}

// Number words that English says side by side (a clock time, a year, two counts) are never added
// up: a time where the time pass reads one, a year's digit groups, else each number on its own.
TEST_F(SpokenPipeline, NeverSumsNumbersSaidSideBySide) {
    const SentenceCase cases[] = {
        {"at ten thirty", "at 10:30"},
        {"twenty twenty", "2020"},
        {"nineteen eighty four", "1984"},
        {"we met at ten thirty in twenty twenty", "we met at 10:30 in 2020"},
        {"in nineteen eighty four", "in 1984"},
        {"ten thirty", "10 30"},
        {"a call of ten thirty minutes", "a call of 10 30 minutes"},
        {"in twenty twenty one", "in 2021"},
        // A hundred pair before a scale word is one number said whole.
        {"eleven hundred thousand", "1100000"},
        {"nineteen hundred thousand people", "1900000 people"},
        {"two thousand three thousand", "2003 thousand"},
        // "and" before a number scaled like the one before it joins two numbers.
        {"one thousand and two thousand", "1000 and 2000"},
        {"between one hundred and two hundred people", "between 100 and 200 people"},
        {"one million and two million", "1000000 and 2000000"},
        {"two thousand and one", "2001"},
        {"one million and two thousand", "1002000"},
        // A clock time "to" the hour needs a clock's context: before a unit or a counted noun it
        // is a range.
        {"five to ten percent", "5 to 10 %"},
        {"it grew five to ten percent a year", "it grew 5 to 10 % a year"},
        {"five to ten people", "5 to 10 people"},
        {"five to ten kilograms", "5 to 10 kilograms"},
        {"meet me at ten to three", "meet me at 02:50"},
        {"twenty to five tomorrow", "04:40 tomorrow"},
        {"ten to three this afternoon", "02:50 this afternoon"},
        {"from five to ten", "from 5 to 10"},
        {"q three twenty twenty one", "q 3 2021"},
        {"at ten thirty five", "at 10:35"},
        // A year below 1100 said in pairs after a word that names a year; a span's ends may be
        // years in pairs.
        {"it was fought in ten sixty six.", "it was fought in 1066."},
        {"since ten oh five", "since 1005"},
        {"page ten sixty six", "page 10 66"},
        {"two thousand three to twenty twenty three", "2003 to 2023"},
        // After "at" the 24-hour clock's hours are hours; without it the words are a year.
        {"at fourteen oh five", "at 14:05"},
        {"in fourteen oh five", "in 1405"},
        // A number said whole is read whole past the span limit.
        {"two billion one hundred forty seven million four hundred eighty three thousand six hundred and forty seven",
         "2147483647"},
        // A phrase is its own span: the words after it are read too.
        {"For example the following can be used to set an account to expire in one hundred and eighty days",
         "E.g. the following can be used to set an account to expire in 180 days"},
    };
    for (const auto& c : cases) EXPECT_EQ(plainSentence(c.spoken), c.sentence) << c.spoken;
    // The whole-text form reads a text only as one number.
    EXPECT_EQ(normalized("nineteen eighty four"), "1984");
    EXPECT_EQ(normalized("at ten thirty"), "at 10:30");
    EXPECT_EQ(normalized("two thousand three thousand"), "2003 thousand");
    // A year said in pairs is a year, never the digits of a telephone number.
    EXPECT_EQ(normalized("twenty twenty"), "2020");
    EXPECT_EQ(normalized("nineteen oh five"), "1905");
    EXPECT_EQ(normalized("we met at ten thirty in twenty twenty"), "we met at ten thirty in twenty twenty");
}

// What the written-to-spoken road says inside a sentence, read back: addresses only where they
// stand whole, codes and words joined by hyphens and slashes, "and" and "a" outside numbers.
TEST_F(SpokenPipeline, ReadsAddressesCodesAndJoinedWordsInASentence) {
    const SentenceCase cases[] = {
        {"send it to jo at gmail dot com please", "send it to jo@gmail.com please"},
        {"electronic test dot com and test two dot uk", "electronic test.com and test2.uk"},
        {"visit w w w dot test dot org today", "visit www.test.org today"},
        {"she lives at one twenty three Smth Street, City", "she lives at 123 Smth Street, City"},
        // A street's ordinal of several words is one ordinal, in any case, with a house number or
        // without one.
        {"meet me on forty second street", "meet me on 42nd street"},
        {"meet me on Forty Second Street", "meet me on 42nd Street"},
        {"fifty five west twenty third street", "55 west 23rd street"},
        {"he finished in twenty first place", "he finished in 21st place"},
        {"he lives at two twenty one hundred twenty fifth street", "he lives at 220 125th street"},
        {"MIG-twenty five/two three five two one two-asdg", "MIG-25/235212-asdg"},
        {"one-four hundred thirteen-te-b-one-five", "1-413-te-b-1-5"},
        {"one hundred-car trains", "100-car trains"},
        {"t-zero t", "t-0 t"},
        {"twenty-one people", "21 people"},
        {"a one-on-one meeting on a three-day trip", "a one-on-one meeting on a three-day trip"},
        {"four and five", "4 and 5"},
        {"bread and butter and four apples", "bread and butter and 4 apples"},
        {"thirty one thirty seconds of a mile", "31/32 of a mile"},
        {"april twenty ninth\u2019s meeting", "april 29\u2019s meeting"},
        {"the twenty ninth\u2019s meeting", "the 29th\u2019s meeting"},
        {"eleven twenty AM,two forty PM", "11:20 A.M.,02:40 P.M."},
        {"nine hundred and seventy eight to zero", "978 to 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(plainSentence(c.spoken), c.sentence) << c.spoken;
}

TEST_F(SpokenPipeline, RulesMatchSpansOfASentence) {
    nemo_add_rule("my company", "AcMe Corp");
    EXPECT_EQ(plainSentence("i work at My Company now"), "i work at AcMe Corp now");
}

TEST_F(SpokenPipeline, GivesNullForNullAndMalformedUtf8) {
    for (const char* text : {static_cast<const char*>(nullptr), "\xFF", "ab\xC3", "\xED\xA0\x80"}) {
        EXPECT_EQ(normalized(text), std::nullopt);
        EXPECT_EQ(plainSentence(text), std::nullopt);
        EXPECT_EQ(sentence(text, 1, 3, 1), std::nullopt);
    }
}

TEST_F(SpokenPipeline, UserRulesWinOverEveryPass) {
    nemo_add_rule("five dollars", "a fiver");
    nemo_add_rule("My Company", "AcMe Corp");
    EXPECT_EQ(normalized("Five Dollars"), "a fiver");
    EXPECT_EQ(normalized("  MY COMPANY "), "AcMe Corp");
    // A rule matches the whole text only.
    EXPECT_EQ(normalized("at my company"), "at my company");
}

TEST_F(SpokenPipeline, KeepsOneRulePerLowerCasedKey) {
    nemo_add_rule("hello", "a");
    nemo_add_rule("HELLO", "b");
    EXPECT_EQ(nemo_rule_count(), 1u);
    EXPECT_EQ(normalized("hello"), "b");
    EXPECT_TRUE(nemo_remove_rule("Hello"));
    EXPECT_FALSE(nemo_remove_rule("hello"));
    EXPECT_EQ(nemo_rule_count(), 0u);
}

TEST_F(SpokenPipeline, NeverTrimsKeys) {
    nemo_add_rule(" hello", "x");
    EXPECT_EQ(nemo_rule_count(), 1u);
    EXPECT_EQ(normalized("hello"), "hello");
    EXPECT_EQ(normalized(" hello"), "hello");
}

TEST_F(SpokenPipeline, IgnoresRuleArgumentsThatAreNoText) {
    nemo_add_rule("\xFF", "x");
    nemo_add_rule("key", "\xC3");
    nemo_add_rule(nullptr, "x");
    nemo_add_rule("key", nullptr);
    EXPECT_EQ(nemo_rule_count(), 0u);
    EXPECT_FALSE(nemo_remove_rule(nullptr));
    EXPECT_FALSE(nemo_remove_rule("\xFF"));
    nemo_clear_rules();
    EXPECT_EQ(nemo_rule_count(), 0u);
}

}  // namespace
