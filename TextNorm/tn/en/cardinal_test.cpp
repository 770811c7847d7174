/*
 * Pins the line between spelled-out digit strings and quantities in the plain-integer pass, along
 * with its sign, comma and range rules.
 */
#include "TextNorm/tn/en/cardinal.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

TEST(CardinalPass, ReadsQuantitiesAndCodes) {
    // Forty digits are more than 128 bits can hold, yet the text is still answered, since an
    // ungrouped string this long is spelled and never parsed as a value.
    const std::string fortyDigits = "1234567890123456789012345678901234567890";
    const std::string fortyDigitWords = [] {
        std::string words;
        for (int round = 0; round < 4; ++round)
            words += std::string(round == 0 ? "" : " ") + "one two three four five six seven eight nine zero";
        return words;
    }();
    // One comma turns the same digits into a quantity, which must fit 128 bits, so the answer is
    // nothing.
    const std::string groupedForty = "1," + fortyDigits.substr(1);
    // The grouped number in the last row is 2^128, one above the largest value accepted.
    expectAnswers(cardinal::parse, {
        {"0", "zero"},
        {"00", "zero zero"},
        {"0123", "zero one two three"},
        {"42", "forty two"},
        {"1234", "one thousand two hundred and thirty four"},
        {"12345", "one two three four five"},
        {"12,345", "twelve thousand three hundred and forty five"},
        {"-12345", "minus twelve thousand three hundred and forty five"},
        {"-007", "minus seven"},
        {"-0", "minus zero"},
        {"1,2,3", "one hundred and twenty three"},
        {"\u00A0\u2003-7\n", "minus seven"},
        {"-", none},
        {",", none},
        {"-,", none},
        {"+5", none},
        {"5.0", none},
        {"--5", none},
        {"1/2", none},
        {"5 5", none},
        {"٥", none},
        {"", none},
        {fortyDigits, fortyDigitWords},
        {groupedForty, none},
        {"340,282,366,920,938,463,463,374,607,431,768,211,456", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en
