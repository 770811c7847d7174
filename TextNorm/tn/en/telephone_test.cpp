/*
 * Checks both readings of the telephone pass, numbers by digit group and upper-case part codes,
 * and tests the splitting into groups on its own.
 */
#include "TextNorm/tn/en/telephone.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

// The "+" inside "1+555-123-4567" neither closes a group nor adds "plus". "555-12" has too few
// digits, and the "x" of an extension is no permitted character.
TEST(TelephonePass, ReadsNumbersDigitByDigitInGroups) {
    expectAnswers(telephone::parse, {
        {"555 1234", "five five five, one two three four"},
        {"555-1234", "five five five, one two three four"},
        {"(555) 123-4567", "five five five, one two three, four five six seven"},
        {"555.123.4567", "five five five, one two three, four five six seven"},
        {"+44 20 7946 0958", "plus four four, two zero, seven nine four six, zero nine five eight"},
        {"+ 1 (555) 123-4567", "plus one, five five five, one two three, four five six seven"},
        {"1+555-123-4567", "one five five five, one two three, four five six seven"},
        {"5551234", none},
        {"555-12", none},
        {"555-123-4567 x12", none},
    });
}

// "1-2-3" fails twice: as a part code it has no letters, as a number too few digits.
TEST(TelephonePass, ReadsUpperCasePartCodes) {
    expectAnswers(telephone::parse, {
        {"1-800-FLOWERS", "one, eight hundred, FLOWERS"},
        {"SKU-4512-B", "SKU four thousand five hundred twelve, B"},
        {"ABC-123-DEF", "ABC one hundred twenty three, DEF"},
        {"AB-cd-12", none},
        {"A-B-C", none},
        {"1-2-3", none},
        {"99999999999999999999-1-A", none},  // beyond 64 bits, and letters are no telephone characters
    });
}

// The "a" is skipped without closing the run, so 3 and 4 meet in "34".
TEST(TelephoneDigitGroups, CloseAtSeparatorsOnly) {
    EXPECT_EQ(telephone::digit_groups("(12) 3a4-5.6"), (std::vector<std::string>{"12", "34", "5", "6"}));
    EXPECT_TRUE(telephone::digit_groups("--").empty());
}

}  // namespace
}  // namespace textnorm::tn::en
