/*
 * Pins down how money is spoken, first for bare amounts and then for complete written prices. The
 * first table tests the placing of "and" without any currency; the second runs parse, with none
 * marking text that must get no answer.
 */
#include "TextNorm/tn/en/money.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <vector>

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

// 5,005 and 5,105 take different branches: the first gets its "and" straight after the thousands,
// the second only after "one hundred".
TEST(MoneyAmountWords, SayAndBeforeALastPartBelowAHundred) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "zero"}, {-5, "minus five"}, {105, "one hundred and five"}, {5000, "five thousand"},
        {5005, "five thousand and five"}, {1'000'050, "one million and fifty"},
        {5105, "five thousand one hundred and five"},
    };
    for (const auto& [n, words] : cases) EXPECT_EQ(money::money_amount_words(n), words) << n;
}

TEST(MoneyPass, ReadsAmounts) {
    // Neighbouring rows show where the reading switches. "$5.500" is still dollars and cents,
    // while "$5.505" has three significant decimals and becomes a decimal number. "$." counts as
    // zero, yet "$," and "$5.M" are refused. Scale words must be lower case, though the one-letter
    // form may be a capital. Units after the slash must be the listed short forms. The largest
    // signed 64-bit amount is read in full; the longer row of nines does not fit and is refused.
    expectAnswers(money::parse, {
        {"$5", "five dollars"},
        {"$1", "one dollar"},
        {"$0", "zero dollars"},
        {"$1,005", "one thousand and five dollars"},
        {"$1,000,000", "one million dollars"},
        {"$1,234,567", "one million two hundred thirty four thousand five hundred and sixty seven dollars"},
        {"US$5", "five us dollars"},
        {"¥1,000", "one thousand yen"},
        {"₩500", "five hundred won"},
        {"£1", "one pound"},
        {"£0.01", "one penny"},
        {"£0.02", "two pence"},
        {"£0.99", "ninety nine pence"},
        {"$ 5", "five dollars"},
        {"$5.5", "five dollars fifty cents"},
        {"$5.50", "five dollars fifty cents"},
        {"$5.500", "five dollars fifty cents"},
        {"$5.05", "five dollars five cents"},
        {"$1.01", "one dollar one cent"},
        {"$0.5", "fifty cents"},
        {"$5.00", "five dollars"},
        {"$0.00", "zero dollars"},
        {"$.", "zero dollars"},
        {"$1,000.25", "one thousand dollars twenty five cents"},
        {"$5.505", "five point five zero five dollars"},
        {"$1.005", "one point zero zero five dollars"},
        {"$.125", "point one two five dollars"},
        {"$2.5 million", "two point five million dollars"},
        {"$1.25B", "one point two five billion dollars"},
        {"$1.2k", "one point two thousand dollars"},
        {"$3M", "three million dollars"},
        {"$3 M", "three million dollars"},
        {"$3million", "three million dollars"},
        {"$3 million", "three million dollars"},
        {"$1M", "one million dollars"},
        {"€2 trillion", "two trillion euros"},
        {"€20/hr", "twenty euros per hour"},
        {"$5/hr", "five dollars per hour"},
        {"$5/ mo", "five dollars per month"},
        {"$5 /wk", "five dollars per week"},
        {"$1,2.5M", none},
        {"$3 Million", none},
        {"$", none},
        {"US$", none},
        {"$ ", none},
        {"5$", none},
        {"$,", none},
        {"$-5", none},
        {"$5/hour", none},
        {"$5/h", none},
        {"$5/hr/hr", none},
        {"$5.M", none},
        {"$1.,,,", none},
        {"$1.5x", none},
        {"$99999999999999999999", none},
        {"$9223372036854775807", "nine quintillion two hundred twenty three quadrillion three hundred seventy two "
                                 "trillion thirty six billion eight hundred fifty four million seven hundred seventy "
                                 "five thousand eight hundred and seven dollars"},
    });
}

}  // namespace
}  // namespace textnorm::tn::en
