/*
 * Checks the fraction pass against a table of simple fractions, mixed numbers and refused texts.
 */
#include "TextNorm/tn/en/fraction.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

// The pairs to keep apart are "1/2", read "one half", and the same fraction after a whole number,
// read "a half". Zero and negative denominators are pinned to their ordinal readings, so a new
// range check in the pass would fail here.
TEST(FractionPass, ReadsFractionsAndMixedNumbers) {
    expectAnswers(fraction::parse, {
        {"3/4", "three quarters"},
        {"1/2", "one half"},
        {"2/3", "two thirds"},
        {"1/4", "one quarter"},
        {"1/8", "one eighth"},
        {"5/8", "five eighths"},
        {"1/100", "one one hundredth"},
        {"7/1", "seven over one"},
        {"1/4th", "one quarter"},
        {"3/10TH", "three tenths"},
        {"3 / 4", "three quarters"},
        {"1 1/2", "one and a half"},
        {"2 3/4", "two and three quarters"},
        {"1 1/3", "one and one third"},
        {"-3/4", "minus three quarters"},
        {"1/0", "one zeroth"},
        {"3/-4", "three minus fourths"},
        {"1/2/3", none},
        {"a/b", none},
        {"x 1/2", none},
        {"1 x/2", none},
        {"3  /  4", none},
        {"3/4th5", none},
        {"3", none},
        {"/", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en
