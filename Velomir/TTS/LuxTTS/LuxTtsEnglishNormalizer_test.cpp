/*
 * Checks the normalizer through its public functions: whole texts through every pass of
 * `normalize`, then the word helpers and the abbreviation table directly. Expected strings are
 * exact, including the doubled spaces that appear when one pass pads the output of another.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsEnglishNormalizer.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

namespace normalizer = LuxTtsEnglishNormalizer;

TEST(LuxTtsEnglishNormalizerTest, WritesNumbersMoneyAndFractionsOutWithTheSpacesThePassesLeave) {
    const struct {
        const char* text;
        const char* normalized;
    } cases[] = {
        {"1,000,000", " one million "},
        {"1,234.56", " twelve thirty-four  point  fifty-six "},
        {"£5", " five  pounds"},
        {"$5.50", "  five  dollars,  fifty  cents "},
        {"$1", "  one  dollar "},
        {"$0.01", "  one  cent "},
        {"$0", " zero dollars "},
        {"$0.00", " zero dollars "},
        {"$1.5", "  one  dollar,  five  cents "},
        {"$1.2.3", "  one  point  two . three  dollars "},
        {"3/4", " three quarters "},
        {"1/2", " one half "},
        {"2/3", " two third "},
        {"3/5", " three fifth "},
        {"50%", " fifty  percent"},
        {"12.5%", " twelve  point  five  percent"},
        {"21st", " twenty-first "},
        {"100th", " one hundredth "},
        {"2nd", " second "},
        {"1th", " first "},
        {"1905", " nineteen oh five "},
        {"1900", " nineteen hundred "},
        {"2000", " two thousand "},
        {"2005", " two thousand five "},
        {"2010", " twenty ten "},
        {"1000", " one thousand "},
        {"3000", " three thousand "},
        {"1005", " ten oh five "},
        {"0", " zero "},
        {"12345678901234567890", " zero "},
        {"1234567", " one million, two hundred thirty-four thousand, five hundred sixty-seven "},
        {"words, only: no digits!", "words, only: no digits!"},
    };
    // The rows pin the pass order as well as the words. "$1.2.3" becomes " 1.2.3 dollars ", the
    // decimal pass takes only "1.2" and leaves " 1 point 2.3 dollars ", and the number pass then
    // pads each of the three numbers.
    for (const auto& row : cases) EXPECT_EQ(normalizer::normalize(row.text), row.normalized) << row.text;
}

TEST(LuxTtsEnglishNormalizerTest, CardinalAndOrdinalWords) {
    EXPECT_EQ(normalizer::numberWords(1'000'000'000'000'000), "one thousand trillion");
    EXPECT_EQ(normalizer::numberWords(-21), "minus twenty-one");
    EXPECT_EQ(normalizer::numberWords(105), "one hundred five");
    // The magnitude of INT64_MIN does not fit in a signed 64-bit integer, so plain negation would
    // overflow; the check needs only the sign word.
    EXPECT_EQ(normalizer::numberWords(INT64_MIN).substr(0, 6), "minus ");
    EXPECT_EQ(normalizer::ordinalWords("twenty-one"), "twenty-first");
    EXPECT_EQ(normalizer::ordinalWords("twenty"), "twentieth");
    EXPECT_EQ(normalizer::ordinalWords("one hundred"), "one hundredth");
    EXPECT_EQ(normalizer::ordinalWords("one million, two hundred thousand"), "one million, two hundred thousandth");
    EXPECT_EQ(normalizer::ordinalWords("twelve"), "twelfth");
}

TEST(LuxTtsEnglishNormalizerTest, AbbreviationsMatchWholeWordsInAnyCase) {
    EXPECT_EQ(normalizer::abbreviations().size(), 20u);
    // "Street" begins with "St" but has no word boundary after it, so it stays.
    EXPECT_EQ(normalizer::expandAbbreviations("Mrs. Smith met MR Jones on Street"),
              "misess. Smith met mister Jones on Street");
    // "Drs" is not caught by the "dr" entry, because the "s" that follows denies it a word
    // boundary.
    EXPECT_EQ(normalizer::expandAbbreviations("Dr and Drs, etc btw"), "doctor and doctors, et cetera by the way");
}

}  // namespace
}  // namespace velomir
