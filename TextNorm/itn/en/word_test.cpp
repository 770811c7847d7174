#include "TextNorm/itn/en/word.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace textnorm::itn::en {
namespace {

TEST(WordPass, JoinsLettersToNumbersAndSetsPunctuationApart) {
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"m p three", "mp3"},
        {"X eleven", "X11"},
        {"a four", "a4"},
        {"mp three", std::nullopt},
        {"twenty five,", "25 ,"},
        {"five.", "5 ."},
        {"zero.", "zero ."},
        {"apples.", std::nullopt},
        {".", std::nullopt},
        // Beyond the table: more letters, a sign before punctuation, a letter that is no ASCII
        // letter, and punctuation that is not the last byte.
        {"b m w three", "bmw3"},
        {"minus three!", "-3 !"},
        {"é three", std::nullopt},
        {"five. ", std::nullopt},
        {"m p", std::nullopt},
        {"Twelve?", "Twelve ?"},
    };
    for (const auto& c : cases) EXPECT_EQ(word::parse(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace textnorm::itn::en
