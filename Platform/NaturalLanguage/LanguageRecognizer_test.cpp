#include "Platform/NaturalLanguage/LanguageRecognizer.hpp"

#include <gtest/gtest.h>

namespace naturallanguage {
namespace {

std::vector<LanguageHypothesis> hypothesesOf(std::string_view text, size_t maximum = 12) {
    LanguageRecognizer recognizer;
    recognizer.processString(text);
    return recognizer.languageHypotheses(maximum);
}

TEST(LanguageRecognizer, NamesTheLanguageOfASentence) {
    struct Row { const char* text; const char* language; };
    const Row rows[] = {
        {"so I was thinking we could move the meeting to Friday", "en"},
        {"Je pense que oui, on peut le faire demain", "fr"},
        {"nie wiem co to jest", "pl"},
        {"我们明天再讨论这个问题", "zh"},
        {"אני חושב שנוכל להעביר את הפגישה ליום שישי", "he"},  // written "iw" by the detector
    };
    for (const auto& row : rows) {
        auto hypotheses = hypothesesOf(row.text);
        ASSERT_FALSE(hypotheses.empty()) << row.text;
        EXPECT_EQ(hypotheses.front().language, row.language) << row.text;
        EXPECT_GT(hypotheses.front().probability, 0.95) << row.text;
    }
}

TEST(LanguageRecognizer, ProbabilitiesAreSharesOfTheNamedLanguagesMostLikelyFirst) {
    auto hypotheses = hypothesesOf(
        "so I was thinking we could move the meeting to Friday afternoon after lunch with the team. "
        "Je pense que oui, on peut le faire demain matin avant la réunion avec toute l'équipe.");
    ASSERT_GE(hypotheses.size(), 2u);
    double sum = 0;
    for (size_t i = 0; i < hypotheses.size(); ++i) {
        sum += hypotheses[i].probability;
        if (i > 0) {
            EXPECT_GE(hypotheses[i - 1].probability, hypotheses[i].probability);
        }
    }
    EXPECT_NEAR(sum, 1.0, 1e-9);
    EXPECT_EQ(hypothesesOf("so I was thinking we could move the meeting to Friday. Je pense que oui, on peut le "
                           "faire demain matin avant la réunion.", 1).size(), 1u);
}

TEST(LanguageRecognizer, AShortTextInOneScriptGetsThatScriptsMainLanguage) {
    struct Row { const char* text; const char* language; };
    const Row rows[] = {{"Это", "ru"}, {"Это 12!", "ru"}, {"Καλά", "el"}, {"שלום", "he"}, {"안녕", "ko"}};
    for (const auto& row : rows)
        EXPECT_EQ(hypothesesOf(row.text), (std::vector<LanguageHypothesis>{{row.language, 1.0}})) << row.text;
}

TEST(LanguageRecognizer, GivesNothingWhenItCannotTell) {
    for (std::string_view text : {std::string_view(""), std::string_view("12, 14 -- 16"), std::string_view("dva"),
                                  std::string_view("Это ok"), std::string_view("Это Καλά"),
                                  std::string_view("so I was \xff\xfe thinking we could move the meeting")}) {
        EXPECT_TRUE(hypothesesOf(text).empty()) << text;
    }
    EXPECT_TRUE(hypothesesOf("so I was thinking we could move the meeting to Friday", 0).empty());
}

TEST(LanguageRecognizer, JudgesEveryTextGivenUntilReset) {
    LanguageRecognizer recognizer;
    recognizer.processString("Je pense que oui,");
    recognizer.processString("on peut le faire demain avec toute l'équipe");
    auto hypotheses = recognizer.languageHypotheses(12);
    ASSERT_FALSE(hypotheses.empty());
    EXPECT_EQ(hypotheses.front().language, "fr");
    recognizer.reset();
    EXPECT_TRUE(recognizer.languageHypotheses(12).empty());
}

}  // namespace
}  // namespace naturallanguage
