/*
 * Fixes the exact output of text preparation, of the sentence and clause cuts and of the frame
 * estimates, with french24L brought in where its own rules show. Expected strings carry the
 * padding blanks, so a change of the padding constants shows up here.
 */
#include "Velomir/TTS/Pocket/PocketTtsTextPreparation.hpp"

#include <gtest/gtest.h>

namespace velomir::PocketTtsSynthesizer {
namespace {

using Strings = std::vector<std::string>;
constexpr auto inEnglish = PocketTtsLanguage::english;
const std::string pad(8, ' ');

TEST(PocketTtsPrepareText, FinishesSentencesAndPadsShortOnes) {
    const struct {
        const char* text;
        bool midSentence;
        PreparedText expected;
    } cases[] = {
        {"hello world", false, {pad + "Hello world.", 3}},
        {"one two three four five", false, {"One two three four five.", 1}},
        {"done,;", false, {pad + "Done.", 3}},
        {"done,;", true, {"done,;", 1}},
        {"Is it?", false, {pad + "Is it?", 3}},
        {"Stop!", false, {pad + "Stop!", 3}},
        {"(see this)", false, {pad + "(see this).", 3}},
        {"  it\u2019s \u201Cfine\u201D\n\t here  ", false, {pad + "It's \"fine\" here.", 3}},
        {"\u00E9t\u00E9 ici", false, {pad + "\u00C9t\u00E9 ici.", 3}},
        {"", false, {pad, 3}},
        {"", true, {"", 1}},
        {"\u00ABmot\u00BB", false, {pad + "\u00ABmot\u00BB.", 3}},  // guillemets only change for French
    };
    for (const auto& row : cases)
        EXPECT_EQ(prepareText(row.text, row.midSentence, inEnglish), row.expected) << row.text;
    // The opening quote is no letter, so "oui" keeps its small letter, and the quotes set off by
    // blanks count as words: three in all, hence the padding.
    EXPECT_EQ(prepareText("\u00AB\u00A0oui\u202F\u00BB", false, PocketTtsLanguage::french24L).text,
              pad + "\" oui \".");
}

TEST(PocketTtsPrepareText, SentencesCloseExceptAfterAbbreviationsInitialsAndDecimalPoints) {
    EXPECT_EQ(splitSentences("Dr. Smith arrived. It was 3.5 km away.", inEnglish),
              (Strings{"Dr. Smith arrived.", "It was 3.5 km away."}));
    EXPECT_EQ(splitSentences("J. Doe left.", inEnglish), (Strings{"J. Doe left."}));
    // Each further period of the ellipsis follows an empty word and closes a sentence of its own.
    EXPECT_EQ(splitSentences("Wait... what? Yes!  ok", inEnglish), (Strings{"Wait.", ".", ".", "what?", "Yes!", "ok"}));
    EXPECT_EQ(splitSentences("Vu par Mme. Roy. Fin.", PocketTtsLanguage::french24L),
              (Strings{"Vu par Mme. Roy.", "Fin."}));
    // "Mme" is in the French table alone, so English closes a sentence there.
    EXPECT_EQ(splitSentences("Vu par Mme. Roy. Fin.", inEnglish), (Strings{"Vu par Mme.", "Roy.", "Fin."}));
}

TEST(PocketTtsPrepareText, ClausesCloseAfterMarksButNotInsideNumbers) {
    // The second comma has a blank after it, not a number, so it closes.
    EXPECT_EQ(splitClauses("1,000 apples, 2 pears"), (Strings{"1,000 apples,", "2 pears"}));
    EXPECT_EQ(splitClauses("a; b: c,"), (Strings{"a;", "b:", "c,"}));
    EXPECT_EQ(splitClauses("\u0663,\u0664 x"), (Strings{"\u0663,\u0664 x"}));  // digits of any script
}

TEST(PocketTtsPrepareText, FrameEstimatesCountWords) {
    // Five times 12.5 is 62.5, cut to 62; no words still leave 25.
    EXPECT_EQ(maxFrames("one two three"), 62);
    EXPECT_EQ(maxFrames(""), 25);
    EXPECT_EQ(estimatedFrames(""), 25);
    EXPECT_EQ(estimatedFrames("a b\nc"), 44);  // (1.5 + 2) × 12.5 = 43.75
}

}  // namespace
}  // namespace velomir::PocketTtsSynthesizer
