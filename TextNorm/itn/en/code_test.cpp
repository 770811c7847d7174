#include "TextNorm/itn/en/code.hpp"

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

}  // namespace
}  // namespace textnorm::itn::en
