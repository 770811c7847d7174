/*
 * Checks taggedText against pairs of input and expected output, then process with a made-up table
 * whose ids reveal the scalar they came from, and last the refusals. No indexer file is read.
 */
#include "Velomir/TTS/Supertonic/Supertonic3UnicodeProcessor.hpp"

#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace velomir {
namespace {

TEST(Supertonic3UnicodeProcessorTest, NormalizesAndTagsEachText) {
    const struct {
        const char* text;
        const char* tagged;
    } rows[] = {
        {"Hello", "<en>Hello.</en>"},
        {"\U0001F600\U0001F680\u2600", "<en></en>"},  // emoji only: no period either
        {"a/b", "<en>a b.</en>"},
        {"e.g., x", "<en>for example, x.</en>"},
        {"i.e., y", "<en>that is, y.</en>"},
        {"mail me@home", "<en>mail me at home.</en>"},
        {"it ends,", "<en>it ends,</en>"},
        {"say \u201Chi\u201D", "<en>say \"hi\"</en>"},
        {"an \u2014 dash \u2013 or two", "<en>an - dash - or two.</en>"},
        {"  spaced \t out \n\n text ! ", "<en>spaced out text!</en>"},
        {"[x] | #1 \u2192 y", "<en>x 1 y.</en>"},
        {"\u2665love\u00A9 \\o/", "<en>love o.</en>"},
        {"''quoted''", "<en>'quoted'</en>"},
        {"Caf\u00E9", "<en>Cafe\u0301.</en>"},  // decomposed: two scalars
        {"\uFB01ne", "<en>fine.</en>"},
        {"\u3053\u3093\u306B\u3061\u306F\u3002", "<ja>\u3053\u3093\u306B\u3061\u306F\u3002</ja>"},
    };
    for (const auto& row : rows) {
        // The language is taken from the expected tag, the two letters after "<", so a new row
        // needs a two-letter code.
        const std::string language = std::string(row.tagged).substr(1, 2);
        EXPECT_EQ(Supertonic3UnicodeProcessor::taggedText(row.text, language), row.tagged) << row.text;
    }
    EXPECT_EQ(Supertonic3UnicodeProcessor::taggedText("x", "na"), "<na>x.</na>");
}

TEST(Supertonic3UnicodeProcessorTest, MapsScalarsThroughTheTableInto128Positions) {
    std::vector<std::int64_t> indexer(128);
    // Value v gets id 1000 + v, so 'H' (72) gives 1072 and no entry can be mistaken for the
    // padding 0 or the -1 of a missing scalar.
    std::iota(indexer.begin(), indexer.end(), 1000);
    const Supertonic3UnicodeProcessor processor(indexer);

    const auto hello = processor.process({"Hello"}, {"en"});
    ASSERT_EQ(hello.ids.size(), 1u);
    ASSERT_EQ(hello.ids[0].size(), 128u);
    EXPECT_EQ(hello.ids[0][0], 1000 + '<');
    EXPECT_EQ(hello.ids[0][4], 1000 + 'H');
    // "<en>Hello.</en>" is 4 + 6 + 5 = 15 scalars, so position 14 holds the final '>' and padding
    // begins at 15.
    EXPECT_EQ(hello.ids[0][14], 1000 + '>');
    EXPECT_EQ(hello.ids[0][15], 0);
    // The mask holds only ones and zeros, so its sum is exactly the number of used positions.
    EXPECT_EQ(std::accumulate(hello.masks[0].begin(), hello.masks[0].end(), 0.0f), 15.0f);
    EXPECT_EQ(hello.masks[0][14], 1.0f);
    EXPECT_EQ(hello.masks[0][15], 0.0f);

    // A scalar past the table is -1; the accent is its own scalar.
    const auto accented = processor.process({"\u00E9"}, {"fr"});
    // The text begins at position 4, after "<en>" or "<fr>". The letter splits into 'e' and
    // U+0301, whose value 769 is past the table's 128 entries.
    EXPECT_EQ(accented.ids[0][4], 1000 + 'e');
    EXPECT_EQ(accented.ids[0][5], -1);

    // Past 128 scalars the closing tag is lost and the mask is full.
    const auto longText = processor.process({std::string(200, 'a')}, {"en"});
    // The tagged text has 4 + 200 + 1 + 5 = 210 scalars, so the cut falls among the letters.
    EXPECT_EQ(longText.ids[0][127], 1000 + 'a');
    EXPECT_EQ(std::accumulate(longText.masks[0].begin(), longText.masks[0].end(), 0.0f), 128.0f);

    const auto two = processor.process({"a", "b"}, {"en", "de"});
    EXPECT_EQ(two.ids.size(), 2u);
    // Position 1 is the first letter of the tag, which shows that the second text was tagged with
    // the second language.
    EXPECT_EQ(two.ids[1][1], 1000 + 'd');
}

TEST(Supertonic3UnicodeProcessorTest, RefusesCodesOutsideTheListAndUnequalLists) {
    // An empty table is enough, because the refusal comes before any lookup. The bad code stands
    // second, so a valid first text must not hide it.
    const Supertonic3UnicodeProcessor processor({});
    for (const char* code : {"KO", "English", "", "en-US"}) {
        try {
            processor.process({"a", "b"}, {"en", code});
            // Reached only if process accepted the code; the message tells which one.
            ADD_FAILURE() << code;
        } catch (const Supertonic3Error& error) {
            EXPECT_EQ(error.errorCase(), Supertonic3Error::Case::unsupportedLanguage);
            EXPECT_EQ(error.subject(), code);
        }
    }
    try {
        processor.process({"a"}, {"KO"});
    } catch (const Supertonic3Error& error) {
        // The full message is compared, so a change to the list of languages or its order must be
        // made here too.
        EXPECT_STREQ(error.what(), "Supertonic3 unsupported language 'KO'. Available: en, ko, ja, ar, bg, cs, da, de, el, "
                                   "es, et, fi, fr, hi, hr, hu, id, it, lt, lv, nl, pl, pt, ro, ru, sk, sl, sv, tr, uk, "
                                   "vi, na");
    }
    // Unequal lists raise a different type from an unsupported code, so callers can tell the two
    // apart.
    EXPECT_THROW(processor.process({"a", "b"}, {"en"}), std::invalid_argument);
}

}  // namespace
}  // namespace velomir
