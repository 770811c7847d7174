/*
 * Pins down the span search from its parts up to the whole: how words are cut, how tokens are
 * joined again, and which spans the passes are asked about. Several search tests record every span
 * asked, so they fix the order of the search as well as its output. The helpers compare tokens as
 * pairs of separator and text, which makes a misplaced space show up as a failure.
 */
#include "TextNorm/lib/spans.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace textnorm::lib {
namespace {

using Tokens = std::vector<std::pair<std::string, std::string>>;  // separator, text

// Gives no number word test, so hyphens and slashes stay inside their words here.
Tokens tokensOf(std::string_view text) {
    Tokens tokens;
    for (const auto& token : tokenize_for_spans(text)) tokens.emplace_back(token.sep, token.text);
    return tokens;
}

TEST(TokenizeForSpans, SplitsMarksOffWordsAndKeepsOneSpaceBeforeEachLaterWord) {
    EXPECT_EQ(tokensOf("(Hello), it's"),
              (Tokens{{"", "("}, {"", "Hello"}, {"", ")"}, {"", ","}, {" ", "it"}, {"", "'"}, {"", "s"}}));
    EXPECT_EQ(tokensOf("('s"), (Tokens{{"", "("}, {"", "'"}, {"", "s"}}));
    // A word made up of marks alone gives one token per mark, and only the first carries the
    // space.
    EXPECT_EQ(tokensOf("a ..."), (Tokens{{"", "a"}, {" ", "."}, {"", "."}, {"", "."}}));
    // Inner marks only inside the core; "." and "," are edge marks only.
    EXPECT_EQ(tokensOf("x\u2013y \u00A72.5,1"), (Tokens{{"", "x"}, {"", "\u2013"}, {"", "y"}, {" ", "\u00A7"}, {"", "2.5,1"}}));
    // The right single quote is cut out; a comma only between two letters.
    EXPECT_EQ(tokensOf("one-four/f ninth\u2019s AM,two 1,000"),
              (Tokens{{"", "one-four/f"}, {" ", "ninth"}, {"", "\u2019"}, {"", "s"}, {" ", "AM"}, {"", ","}, {"", "two"}, {" ", "1,000"}}));
    // Nested edge marks come off one by one from both ends until "q" is left.
    EXPECT_EQ(tokensOf("\"`q`\"!"), (Tokens{{"", "\""}, {"", "`"}, {"", "q"}, {"", "`"}, {"", "\""}, {"", "!"}}));
}

TEST(TokenizeForSpans, CutsHyphensAndSlashesWhereANumberGoesOnThroughThem) {
    const NumberWordTest numberWord = [](std::string_view piece) {
        return piece == "one" || piece == "four" || piece == "hundred" || piece == "car";
    };
    const auto cut = [&](std::string_view text) {
        Tokens tokens;
        for (const auto& token : tokenize_for_spans(text, numberWord)) tokens.emplace_back(token.sep, token.text);
        return tokens;
    };
    // The last piece, "four", and the next word, "hundred", are both number words, so the hyphen
    // is cut.
    EXPECT_EQ(cut("one-four hundred"), (Tokens{{"", "one"}, {"", "-"}, {"", "four"}, {" ", "hundred"}}));
    // The cut comes from the word before: "one" is followed by the first piece "hundred". Once a
    // word is cut, all its joints are, so the slash between x and y goes too.
    EXPECT_EQ(cut("one hundred-x/y"), (Tokens{{"", "one"}, {" ", "hundred"}, {"", "-"}, {"", "x"}, {"", "/"}, {"", "y"}}));
    // Edge marks are taken off before the pieces are tested, so "(one" still counts as "one".
    EXPECT_EQ(cut("(one hundred-x)"), (Tokens{{"", "("}, {"", "one"}, {" ", "hundred"}, {"", "-"}, {"", "x"}, {"", ")"}}));
    // A word on its own, or next to no number, keeps them.
    EXPECT_EQ(cut("one-on-one"), (Tokens{{"", "one-on-one"}}));
    // Neither side joins up: "x" is no number word, and the last piece of "one-on" is "on".
    EXPECT_EQ(cut("x one-on y"), (Tokens{{"", "x"}, {" ", "one-on"}, {" ", "y"}}));
    // Without a number word test the hyphen stays, even between words that the test above would
    // accept.
    EXPECT_EQ(tokensOf("one hundred-car"), (Tokens{{"", "one"}, {" ", "hundred-car"}}));
}

TEST(TokenizeForSpans, SplitsWordsAtEveryUnicodeWhiteSpace) {
    for (const std::string_view space : {"\t", "\n", "\v", "\f", "\r", "\u0085", "\u00A0", "\u1680", "\u2000", "\u200A",
                                         "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"})
        EXPECT_EQ(tokensOf(std::string("a") + std::string(space) + "b"), (Tokens{{"", "a"}, {" ", "b"}}))
            << "U+" << std::hex << int(static_cast<unsigned char>(space[0]));
    EXPECT_EQ(tokensOf("a\u200Bb"), (Tokens{{"", "a\u200Bb"}}));  // a zero-width space is no white space
    EXPECT_TRUE(tokensOf(" \t\u3000 ").empty());
}

TEST(SpanText, JoinsTokensWithTheirSeparatorsButNotTheFirstOne) {
    const auto tokens = tokenize_for_spans("(Hello),   it's");
    // The three spaces in the input come back as one, because a token keeps only a single space as
    // its separator.
    EXPECT_EQ(span_text(tokens, 0, tokens.size()), "(Hello), it's");
    // Token 4 is "it", whose own space is left out because it starts the span.
    EXPECT_EQ(span_text(tokens, 4, 7), "it's");
    EXPECT_EQ(span_text(tokens, 3, 5), ", it");
    // An empty range gives empty text.
    EXPECT_EQ(span_text(tokens, 2, 2), "");
}

TEST(AppendPiece, PutsASpaceBetweenAGlueMarkAndALetterOrDigit) {
    // Each case is the output so far, the separator, the piece and the expected result. A full
    // stop is no closing mark, so "ok.great" stays joined; a given separator is not doubled; and
    // "é" does not begin with an ASCII letter, so it gets no space.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
        {"ok!", "", "great", "ok! great"}, {"(a)", "", "5", "(a) 5"}, {"x\u2013", "", "y", "x\u2013 y"},
        {"ok!", "", "!", "ok!!"},           {"ok.", "", "great", "ok.great"}, {"ok!", " ", "great", "ok! great"},
        {"", "", "a", "a"},                 {"a", " ", "b", "a b"},         {"ok?", "", "\u00E9", "ok?\u00E9"},
    };
    for (const auto& [out, sep, piece, expected] : cases) {
        // Appending changes its target, so a copy is used and the failure message can still show
        // the starting text.
        std::string built = out;
        append_piece(built, sep, piece);
        EXPECT_EQ(built, expected) << "'" << out << "' + '" << sep << "' + '" << piece << "'";
    }
}

TEST(SearchSpans, RebuildsTextNoPassRewrites) {
    const PassList nothing = [](std::string_view) { return std::optional<std::string>(); };
    EXPECT_EQ(search_spans("  a \t\n  b  ", 16, nothing), "a b");
    EXPECT_EQ(search_spans("ok!great", 16, nothing), "ok! great");
    EXPECT_EQ(search_spans(" \u3000 ", 16, nothing), "");
    // An answer equal to the span, or only white space, does not count.
    const PassList echo = [](std::string_view span) {
        // For "a b" and "a" the padded answer equals the span once trimmed, and for "b" it is
        // blank, so every token is copied.
        return std::optional<std::string>(span == "b" ? std::string(" \t") : "  " + std::string(span) + " ");
    };
    EXPECT_EQ(search_spans("a b", 16, echo), "a b");
}

TEST(SearchSpans, TakesTheLongestCountingSpanAtEachPosition) {
    std::vector<std::string> asked;
    // The std::less<> comparator lets find take a string_view without building a string.
    const std::map<std::string, std::string, std::less<>> answers = {
        {"one", "1"}, {"one two", "1 2"}, {"two three", "23"}, {"two", "2"}, {"three", "3"},
    };
    const PassList passes = [&](std::string_view span) -> std::optional<std::string> {
        asked.emplace_back(span);
        const auto found = answers.find(span);
        if (found == answers.end()) return std::nullopt;
        return found->second;
    };
    EXPECT_EQ(search_spans("one two three", 16, passes), "1 2 3");
    // After "one two" is rewritten the search goes on at "three", so "two three" is not asked
    // although the table has an answer for it.
    EXPECT_EQ(asked, (std::vector<std::string>{"one two three", "one two", "three"}));
    asked.clear();
    // Limit 0 counts as 1: every span is one token.
    EXPECT_EQ(search_spans("one two three", 0, passes), "1 2 3");
    EXPECT_EQ(asked, (std::vector<std::string>{"one", "two", "three"}));
    asked.clear();
    EXPECT_EQ(search_spans("x one two", 2, passes), "x 1 2");
    // The limit cuts the first span to "x one". Once "x" is copied, the window moves on and takes
    // in "one two".
    EXPECT_EQ(asked, (std::vector<std::string>{"x one", "x", "one two"}));
    asked.clear();
    // With a number word test, "x-one", cut off a number that goes on, is not asked; "x one" is.
    const NumberWordTest numberWord = [](std::string_view piece) { return piece == "one" || piece == "two"; };
    EXPECT_EQ(search_spans("x-one two", 3, passes, numberWord), "x-1 2");
    // The tokens are x, -, one and two. The span "x-one" is skipped because "two" goes on with the
    // number, but "-one" is asked, since the rule needs a span of more than two tokens.
    EXPECT_EQ(asked, (std::vector<std::string>{"x-", "x", "-one two", "-one", "-", "one two"}));
    asked.clear();
    EXPECT_EQ(search_spans("x one two", 2, passes, numberWord), "x 1 2");
    // "x" is no number word, so the first window does not stretch past the limit of 2.
    EXPECT_EQ(asked, (std::vector<std::string>{"x one", "x", "one two"}));
}

TEST(SearchSpans, GluesARewrittenPieceAfterAClosingMark) {
    const PassList passes = [](std::string_view span) -> std::optional<std::string> {
        if (span == "5") return "five";
        return std::nullopt;
    };
    // The space rule looks at the output already written, so it holds for rewritten pieces too:
    // "five" gets a space after ")" and "!", but none after "(".
    EXPECT_EQ(search_spans("(5)5 !5", 16, passes), "(five) five ! five");
}

TEST(SearchSpans, TakesALoneFullStopAfterAnAnswerEndingInOneAsTheAnswers) {
    const PassList passes = [](std::string_view span) -> std::optional<std::string> {
        if (span == "ten pm") return "10 P.M.";
        if (span == "ten") return "10";
        return std::nullopt;
    };
    // "ten pm" is rewritten and ends in a stop, so the token "." that follows is dropped, not
    // written as a second one.
    EXPECT_EQ(search_spans("at ten pm.", 16, passes), "at 10 P.M.");
    // Dropping the stop does not lose the space, which belongs to the token "Then".
    EXPECT_EQ(search_spans("at ten pm. Then", 16, passes), "at 10 P.M. Then");
    // An ellipsis is no lone stop, and a stop after an answer without one stays.
    EXPECT_EQ(search_spans("at ten pm...", 16, passes), "at 10 P.M....");
    EXPECT_EQ(search_spans("at ten.", 16, passes), "at 10.");
    // A stop a space away is the text's own.
    EXPECT_EQ(search_spans("at ten pm .", 16, passes), "at 10 P.M. .");
}

}  // namespace
}  // namespace textnorm::lib
