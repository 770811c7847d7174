#include "Platform/NaturalLanguage/Regex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace naturallanguage {
namespace {

TEST(Regex, ReplacesWithTheFeaturesTextRulesNeed) {
    struct Row {
        const char* pattern;
        unsigned options;
        const char* text;
        const char* templ;
        const char* want;
    };
    const Row rows[] = {
        // back-reference compared without case
        {"\\b([A-Za-z']+) +\\1\\b", Regex::caseInsensitive, "And and go", "$1", "And go"},
        // look-behind of alternatives
        {"(?<!\\b(?:i\\.e|vs))([.!?])[.,]", 0, "x.. i.e., y", "$1", "x. i.e., y"},
        {"\\p{L}+", 0, "Zoë 42 ça", "W", "W 42 W"},
        {"(?m)^- ", 0, "- a\n- b", "", "a\nb"},
        {"^x", Regex::anchorsMatchLines, "x\nx", "y", "y\ny"},
        {"\\s{2,}", 0, "a \n\n b", " ", "a b"},
    };
    for (const auto& row : rows) {
        auto regex = Regex::compile(row.pattern, row.options);
        ASSERT_TRUE(regex) << row.pattern;
        EXPECT_EQ(regex->replaceAll(row.text, row.templ), row.want) << row.pattern;
    }
}

TEST(Regex, EscapedPatternsAndTemplatesAreLiteral) {
    for (const char* literal :
         {"C++", "a.b", "$1\\", "[x]{2}", "(?i)Q&A", "\\Q \\E", "é|ß", "^ $"}) {
        auto regex = Regex::compile(Regex::escapedPattern(literal));
        ASSERT_TRUE(regex) << literal;
        const std::string text = std::string("<") + literal + ">";
        auto match = regex->firstMatch(text);
        ASSERT_TRUE(match) << literal;
        EXPECT_EQ(match->group(text, 0), literal);
        EXPECT_EQ(regex->replaceAll(text, Regex::escapedTemplate(literal)), text) << literal;
    }
    EXPECT_FALSE(Regex::compile(Regex::escapedPattern("a.b"))->search("axb"));
}

TEST(Regex, MatchRangesAreByteOffsetsWithGroups) {
    auto regex = Regex::compile("(é)|(x)");
    ASSERT_TRUE(regex);
    const std::string text = "aé x";
    auto matches = regex->allMatches(text);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].range, (TextRange{1, 3}));
    EXPECT_EQ(matches[0].group(text, 1), "é");
    EXPECT_FALSE(matches[0].groups[1].has_value());
    EXPECT_EQ(matches[1].range, (TextRange{4, 5}));
    EXPECT_EQ(matches[1].group(text, 2), "x");
}

TEST(Regex, ABrokenPatternIsNothingAndLeavesTextAlone) {
    auto broken = Regex::compile("(unclosed");
    EXPECT_FALSE(broken);
    EXPECT_EQ(replaceAll(broken, "text (unclosed", ""), "text (unclosed");
    EXPECT_FALSE(search(broken, "(unclosed"));
}

TEST(Regex, ReplacingMatchesGoesFromTheLastMatchAndKeepsTheRefusedOnes) {
    auto regex = naturallanguage::Regex::compile("\\d+");
    ASSERT_TRUE(regex);
    const std::string text = "é12 x 7 yy 345";
    std::vector<std::string> visited;
    const auto replaced = regex->replacingMatches(text, [&](const naturallanguage::RegexMatch& match) {
        const std::string digits(match.group(text, 0));
        visited.push_back(digits);
        if (digits == "7") return std::optional<std::string>();
        return std::optional<std::string>("<" + std::string(digits.size() * 2, '#') + ">");
    });
    EXPECT_EQ(replaced, "é<####> x 7 yy <######>");
    EXPECT_EQ(visited, (std::vector<std::string>{"345", "7", "12"}));
    EXPECT_EQ(regex->replacingMatches("none", [](const auto&) { return std::optional<std::string>("x"); }), "none");
}

TEST(Regex, ATimeLimitEndsABacktrackingSearchButKeepsOrdinaryOnes) {
    const auto words = Regex::compile("\\p{L}+");
    ASSERT_TRUE(words);
    const auto found = words->allMatchesWithinTimeLimit("ab cd", 100);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), 2u);

    const auto nested = Regex::compile("(a+)+b");
    ASSERT_TRUE(nested);
    EXPECT_FALSE(nested->allMatchesWithinTimeLimit(std::string(40, 'a'), 5));
}

// Compiled patterns are kept: the same pattern compiled again, with other options, from other
// threads, or after the store was filled, still matches as its own options say.
TEST(Regex, APatternCompiledAgainMatchesByItsOwnOptions) {
    for (int round = 0; round < 2; ++round) {
        auto sensitive = Regex::compile("^send$");
        auto insensitive = Regex::compile("^send$", Regex::caseInsensitive);
        auto lines = Regex::compile("^send$", Regex::anchorsMatchLines);
        ASSERT_TRUE(sensitive && insensitive && lines);
        EXPECT_FALSE(sensitive->search("SEND")) << round;
        EXPECT_TRUE(insensitive->search("SEND")) << round;
        EXPECT_FALSE(insensitive->search("x\nsend")) << round;
        EXPECT_TRUE(lines->search("x\nsend")) << round;
        EXPECT_FALSE(Regex::compile("(unclosed")) << round;
    }
    std::vector<std::thread> threads;
    std::vector<int> found(8, 0);
    for (int index = 0; index < 8; ++index)
        threads.emplace_back([index, &found] {
            for (int step = 0; step < 200; ++step) {
                const std::string word = "w" + std::to_string((index * 200 + step) % 700);
                auto regex = Regex::compile("\\b" + word + "\\b", Regex::caseInsensitive);
                if (regex && regex->search("a " + word + " b") && !regex->search(word + "x")) ++found[index];
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(found, std::vector<int>(8, 200));
}

}  // namespace
}  // namespace naturallanguage

TEST(Regex, AnchoredSearchMustBeginAtTheStart) {
    auto regex = naturallanguage::Regex::compile("\\[(\\d+)\\]");
    ASSERT_TRUE(regex);
    auto atStart = regex->matchAtStart("[12] later [3]");
    ASSERT_TRUE(atStart);
    EXPECT_EQ(atStart->group("[12] later [3]", 1), "12");
    EXPECT_FALSE(regex->matchAtStart(" [12]"));
    EXPECT_TRUE(regex->firstMatch(" [12]"));
}

TEST(Regex, AGroupThatTookNoPartDiffersFromAnEmptyOne) {
    auto regex = naturallanguage::Regex::compile("(a)|(b)()");
    ASSERT_TRUE(regex);
    auto match = regex->firstMatch("b");
    ASSERT_TRUE(match);
    ASSERT_EQ(match->groups.size(), 3u);
    EXPECT_FALSE(match->groups[0]);
    ASSERT_TRUE(match->groups[2]);
    EXPECT_EQ(match->groups[2]->start, match->groups[2]->end);
}

TEST(Regex, ReplaceFirstExpandsTheTemplateForOneMatch) {
    auto regex = naturallanguage::Regex::compile("(é+)(\\d)");
    ASSERT_TRUE(regex);
    EXPECT_EQ(regex->replaceFirst("xéé1 é2", "<$2$1\\$>"), "x<1éé$> é2");
    EXPECT_FALSE(regex->replaceFirst("nothing here", "$1"));
}
