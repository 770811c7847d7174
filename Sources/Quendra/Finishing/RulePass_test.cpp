#include "Sources/Quendra/Finishing/RulePass.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

// The cases a user sees are in the rule-pass self-test group (run by SelfTestHarness); these
// pin the edges of the passes themselves.
TEST(RulePass, EdgesOfRepeatsAndRules) {
    struct Row {
        const char* input;
        const char* repeatsRemoved;
        const char* rules;
    };
    const Row rows[] = {
        {"", "", ""},
        {"go to to to the shop", "go to to the shop", "Go to to the shop"},  // one pass per call
        {"Very very good", "Very very good", "Very very good"},
        {"The the cat", "The cat", "The cat"},
        {"we're we're done", "we're done", "We're done"},
        {"an an-other", "an an-other", "An an-other"},
        {"cafe cafes", "cafe cafes", "Cafe cafes"},
        {", hello .", ", hello .", "Hello."},
        {"ok!!! next", "ok!!! next", "Ok!!! Next"},  // only periods and commas fold into a mark
        {"e.g. this one", "e.g. this one", "e.g. this one"},
        {"see mr. brown. then go", "see mr. brown. then go", "See mr. brown. Then go"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(removeRepeatedWords(row.input), row.repeatsRemoved) << row.input;
        EXPECT_EQ(applyRules(row.input), row.rules) << row.input;
    }
}

// The fillers are English words: a text the language recognizer names as another language keeps
// them, one too short for it to decide is taken as English.
TEST(RulePass, FillersGoOnlyFromEnglishText) {
    struct Row {
        const char* input;
        const char* rules;
    };
    const Row rows[] = {
        {"Wir treffen uns um 9 Uhr.", "Wir treffen uns um 9 Uhr."},
        {"Um das zu verstehen, lies das Buch.", "Um das zu verstehen, lies das Buch."},
        {"Hola, um, ¿qué tal estás hoy?", "Hola, um, ¿qué tal estás hoy?"},
        {"I think, um, that we should go.", "I think that we should go."},
        {"Um, ok.", "Ok."},
        {"uh", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(applyRules(row.input), row.rules) << row.input;
}

TEST(RulePass, LongTextWithoutSentenceEndsStaysOneParagraph) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += "word ";
    text += "end.";
    EXPECT_EQ(addParagraphs(text), text);
}

}  // namespace
}  // namespace quendra
