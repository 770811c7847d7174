#include "TextNorm/itn/en/word.hpp"

#include "TextNorm/tn/en/PassCases.hpp"

#include <gtest/gtest.h>

namespace textnorm::itn::en {
namespace {

using tn::en::testing::expectAnswers;
using tn::en::testing::none;

TEST(WordPass, JoinsLettersToNumbersAndSetsPunctuationApart) {
    expectAnswers(word::parse, {
        {"m p three", "mp3"},
        {"X eleven", "X11"},
        {"a four", "a4"},
        {"mp three", none},
        {"twenty five,", "25 ,"},
        {"five.", "5 ."},
        {"zero.", "zero ."},
        {"apples.", none},
        {".", none},
        // Beyond the table: more letters, a sign before punctuation, a letter that is no ASCII
        // letter, and punctuation that is not the last byte.
        {"b m w three", "bmw3"},
        {"minus three!", "-3 !"},
        {"é three", none},
        {"five. ", none},
        {"m p", none},
        {"Twelve?", "Twelve ?"},
    });
}

}  // namespace
}  // namespace textnorm::itn::en
