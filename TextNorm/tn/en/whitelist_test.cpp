/*
 * Checks two passes by table: the whitelist, for its abbreviations and its initials, and the word
 * pass on symbols and mixed tokens.
 */
#include "TextNorm/tn/en/whitelist.hpp"
#include "TextNorm/tn/en/word.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

// " Dr " matches because outer spaces are trimmed, whereas "DR." differs from its row in letter
// case.
TEST(WhitelistPass, ExpandsAbbreviationsWrittenExactly) {
    expectAnswers(whitelist::parse, {
        {"Dr.", "doctor"},
        {" Dr ", "doctor"},
        {"DR.", none},
        {"dr.", none},
        {"e.g.", "for example"},
        {"tv", "TV"},
        {"TV", none},
        {"401(k)", "four oh one k"},
    });
}

// "AB.C" fails on a piece of two letters, "." on empty pieces, and "U S" for want of a dot.
TEST(WhitelistPass, ClosesUpDottedCapitals) {
    expectAnswers(whitelist::parse, {
        {"U.S.A", "USA"},
        {"U.S A", "USA"},
        {"A.B", "AB"},
        {"U.S.", none},
        {"U. S.", none},
        {"u.s.a", none},
        {"AB.C", none},
        {".", none},
        {"U S", none},
    });
}

// Numbers are read digit by digit here, as in "100°". "B2B" and "COVID-19" get no answer, though
// the serial pass reads both; "R&D" is the reverse case.
TEST(WordPass, ReadsSymbolsAndMixedTokens) {
    expectAnswers(word::parse, {
        {"R&D", "R and D"},
        {"AT&T", "AT and T"},
        {"C#", "C hash"},
        {"x^2", "x circumflex two"},
        {"user_name", "user underscore name"},
        {"a/b", "a slash b"},
        {"100°", "one zero zero degree"},
        {"50%", "five zero percent"},
        {"™", "trademark"},
        {"abc123", "abc one two three"},
        {"A1b", "A one b"},
        {"ABC123", none},
        {"B2B", none},
        {"hello", none},
        {"COVID-19", none},
        {"rev1.2", none},
        {"and/or", none},
        {"AND/OR", none},
        {"a b&c", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en
