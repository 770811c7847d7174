/*
 * Checks money::parse against a table of spoken amounts, then calls its two helpers dollar_amount
 * and digits_from_words directly. Each row pairs a spoken text with the written amount expected,
 * or with `none` where no form may read it. Because parse tries its forms in a fixed order, a row
 * also pins which form gets a text first.
 */
#include "TextNorm/itn/en/money.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

// "one dollars" needs the refusal at the top of parse, since wholeDollarForm would read it as $1.
// "point  dollars", with two spaces, is just long enough (14 bytes) for the decimal form, which
// then finds no digit words and gives nothing.
TEST(SpokenMoneyPass, WritesSpokenAmounts) {
    expectAnswers(money::parse, {
        {"five dollars", "$5"},
        {"one dollar", "$1"},
        {"One Dollar", "$1"},
        {"one dollars", none},
        {"twenty one dollars", "$21"},
        {"twelve hundred dollars", "$1200"},
        // The hundreds of a number with thousands are the number's own.
        {"twenty two thousand four hundred dollars", "$22400"},
        {"one million three hundred dollars", "$1000300"},
        {"five fifty dollars", "$550"},
        {"nine ninety nine dollars", "$999"},
        {"five dollars and twenty cents", "$5.20"},
        {"one dollar and one cent", "$1.01"},
        {"five united states dollars and ten cents", "$5.10"},
        {"five dollars fifty", "$5.50"},
        {"five dollars fifty cents", "$5.50"},
        {"sixteen dollars one cent", "$16.01"},
        {"one dollar fifty cents", "$1.50"},
        {"five dollars one hundred", none},
        {"twenty cents", "$0.20"},
        {"five cents", "$0.05"},
        {"one cent", "$0.01"},
        {"two point five dollars", "$2.5"},
        {"point five dollars", "$.5"},
        {"two point oh five dollars", "$2.05"},
        {"five million dollars", "$5 million"},
        {"Five Million Dollars", "$5 Million"},
        {"two point five billion dollars", "$2.5 billion"},
        {"three billion four hundred million dollars", "$3400000000"},
        {"two billion million dollars", "$2000000000 million"},
        {"five million won", "₩5 million"},
        {"Five Million Won", "₩5 million"},
        {"three billion yen", "¥3 billion"},
        {"two point five million yuan", "2.5 million yuan"},
        {"five million yuan", "5 million yuan"},
        {"five won", none},
        {"five hundred yen", none},
        {"two point five million won", none},
        {"two point twenty five dollars", none},
        {"one dollar and one hundred fifty cents", none},  // cents run to 99
        // Beyond the table: cents beyond 99 in every form, the other connectors, a decimal
        // without digits, and a scale form whose number is none.
        {"five dollars one hundred fifty cents", none},
        {"one hundred fifty cents", none},
        {"one dollar and zero cents", "$1.00"},
        {"ten dollar and five cents", "$10.05"},
        {"five dollars and ninety nine cents", "$5.99"},
        {"point  dollars", none},
        {"two point  million yuan", none},
        {"apples million dollars", none},
        {"two point five point six billion dollars", none},
        {"one hundred dollars", "$100"},
        {"two TRILLION dollars", "$2 TRILLION"},
        {"point five", none},
        {"dollars", none},
    });
}

TEST(SpokenMoneyPass, ReadsPriceShortcutsAndDigitRuns) {
    EXPECT_EQ(dollar_amount("twelve hundred"), 1200);
    EXPECT_EQ(dollar_amount("one twenty five"), 125);
    // "zero" and "fifty" are two numbers side by side, not fifty.
    EXPECT_EQ(dollar_amount("zero fifty"), std::nullopt);
    // The price shortcut wants 10 to 99 after the first digit; 9 is too small, so the plain reader
    // answers, with 59 and not 509.
    EXPECT_EQ(dollar_amount("five nine"), 59);
    EXPECT_EQ(dollar_amount("apples"), std::nullopt);
    EXPECT_EQ(digits_from_words("oh five"), "05");
    // No words means no bad word, so the result is an empty string and not nullopt. pointNumber
    // has to test for empty digits itself.
    EXPECT_EQ(digits_from_words(""), "");
    // "ten" is not a single digit, and one such word discards the whole run, the 5 included.
    EXPECT_EQ(digits_from_words("five ten"), std::nullopt);
}

}  // namespace
}  // namespace textnorm::itn::en
