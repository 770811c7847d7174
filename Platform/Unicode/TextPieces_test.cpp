#include "Platform/Unicode/TextPieces.hpp"

#include <gtest/gtest.h>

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
    };
    for (const auto& row : rows) EXPECT_EQ(shown(row.text, row.bound), row.pieces) << row.text;
}

TEST(TextPiecesTest, PiecesAndTheirWhiteSpaceAreTheTextAndStayWithinTheBound) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += i % 7 == 0 ? "Ünïcode wörds, 3:30 pm.\n" : i % 5 == 0 ? "x" + std::string(40, 'y') + " " : "word ";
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

}  // namespace
}  // namespace unicode
