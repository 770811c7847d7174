/*
 * Checks punctuation::parse on symbol names and near misses.
 */
#include "TextNorm/itn/en/punctuation.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

TEST(SpokenPunctuationPass, WritesSymbolNamedByTheWholeText) {
    // Case and outer spaces are forgiven (" at sign "), but an extra word, a doubled inner space
    // or a joined "backslash" is not.
    expectAnswers(punctuation::parse, {
        {"question mark", "?"},
        {"Question Mark", "?"},
        {" at sign ", "@"},
        {"ellipsis", "..."},
        {"back slash", "\\"},
        {"double quote", "\""},
        {"pipe", "|"},
        {"backslash", none},
        {"question  mark", none},
        {"a question mark", none},
    });
}

}  // namespace
}  // namespace textnorm::itn::en
