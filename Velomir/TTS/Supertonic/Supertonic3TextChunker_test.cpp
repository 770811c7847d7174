/*
 * Runs chunkText with limits of 70 and 57 and mostly compares whole lists, so order, trimming and
 * joining are checked together. splitParagraphs and splitSentences are also called directly, to
 * see pieces before trimming.
 */
#include "Velomir/TTS/Supertonic/Supertonic3TextChunker.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

using Supertonic3TextChunker::chunkText;
using ::testing::ElementsAre;

TEST(Supertonic3TextChunkerTest, KeepsShortTextWholeAndParagraphsApart) {
    EXPECT_TRUE(chunkText("", 70).empty());
    EXPECT_TRUE(chunkText(" \n\t \n ", 70).empty());
    EXPECT_THAT(chunkText("  One. Two! Three?  ", 70), ElementsAre("One. Two! Three?"));
    // The three paragraphs would fit in one chunk of 70 but stay apart, and three newlines count
    // as a single break.
    EXPECT_THAT(chunkText("First.\n \nSecond.\n\n\nThird.", 70), ElementsAre("First.", "Second.", "Third."));
    // A leading blank line gives an empty piece, a trailing one gives none.
    EXPECT_THAT(Supertonic3TextChunker::splitParagraphs("\n\na\n\n"), ElementsAre("", "a"));
}

TEST(Supertonic3TextChunkerTest, BreaksLongParagraphsAtSentencesButNotAfterAbbreviations) {
    // The first chunk is exactly 70 characters, so the limit is inclusive. "station." stays alone
    // because packing starts afresh after an over-long sentence, and the newline before "We went
    // home." becomes a space.
    const std::string text =
        "Yesterday Dr. Smith met Mr. Jones at St. Mary's on Baker Ave. near the station. Pi is 3.14 or so! "
        "Then it rained?\nWe went home.";
    // The first sentence (no break after Dr., Mr., St. or Ave.) is over the limit: cut at words.
    EXPECT_THAT(chunkText(text, 70),
                ElementsAre("Yesterday Dr. Smith met Mr. Jones at St. Mary's on Baker Ave. near the", "station.",
                            "Pi is 3.14 or so! Then it rained? We went home."));
    // The period in "3.14" has no whitespace after it and so ends nothing.
    EXPECT_THAT(Supertonic3TextChunker::splitSentences("Dr. Who came. Pi is 3.14! Done?\nYes"),
                ElementsAre("Dr. Who came. ", "Pi is 3.14! ", "Done?\n", "Yes"));
}

TEST(Supertonic3TextChunkerTest, PacksCommaPartsAndWordsWithinTheLimit) {
    std::string list;
    for (int i = 0; i < 20; ++i) list += (i ? ", " : "") + std::string("item number ") + std::to_string(i);
    const auto chunks = chunkText(list, 70);
    ASSERT_GT(chunks.size(), 2u);
    for (const auto& chunk : chunks) {
        EXPECT_LE(unicode::characterCount(chunk), 70u) << chunk;
        EXPECT_FALSE(chunk.ends_with(",")) << chunk;
    }
    // Four items of 13 characters and three separators make 58; a fifth would make 73.
    EXPECT_EQ(chunks[0], "item number 0, item number 1, item number 2, item number 3");

    const std::string word(100, 'w');
    EXPECT_THAT(chunkText(word, 70), ElementsAre(word));
    // The long word is neither cut nor joined with its short neighbours, and order is kept.
    EXPECT_THAT(chunkText("a " + word + " b", 70), ElementsAre("a", word, "b"));
}

TEST(Supertonic3TextChunkerTest, CountsCharactersNotBytesOrScalars) {
    // 57 characters of a letter and a combining accent: within the short limit.
    std::string accented;
    // Each round adds one character made of two scalars and three bytes, so counting either of
    // those would exceed the limit.
    for (int i = 0; i < 57; ++i) accented += "e\u0301";
    EXPECT_THAT(chunkText(accented, 57), ElementsAre(accented));
    // The accented word fills the limit by itself; a space and "x" would make 59.
    EXPECT_EQ(chunkText(accented + " x", 57).size(), 2u);
}

}  // namespace
}  // namespace velomir
