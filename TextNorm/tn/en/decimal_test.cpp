/*
 * Pins how the decimal pass treats signs, missing halves, scale words and scale letters.
 */
#include "TextNorm/tn/en/decimal.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

TEST(DecimalPass, ReadsDecimalsAndScaledNumbers) {
    // Scale words may touch the number ("2.5million"), but a letter needs its space and upper
    // case. 9223372036854775808 is 2^63, one too large for the integer part, and "3" alone has
    // neither point nor scale.
    expectAnswers(decimal::parse, {
        {"3.14", "three point one four"},
        {".5", "point five"},
        {"-.5", "minus point five"},
        {"-0.05", "minus zero point zero five"},
        {"3 million", "three million"},
        {"-2 billion", "minus two billion"},
        {"2.5 million", "two point five million"},
        {"2.5million", "two point five million"},
        {"1.25 quintillion", "one point two five quintillion"},
        {"1.5 K", "one point five K"},
        {"7 T", "seven T"},
        {"5.", none},
        {".", none},
        {"1.2.3", none},
        {"+1.5", none},
        {"1,000.5", none},
        {"3", none},
        {"3,000,000 million", none},
        {"million", none},
        {"2.5M", none},
        {"1.5 k", none},
        {"1.5 Million", none},
        {"9223372036854775808.5", none},
        {"", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en
