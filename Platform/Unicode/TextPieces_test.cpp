#include "Platform/Unicode/TextPieces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace unicode {
namespace {

// The pieces written "[leading]text", an overlong one with a "!" in front.
std::vector<std::string> shown(std::string_view text, std::size_t bound) {
    std::vector<std::string> out;
    for (const auto& piece : sentencePieces(text, bound))
        out.push_back((piece.overlong ? "!" : "") + ("[" + std::string(piece.leading) + "]") + std::string(piece.text));
    return out;
}

TEST(TextPiecesTest, LongTextsAreCutAtSentenceEndsThenAtSpaces) {
    using V = std::vector<std::string>;
    struct Row {
        std::string_view text;
        std::size_t bound;
        V pieces;
    };
    const Row rows[] = {
        // A text within the bound is one piece, white space and all.
        {" One. Two. ", 11, {"[] One. Two. "}},
        {"One. Two!  Three? (Four.) \"Five.\" six", 10,
         {"[]One.", "[ ]Two!", "[  ]Three?", "[ ](Four.)", "[ ]\"Five.\"", "[ ]six"}},
        // A line break ends a sentence; an abbreviation's point before a digit or a word does not.
        {"Jan. 5 at 3 pm\nnext line here", 10, {"[]Jan. 5 at", "[ ]3 pm", "[\n]next line", "[ ]here"}},
        {"  aaaa bbbb cccc  ", 9, {"[  ]aaaa bbbb", "[ ]cccc", "[  ]"}},
        // A word longer than the bound stays whole, marked.
        {"tiny enormousword tiny", 8, {"[]tiny", "![ ]enormousword", "[ ]tiny"}},
        {"enormousword", 4, {"![]enormousword"}},
        {"a b", 0, {"[]a", "[ ]b"}},
        // Chinese and Japanese end sentences, and pause, without a space; Hindi ends them with a danda.
        // (Bounds count bytes: these letters take three each.)
        {"我有3个苹果。你呢？「好。」他说", 24, {"[]我有3个苹果。", "[]你呢？", "[]「好。」", "[]他说"}},
        {"一二三四，五六七八、九十", 16, {"[]一二三四，", "[]五六七八、", "[]九十"}},
        {"मेरे पास 3 सेब हैं। तुम्हारे?", 60, {"[]मेरे पास 3 सेब हैं।", "[ ]तुम्हारे?"}},
    };
    for (const auto& row : rows) EXPECT_EQ(shown(row.text, row.bound), row.pieces) << row.text;
}

TEST(TextPiecesTest, PiecesAndTheirWhiteSpaceAreTheTextAndStayWithinTheBound) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += i % 7 == 0 ? "Ünïcode wörds, 3:30 pm.\n" : i % 5 == 0 ? "x" + std::string(40, 'y') + " " : i % 3 == 0 ? "苹果，三个。" : "word ";
    for (const std::size_t bound : {1u, 16u, 100u, 5000u}) {
        std::string joined;
        for (const auto& piece : sentencePieces(text, bound)) {
            joined.append(piece.leading).append(piece.text);
            EXPECT_TRUE(piece.overlong || piece.text.size() <= bound) << bound;
            EXPECT_EQ(piece.overlong, piece.text.size() > bound);
        }
        EXPECT_EQ(joined, text) << bound;
    }
}

TEST(TextPiecesTest, TransformingPiecesKeepsTheWhiteSpaceBetweenAndOverlongWords) {
    const auto bracketed = [](std::string_view piece) { return "<" + std::string(piece) + ">"; };
    EXPECT_EQ(transformingPieces(" One. Two. ", 20, bracketed), "< One. Two. >");
    EXPECT_EQ(transformingPieces(" One.  Two.\n", 8, bracketed), " <One.>  <Two.>\n");
    EXPECT_EQ(transformingPieces("ab enormousword cd", 8, bracketed), "<ab> enormousword <cd>");
}

// Texts that are mostly one run of white space: the transform still never gets more than the
// bound, and the white space comes back as written.
TEST(TextPiecesTest, TransformingPiecesNeverHandsOverMoreThanTheBound) {
    constexpr std::size_t bound = 64;
    constexpr std::size_t run = 5'000'000;
    const std::string sentence = "One sentence here.";
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"only spaces", std::string(run, ' ')},
        {"only newlines", std::string(run, '\n')},
        {"newlines before one sentence", std::string(run, '\n') + sentence},
        {"a sentence then spaces", sentence + std::string(run, ' ')},
        {"spaces around a sentence", std::string(run, ' ') + sentence + std::string(run, '\t')},
    };
    for (const auto& row : rows) {
        std::size_t largest = 0;
        const std::string out = transformingPieces(row.text, bound, [&](std::string_view piece) {
            largest = std::max(largest, piece.size());
            return "<" + std::string(piece) + ">";
        });
        EXPECT_LE(largest, bound) << row.name;
        std::string expected = row.text;
        if (const auto at = expected.find(sentence); at != std::string::npos) expected.replace(at, sentence.size(), "<" + sentence + ">");
        EXPECT_TRUE(out == expected) << row.name;  // not printed: megabytes of white space
    }
}

}  // namespace
}  // namespace unicode
