#include "TextNorm/tn/en/ordinal.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

TEST(OrdinalPass, ReadsSuffixedNumbers) {
    expectAnswers(ordinal::parse, {
        {"1st", "first"},
        {"22nd", "twenty second"},
        {"103rd", "one hundred third"},
        {"11th", "eleventh"},
        {"12th", "twelfth"},
        {"0th", "zeroth"},
        {"1,000th", "one thousandth"},
        {"1,2,3rd", "one hundred twenty third"},
        {" 21st\t", "twenty first"},
        // A suffix that does not fit is said after the number, digit by digit above 99.
        {"2th", "two th"},
        {"11st", "eleven st"},
        {"111st", "one one one st"},
        {"1ST", none},
        {"1", none},
        {"st", none},
        {"-1st", none},
        {"1 st", none},
        {"99999999999999999999th", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en
