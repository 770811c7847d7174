/*
 * Checks the English rule passes from the inside out: the whole-text form, the span form with its
 * token limit, the pass list for one span, and last the C functions built for callers. The text
 * tests walk tables of written and spoken pairs and print the written text when a pair fails.
 * Strings from the C functions go through one helper that copies and frees them, so a null answer
 * and an empty reading stay two different results.
 */
#include "TextNorm/lib/tn_pipeline.hpp"

#include "TextNorm/lib/textnorm.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace textnorm::lib {
namespace {

// Takes ownership of a C result: the text is copied out before `held` hands the pointer to
// nemo_free_string. A null pointer becomes nullopt, not "".
std::optional<std::string> owned(char* result) {
    std::unique_ptr<char, void (*)(char*)> held(result, nemo_free_string);
    if (!held) return std::nullopt;
    return std::string(held.get());
}

// The two outcomes look alike for text no pass reads: "123 Main St" comes back as written, and an
// ideographic space alone is trimmed to "".
TEST(TnNormalize, ReadsTheWholeTextOrGivesItBackTrimmed) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" $5 ", "five dollars"},
        {"I paid $5 for it", "I paid $5 for it"},       // no pass reads the whole sentence
        {"123 Main St", "123 Main St"},                 // addresses only in the span form
        {"a  \t b", "a  \t b"},                         // inner white space stays
        {"``a``", "``a``"},
        {"Dr.", "doctor"},
        {"3*4=12", "three times four equals twelve"},
        {"x86", "x86"},                                 // codes only in the span form
        {"5-10", "five - ten"},
        {"1-800-FLOWERS", "one, eight hundred, FLOWERS"},
        {"\u3000", ""},
    };
    for (const auto& [written, spoken] : cases) EXPECT_EQ(tn_normalize(written), spoken) << "'" << written << "'";
}

// White space between tokens comes back as one space, and a text of nothing but white space, the
// no-break space included, as "".
TEST(TnNormalizeSentence, RewritesTheLongestReadableSpans) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"I paid $5 for it", "I paid five dollars for it"},
        {"123 Main St", "one twenty three Main Street"},
        {"At 5pm, meet at 123 Main St, Springfield, IL 62704.",
         "At five PM, meet at one twenty three Main Street, Springfield, Illinois six two seven zero four."},
        // The comma part of an address runs to the end of the span.
        {"123 Main St, Springfield at 5pm", "one twenty three Main Street, Springfield at 5pm"},
        {"Call 1-800-FLOWERS or mail a@b.com (R&D).",
         "Call one, eight hundred, FLOWERS or mail a at b dot com (R and D)."},
        {"ok!great", "ok! great"},
        {"a \t\n  b", "a b"},
        {"``quoted``", "\"quoted\""},
        {"It runs on x86, MP3 and 24/7.", "It runs on x eighty six, MP three and twenty four sevenths."},  // fractions first
        {"", ""},
        {" \u00A0 ", ""},
    };
    for (const auto& [written, spoken] : cases)
        EXPECT_EQ(tn_normalize_sentence_with_max_span(written, 16), spoken) << "'" << written << "'";
}

// "5 kg" is two tokens: with a limit of one the number is read alone and "kg" stays. Zero behaves
// as one here.
TEST(TnNormalizeSentence, ReadsOnlyOneTokenAtATimeWithLimitOne) {
    EXPECT_EQ(tn_normalize_sentence_with_max_span("lift 5 kg", 16), "lift five kilograms");
    EXPECT_EQ(tn_normalize_sentence_with_max_span("lift 5 kg", 1), "lift five kg");
    EXPECT_EQ(tn_normalize_sentence_with_max_span("lift 5 kg", 0), "lift five kg");
}

TEST(EnglishSpanPasses, AnswersNothingForAnEmptySpanOrPlainWords) {
    EXPECT_EQ(english_span_passes(""), std::nullopt);
    EXPECT_EQ(english_span_passes("hello world"), std::nullopt);
    EXPECT_EQ(english_span_passes("A380"), "A three eight zero");
    EXPECT_EQ(english_span_passes("C#"), "C hash");
}

// The malformed texts are a byte UTF-8 never uses, a lead byte without its continuation, an
// encoded surrogate and an overlong form.
TEST(NemoTnNormalize, GivesNullForNullAndMalformedUtf8) {
    for (auto* function : {nemo_tn_normalize, nemo_tn_normalize_sentence}) {
        EXPECT_EQ(owned(function(nullptr)), std::nullopt);
        for (const char* text : {"\xFF", "$5 \xC3", "\xED\xA0\x80", "\xC0\xAF"}) EXPECT_EQ(owned(function(text)), std::nullopt);
        // Blank text is valid input: an empty string, not null.
        EXPECT_EQ(owned(function("  ")), "");
    }
    EXPECT_EQ(owned(nemo_tn_normalize(" 123 Main St ")), "123 Main St");
    EXPECT_EQ(owned(nemo_tn_normalize_sentence(" 123 Main St ")), "one twenty three Main Street");
}

TEST(NemoTnNormalize, GivesTheSameAnswersOnManyThreadsAtOnce) {
    const std::string expected = "I paid five dollars on may fifth, twenty twenty at one twenty three Main Street";
    std::vector<std::optional<std::string>> results(8);
    {
        // Each thread writes its own element of a vector sized beforehand, so no lock is needed.
        // The jthreads join at the end of this block, before the results are read.
        std::vector<std::jthread> threads;
        for (auto& result : results)
            threads.emplace_back([&result] { result = owned(nemo_tn_normalize_sentence("I paid $5 on May 5th, 2020 at 123 Main St")); });
    }
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace textnorm::lib
