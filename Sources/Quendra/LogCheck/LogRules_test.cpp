/*
 * Checks how a rules document is parsed, how its patterns are translated and matched, and what the
 * built-in document holds. The first tests feed small inline documents and patterns, so each
 * expected value can be traced by hand. The later ones load the embedded document and compare it
 * with fixed counts, ids, sample messages and the host table, so an edit to that document may need
 * matching edits here.
 */
#include "Sources/Quendra/LogCheck/LogRules.hpp"

#include "Sources/Quendra/Basics/ProductHosts.hpp"

#include <gtest/gtest.h>

#include <set>

namespace quendra::LogCheck {
namespace {

// Turns the outcome of a parse into one comparable string. Another exception type is not caught
// here, so it fails the calling test instead of passing as a refusal.
std::string failureOf(const std::string& document) {
    try {
        Rules::parse(document);
    } catch (const LogCheckError& error) {
        return error.what();
    }
    return "parsed";
}

TEST(LogRules, DocumentsThatCantBeUsedFailWhole) {
    EXPECT_EQ(failureOf("[]"), "not a JSON object");
    EXPECT_EQ(failureOf("{}"), "no line");
    // A value of the wrong type counts as absent, so a numeric line gives the same message as no
    // line at all.
    EXPECT_EQ(failureOf(R"({"line": 3})"), "no line");
    EXPECT_NE(failureOf("{"), "parsed");
    // The unclosed group is the third pattern of one rule, yet it fails the whole document. The
    // exact text is left open, as it is for the syntax error above.
    EXPECT_NE(failureOf(R"({"line": "^x", "rules": [{"bad": ["a", "b", "(c"]}]})"), "parsed");
    EXPECT_EQ(failureOf(R"({"line": "^x", "version": "anything"})"), "parsed");
}

TEST(LogRules, WrongTypesCountAsMissingAndDefaultsApply) {
    // In rule A, 2.5 is no integer and 1 is no string, so min falls back to 1 and steps ends up
    // empty. The raw string leaves the doubled backslashes to JSON, so the line pattern reads
    // \[(\d+)\] followed by a space.
    auto rules = Rules::parse(R"({"line": "\\[(\\d+)\\] ",
        "rules": [{"id": "A", "min": 2.5, "steps": [1], "bad": ["^x"]}, {"id": "B", "certainty": "info", "kind": "never", "min": 3}],
        "shapes": [{"id": "s", "re": "^a", "masks": [["b"], ["c", "d"], ["e", "f", true, "extra"]]}]})");
    EXPECT_TRUE(rules->stamp->re().matchAtStart("[12] m"));
    EXPECT_FALSE(rules->stamp->re().matchAtStart("x[12] m"));
    ASSERT_EQ(rules->rules.size(), 2u);
    const Rule& a = rules->rules[0];
    EXPECT_EQ(a.certainty, "likely");
    EXPECT_EQ(a.kind, "latest");
    EXPECT_EQ(a.min, 1);
    EXPECT_TRUE(a.steps.empty());
    EXPECT_EQ(rules->rules[1].min, 3);
    const auto& masks = rules->shapes.at(0).masks;
    ASSERT_EQ(masks.size(), 3u);
    // A mask is an array read by position: pattern, replacement, required flag. A lone pattern
    // replaces with empty text, and a fourth element is ignored.
    EXPECT_EQ(masks[0].to, "");
    EXPECT_FALSE(masks[0].required);
    EXPECT_FALSE(masks[1].required);
    EXPECT_TRUE(masks[2].required);
    // One entry that is not an object empties the list: the valid rule A goes with "B", while the
    // parse itself succeeds.
    EXPECT_FALSE(Rules::parse(R"({"line": "^x", "rules": [{"id": "A"}, "B"]})")->rules.size());
}

TEST(LogRules, RuleLookupTakesTheFirstOfAnId) {
    auto rules = Rules::parse(R"({"line": "^x", "rules": [{"id": "A", "name": "one"}, {"id": "A", "name": "two"}]})");
    EXPECT_EQ(rules->rule("A")->name, "one");
    EXPECT_FALSE(rules->rule("Z"));
}

TEST(LogRules, PatternsAreTranslatedToAsciiClasses) {
    // Outside a class \d brings its own brackets; inside one it adds just the range, so [\d.]
    // becomes [0-9.] with no nested class. A lone backslash at the end is kept.
    const std::pair<const char*, const char*> rows[] = {
        {"^a\\d[\\d.]\\w", "^a[0-9][0-9.][A-Za-z0-9_]"},
        {"[^\\d]", "[^0-9]"},
        {"\\[\\d", "\\[[0-9]"},  // an escaped bracket opens no class
        {"\\s\\b\\S", "\\s\\b\\S"},
        {"a\\", "a\\"},
    };
    for (auto [text, want] : rows) EXPECT_EQ(Rules::translatePattern(text), want) << text;
}

TEST(LogRules, LiteralPrefixes) {
    struct Row {
        const char* pattern;
        const char* prefix;
        bool pure;
    };
    // A following ? makes the last character optional, so ^ab? guarantees just "a". A + still
    // needs one, so ^ab+ keeps "ab" but is not pure. The last row drops é as a whole character,
    // not one byte of it.
    const Row rows[] = {
        {"^launch route: ", "launch route: ", true},
        {"^speech model\\b", "speech model", false},
        {"^model load failed \\(", "model load failed (", true},
        {"^mic=-?[\\d.]+s", "mic=", false},
        {"^(?:cleared|discarded) by ", "", false},
        {"no anchor", "", false},
        {"^a\\.b", "a.b", true},
        {"^ab?", "a", false},
        {"^ab+", "ab", false},
        {"^a\\d", "a", false},
        {"^", "", true},
        {"^é?", "", false},
    };
    for (const Row& row : rows) {
        auto [prefix, pure] = Matcher::literalPrefix(row.pattern);
        EXPECT_EQ(prefix, row.prefix) << row.pattern;
        EXPECT_EQ(pure, row.pure) << row.pattern;
    }
    Matcher paste = Matcher::make("^paste: ");
    // The empty second argument shows that a pure matcher decides from the message's prefix
    // without running the pattern.
    EXPECT_TRUE(paste.matches("paste: ax=true", ""));
    EXPECT_FALSE(paste.matches("Paste: ax=true", "Paste: ax=true"));
}

TEST(LogRules, GroupsAndSplits) {
    Pattern alternatives("(a)|(b)");
    auto groups = alternatives.groups("xb");
    ASSERT_TRUE(groups);
    // The group that took no part comes back as nullopt, which stays distinct from a group that
    // matched empty text.
    EXPECT_EQ(*groups, (std::vector<std::optional<std::string>>{std::nullopt, "b"}));
    EXPECT_FALSE(alternatives.groups("zz"));
    Pattern comma(", ");
    EXPECT_EQ(comma.split("a, b, "), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(comma.split("ab"), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(Pattern("x*").split("ab"), (std::vector<std::string>{"ab"}));  // empty matches are skipped
}

TEST(LogRules, TheBuiltInDocumentLoadsWhole) {
    auto rules = Rules::builtIn();
    ASSERT_TRUE(rules);
    // Exact counts catch an entry that was dropped silently, since wrong types don't fail the
    // parse.
    EXPECT_EQ(rules->shapes.size(), 73u);
    EXPECT_EQ(rules->masks.size(), 5u);
    EXPECT_EQ(rules->keywords.size(), 13u);
    EXPECT_EQ(rules->notDevices.size(), 5u);
    ASSERT_EQ(rules->rules.size(), 18u);
    // Lookup by id returns the first match, so a repeated id would hide a later rule. The set
    // merges repeats, and its size shows there are none.
    std::set<std::string> ids;
    for (const Rule& rule : rules->rules) ids.insert(rule.id);
    EXPECT_EQ(ids.size(), 18u);
    EXPECT_EQ(rules->rules[4].id, "R6");
    EXPECT_EQ(rules->rules[5].id, "R5");
    EXPECT_EQ(rules->rule("R18")->min, 2);
    EXPECT_EQ(rules->rule("R22")->kind, "never");
}

TEST(LogRules, BuiltInShapesPickTheNarrowerKind) {
    auto rules = Rules::builtIn();
    // The first matching shape wins, so the document must list a narrower kind such as
    // "voice-shortcut" before the broader "voice".
    auto shapeOf = [&](const std::string& message) -> std::string {
        for (const Shape& shape : rules->shapes)
            if (shape.m.matches(message, message)) return shape.id;
        return "";
    };
    const std::pair<const char*, const char*> rows[] = {
        {"hands-free finished by the phrase \"go\"", "hands-free"},
        {"voice command: run-shortcut: x finished, 1 s", "voice-shortcut"},
        {"voice command: undo", "voice"},
        {"link: dictating through Zoom", "link-through"},
        {"listen test: started on USB Mic", "listen-start"},
        {"setup mic test started (USB Mic)", "setup-mic"},
        {"learn: 2 corrections in Mail", "learn-corrections"},
        {"learn: off", "learn"},
        {"something nobody allowed", ""},
    };
    for (auto [message, want] : rows) EXPECT_EQ(shapeOf(message), want) << message;
}

// The advice names the product's hosts as the one table has them.
TEST(LogRules, AdviceNamesTheProductsHosts) {
    auto rules = Rules::builtIn();
    // A missing step makes at() throw, which fails the test instead of reading past the end.
    std::string r8 = rules->rule("R8")->steps.at(2);
    EXPECT_NE(r8.find(ProductHosts::modelService), std::string::npos);
    EXPECT_NE(r8.find(ProductHosts::modelHub), std::string::npos);
    EXPECT_NE(rules->rule("R8")->shortAdvice.steps.at(2).find(ProductHosts::modelService), std::string::npos);
    auto r13 = rules->rule("R13");
    EXPECT_NE(r13->steps.at(0).find(ProductHosts::website), std::string::npos);
    EXPECT_EQ(r13->shortAdvice.action->url, "https://" + std::string(ProductHosts::website) + "/download/");
}

}  // namespace
}  // namespace quendra::LogCheck
