/*
 * Checks the Roman numeral pass against a table of written texts and their spoken forms, with none
 * where it must return nothing.
 */
#include "TextNorm/tn/en/roman.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

namespace textnorm::tn::en {
namespace {

using testing::expectAnswers;
using testing::none;

// "X IV" fails because a name needs two letters, "Louis XIVa" because "a" is no Roman digit, and
// "Chapter " because trimming leaves no space to cut at.
TEST(RomanPass, ReadsNumeralsAfterHeadingsAndNames) {
    expectAnswers(roman::parse, {
        {"Chapter IV", "Chapter four"},
        {"part ii", "part two"},
        {"PART iv", "PART four"},
        {"Chapter V", "Chapter five"},
        {"Section MCMXC", "Section one thousand nine hundred ninety"},
        {"Article IIX", "Article eight"},
        {"Louis XIV", "Louis fourteenth"},
        {"Henry VIII", "Henry eighth"},
        {"Henry  VIII", "Henry eighth"},
        {"Henry V", none},
        {"louis XIV", none},
        {"LOUIS XIV", none},
        {"X IV", none},
        {"Pope John XXIII", none},
        {"Louis XIVa", none},
        {"Chapter", none},
        {"Chapter ", none},
    });
}

}  // namespace
}  // namespace textnorm::tn::en
