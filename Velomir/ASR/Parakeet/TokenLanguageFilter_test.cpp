/*
 * Checks the language codes, the script tests and the two token replacements against small
 * hand-made vocabularies. Expected confidences are written out as softmax sums, so they show which
 * logits belong in the denominator. Where a token must stay, the starting confidence has to come
 * back unchanged too.
 */
#include "Velomir/ASR/Parakeet/TokenLanguageFilter.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velomir {
namespace {

using namespace TokenLanguageFilter;

constexpr int kBlankToken = 8192;
const std::string kMark = "\u2581";

TEST(LanguageTest, CodesAndScripts) {
    // Fails when a language is added or removed, a reminder to extend the checks here along with
    // it.
    EXPECT_EQ(allCases<Language>().size(), 28u);
    EXPECT_EQ(fromRawValue<Language>("sr"), Language::serbian);
    EXPECT_EQ(script(Language::serbian), Script::cyrillic);
    EXPECT_EQ(script(Language::greek), Script::greek);
    EXPECT_EQ(script(Language::bosnian), Script::latin);
    // Codes are matched with case, so an upper-case code gives no language.
    EXPECT_EQ(fromRawValue<Language>("EN"), std::nullopt);
    EXPECT_EQ(rawValue(Language::greek), "el");

    struct Case {
        std::string text;
        bool latin, cyrillic, greek;  // has a character outside
    } cases[] = {
        {"hello, 42", false, true, true},  {"\u043f\u0440\u0438, 4", true, false, true},
        {"\u03b1\u1f00 7", true, true, false}, {"caf\u00e9\u1ea1", false, true, true},
        {"", false, false, false},         {"a\tb", true, true, true},  // controls are outside
    };
    // Blanks, commas and digits count as inside all three scripts: "hello, 42" is outside Cyrillic
    // and Greek only because of its letters. The empty text has nothing outside any script, while
    // a tab is outside each of them. Accented Latin and Greek letters from the extended blocks
    // still belong to their script.
    for (const auto& c : cases) {
        EXPECT_EQ(hasNonLatinCharacter(c.text), c.latin) << c.text;
        EXPECT_EQ(hasNonCyrillicCharacter(c.text), c.cyrillic) << c.text;
        EXPECT_EQ(hasNonGreekCharacter(c.text), c.greek) << c.text;
    }
}

TEST(TokenLanguageFilterTest, KeepsTokensInTheHintsScript) {
    // Ids 2 and 5 are Latin, id 1 is Cyrillic, and the lone mark and the comma fit either script.
    const TokenVocabulary vocabulary = {{1, kMark + "\u043f\u0440\u0438"}, {2, kMark + "kot"},
                                        {3, kMark},                        {4, ","},
                                        {5, kMark + "dom"}};
    struct Case {
        Language language;
        int token;
        std::vector<int> ids;
        std::vector<float> logits;
        int expectedToken;
        float expectedConfidence;
    } cases[] = {
        // Cyrillic chosen under Polish: the best Latin candidate, with its softmax share.
        {Language::polish, 1, {1, 2, 5}, {3, 1, 2}, 5,
         static_cast<float>(std::exp(-1.0) / (1 + std::exp(-2.0) + std::exp(-1.0)))},
        // Latin chosen under Russian: ASCII letters are outside Cyrillic; a lone mark fits.
        {Language::russian, 2, {2, 3}, {5, 1}, 3,
         static_cast<float>(std::exp(-4.0) / (1 + std::exp(-4.0)))},
        {Language::russian, 4, {2}, {1}, 4, 0.5f},    // a comma is in the script
        {Language::polish, 3, {1}, {1}, 3, 0.5f},     // a lone mark is never replaced
        {Language::polish, 1, {1}, {9}, 1, 0.5f},     // no candidate in the script
        {Language::polish, 1, {2, 5}, {1, 1}, 2, 0.5f},  // ties keep the earlier one
    };
    for (const auto& c : cases) {
        int token = c.token;
        // Rows that expect 0.5 with an unchanged token rely on this starting value.
        float confidence = 0.5f;
        filterToken(token, confidence, c.ids, c.logits, c.language, &vocabulary, kBlankToken);
        EXPECT_EQ(token, c.expectedToken) << c.token;
        EXPECT_NEAR(confidence, c.expectedConfidence, 1e-6) << c.token;
    }
    int token = 1;
    float confidence = 0.5f;
    // Without top-K lists there is nothing to choose from, so even a Cyrillic token under a Latin
    // hint stays.
    filterToken(token, confidence, std::nullopt, std::nullopt, Language::polish, &vocabulary, kBlankToken);
    EXPECT_EQ(token, 1);
}

TEST(TokenLanguageFilterTest, FrenchRescueReplacesConfusableIds) {
    EXPECT_EQ(frenchConfusableTokenIds().size(), 44u);
    const TokenVocabulary vocabulary = {{506, kMark + "la"},  {575, kMark + "le"},
                                        {10, kMark + "\u043f"}, {11, kMark + "les"},
                                        {12, kMark + "des"},  {kBlankToken, ""}};
    // Each id with a greater logit than the winner is ruled out for its own reason: 575 is
    // confusable, then comes the blank, 10 is Cyrillic and 99 has no piece. That leaves 11 with
    // logit 2 and 12 with logit 3.
    const std::vector<int> ids = {575, kBlankToken, 10, 11, 12, 99};
    const std::vector<float> logits = {9, 8, 7, 2, 3, 6};
    int token = 506;
    float confidence = 0.9f;
    frenchRescue(token, confidence, ids, logits, &vocabulary, kBlankToken);
    EXPECT_EQ(token, 12);  // not confusable, not blank, has a piece, written in Latin
    double sum = 0;
    // The maximum 9 belongs to the rejected id 575, yet it scales the sum over all six logits, so
    // the winner's share is only about 0.0016.
    for (float logit : logits) sum += std::exp(logit - 9.0);
    EXPECT_NEAR(confidence, std::exp(3.0 - 9.0) / sum, 1e-6);

    int other = 11;  // not a confusable id
    frenchRescue(other, confidence, ids, logits, &vocabulary, kBlankToken);
    EXPECT_EQ(other, 11);
}

}  // namespace
}  // namespace velomir
