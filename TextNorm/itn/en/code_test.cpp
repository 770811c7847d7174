#include "TextNorm/itn/en/code.hpp"
#include "TextNorm/itn/en/range.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

TEST(SpokenCodePass, WritesTheNumbersOfAWordOfPieces) {
    expectAnswers(code::parse, {
        {"t-zero", "t-0"},
        {"twelve-f", "12-f"},
        {"COVID-nineteen", "COVID-19"},
        {"B-fifty/C", "B-50/C"},
        // Numbers alone, words that are no code, no mark, more than one word, an empty piece.
        {"twenty-one", none},
        {"one-on-one", none},
        {"well-known", none},
        {"zero", none},
        {"t-zero t", none},
        {"t--zero", none},
    });
}

TEST(SpokenRangePass, WritesBothEndsAsNumbers) {
    expectAnswers(range::parse, {
        {"nine hundred and seventy eight to zero", "978 to 0"},
        {"zero to five", "0 to 5"},
        {"one to two to three", none},
        {"one to many", none},
        {"ten thirty", none},
    });
}

}  // namespace
}  // namespace textnorm::itn::en
