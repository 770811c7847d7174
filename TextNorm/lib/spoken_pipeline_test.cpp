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

TEST_F(SpokenPipeline, GivesNullForNullAndMalformedUtf8) {
    EXPECT_EQ(normalized(nullptr), std::nullopt);
    for (const char* text : {"\xFF", "ab\xC3", "\xED\xA0\x80"}) EXPECT_EQ(normalized(text), std::nullopt);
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
