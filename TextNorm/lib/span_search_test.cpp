/*
 * Checks the tokenizer through a compact text form of its tokens, and the search through passes
 * backed by a fixed table, so each expected result follows from the table, the limit and the
 * spacing rules.
 */
#include "TextNorm/lib/span_search.hpp"

#include <gtest/gtest.h>

#include <map>

namespace textnorm {
namespace {

std::vector<std::string> tokenTexts(std::string_view text) {
    std::vector<std::string> texts;
    for (const auto& token : tokenize_for_spans(text)) texts.push_back((token.sep.empty() ? "" : "_") + token.text);
    return texts;
}

TEST(SpanTokenizer, SplitsMarksAtWordEdgesAndInsideWords) {
    // "_" marks a token written after one space.
    EXPECT_EQ(tokenTexts("(Hello), it's"), (std::vector<std::string>{"(", "Hello", ")", ",", "_it", "'", "s"}));
    EXPECT_EQ(tokenTexts("..."), (std::vector<std::string>{".", ".", "."}));
    // The quote is no edge mark, so it opens the core and is cut there as an inner mark, with no
    // empty token before it.
    EXPECT_EQ(tokenTexts("('s"), (std::vector<std::string>{"(", "'", "s"}));
    EXPECT_EQ(tokenTexts(" a\t\n b "), (std::vector<std::string>{"a", "_b"}));
    EXPECT_EQ(tokenTexts("x\u2013y \u00A7z"), (std::vector<std::string>{"x", "\u2013", "y", "_\u00A7", "z"}));
    EXPECT_EQ(tokenTexts("a.b"), (std::vector<std::string>{"a.b"}));
}

// Passes over a table of spans; every other span is none.
SpanPasses tablePasses(std::map<std::string, std::string> answers) {
    // The lambda owns the table, so the passes stay usable after this function returns.
    return [answers = std::move(answers)](std::string_view span) -> std::optional<std::string> {
        const auto found = answers.find(std::string(span));
        if (found == answers.end()) return std::nullopt;
        return found->second;
    };
}

TEST(SpanSearch, RewritesTheLongestSpanAtEachPosition) {
    // At "b" the blank answer for "b c d" is passed over and "b c" wins. The answer for "e" equals
    // its span, so the token is copied.
    const auto passes = tablePasses({{"b", "B"}, {"b c", "BC"}, {"b c d", "  "}, {"e", "e"}, {"d", "D"}});
    EXPECT_EQ(search_spans("  a  b c\td e ", 16, passes), "a BC D e");
    EXPECT_EQ(search_spans("a b c d", 1, passes), "a B c D");
    EXPECT_EQ(search_spans("a b c d", 0, passes), "a B c D");
    EXPECT_EQ(search_spans(" \t ", 16, passes), "");
}

TEST(SpanSearch, SpacesAClosingMarkFromALetterAfterIt) {
    const auto none = tablePasses({});
    EXPECT_EQ(search_spans("ok!great", 16, none), "ok! great");
    EXPECT_EQ(search_spans("(ok)", 16, none), "(ok)");
    // The en dash is three bytes long, so this also covers decoding the end of the output.
    EXPECT_EQ(search_spans("x\u2013y", 16, none), "x\u2013 y");
    std::string out = "a)";
    append_piece(out, "", "(");
    EXPECT_EQ(out, "a)(");
}

}  // namespace
}  // namespace textnorm
