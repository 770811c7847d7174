#include "TextNorm/fst/token_spacing.hpp"

#include <gtest/gtest.h>

namespace textnorm::fst {
namespace {

TEST(BracketsAndQuotesAttached, PutEachAgainstTheWordsItEncloses) {
    struct Row {
        const char* spoken;
        const char* attached;
    };
    const Row rows[] = {
        {"( one ) Hello", "(one) Hello"},
        {"and ( two thousand six– twenty twelve )", "and (two thousand six– twenty twelve)"},
        {"[ a ] and { b }", "[a] and {b}"},
        // Quotes alternate: open, close, open, close; marks written after a closing one stay on it.
        {"\" He's fifty \".", "\"He's fifty\"."},
        {"animals: \" cat \", \" dog \", \" lion \"", "animals: \"cat\", \"dog\", \"lion\""},
        {"a \" ( b ) \" c", "a \"(b)\" c"},
        // An unmatched quote opens; a closing bracket without an opening one still closes.
        {"animals: \" cat", "animals: \"cat"},
        {"x )", "x)"},
        // Quotes written against a word count in the pairing but keep their spacing.
        {"quotes?\" \" twelve text \"", "quotes?\" \"twelve text\""},
        // Nothing else moves: other marks, the text's edges, a double space.
        {"one - two , three", "one - two , three"},
        {" ( a ) ", " (a) "},
        {"a  ( b", "a  (b"},
        {"", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(with_brackets_and_quotes_attached(row.spoken), row.attached) << row.spoken;
}

}  // namespace
}  // namespace textnorm::fst
