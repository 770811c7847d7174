/*
 * Checks the tag parser alone and then the whole processor, on inputs that pair each rule with its
 * edge cases. The parser tests pin the last-first order and the byte ranges that the processor's
 * replacements rely on. The processor tests compare the returned text and the overrides together,
 * since a word index has meaning only against that text.
 */
#include "Velomir/TTS/FrontEnd/SSMLProcessor.hpp"
#include "Velomir/TTS/FrontEnd/SSMLTagParser.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velomir {
namespace {

using Strings = std::vector<std::string>;

// The input holds four elements of three kinds in mixed letter case and with both quote styles.
// They are collected kind by kind, so the expected order here also proves the sort by position.
TEST(SSMLTagParser, FindsTheThreeElementsLastFirstWithTheirValues) {
    const std::string text = "<SUB ALIAS='World Wide Web'>WWW</SUB> <say-as interpret-as=\"date\" format='dmy'>1/2/2003</say-as> "
                             "<phoneme alphabet=\"x-sampa\" ph=\"t@'meItoU\">tomato</phoneme> <say-as interpret-as=\"digits\">42</say-as>";
    const auto tags = SSMLTagParser::parseTags(text);
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_EQ(std::get<SSMLParsedTag::SayAs>(tags[0].type), (SSMLParsedTag::SayAs{"digits", std::nullopt, "42"}));
    EXPECT_EQ(std::get<SSMLParsedTag::Phoneme>(tags[1].type), (SSMLParsedTag::Phoneme{"x-sampa", "t@", "tomato"}))
        << "a value ends at either quote";
    EXPECT_EQ(std::get<SSMLParsedTag::SayAs>(tags[2].type), (SSMLParsedTag::SayAs{"date", "dmy", "1/2/2003"}));
    EXPECT_EQ(std::get<SSMLParsedTag::Sub>(tags[3].type), (SSMLParsedTag::Sub{"World Wide Web", "WWW"}));
    // The range must cover both tags entirely; a range one byte off would leave markup behind when
    // the processor replaces it.
    EXPECT_EQ(text.substr(tags[3].start, tags[3].end - tags[3].start), "<SUB ALIAS='World Wide Web'>WWW</SUB>");
    EXPECT_EQ(text.substr(tags[0].start, tags[0].end - tags[0].start), "<say-as interpret-as=\"digits\">42</say-as>");

    EXPECT_EQ(SSMLTagParser::attributeValue("ph", "alphabet=\"ipa\" ph = 'a'"), "a") << "\\b keeps ph out of alphabet";
    // The letters "ph" occur inside "alphabet", yet no word starts there, so the lookup finds
    // nothing.
    EXPECT_EQ(SSMLTagParser::attributeValue("ph", "alphabet=\"ipa\""), std::nullopt);
    // An attribute that is present but empty gives an empty string, which differs from a missing
    // one: the element is still recognized.
    EXPECT_EQ(SSMLTagParser::attributeValue("PH", "ph=\"\""), "");
    EXPECT_EQ(SSMLTagParser::attributeValue("interpret-as", "interpret-as=\"a'b\""), "a");
}

// Each row misses one condition: no known element, no attribute text, no required attribute, or no
// closing tag. The "&lt;" row has no "<" at all and takes the early return.
TEST(SSMLProcessor, MarkupItDoesNotRecognizeStaysAsWritten) {
    for (const std::string text : {
             "Tom &amp; Jerry say 1 &lt; 2",
             "<speak>Hi<break time=\"1s\"/></speak>",
             "<phoneme>hi</phoneme>",
             "<phoneme alphabet=\"ipa\">hi</phoneme>",
             "<sub>WWW</sub> <sub title=\"x\">WWW</sub>",
             "<say-as format=\"mdy\">1/2/2003</say-as>",
             "<!-- <sub alias=\"x\"> -->",
         }) {
        const auto result = SSMLProcessor::process(text);
        EXPECT_EQ(result.text, text);
        EXPECT_TRUE(result.phoneticOverrides.empty()) << text;
    }
}

TEST(SSMLProcessor, PhonemesBecomeOverridesOfTheirWord) {
    const auto plain = SSMLProcessor::process("Hello there <phoneme ph=\"h ə\">hi</phoneme>.");
    EXPECT_EQ(plain.text, "Hello there hi.");
    // The index is 2 because "Hello" and "there" are each closed by a blank before the content
    // starts.
    EXPECT_EQ(plain.phoneticOverrides,
              (std::vector<TtsPhoneticOverride>{{2, {"h", "ə"}, {"h", " ", "ə"}, "h ə", "hi"}}));

    const auto spaced = SSMLProcessor::process("<PHONEME Alphabet='other' PH=' a  b c '> word </PHONEME>");
    // The content goes into the text with its blanks; only the override's word is trimmed.
    EXPECT_EQ(spaced.text, " word ");
    ASSERT_EQ(spaced.phoneticOverrides.size(), 1u);
    const auto& made = spaced.phoneticOverrides[0];
    // The two blanks between "a" and "b" give no empty token here, while the scalar tokens below
    // keep both.
    EXPECT_EQ(made.tokens, (Strings{"a", "b", "c"}));
    EXPECT_EQ(made.scalarTokens, (Strings{" ", "a", " ", " ", "b", " ", "c", " "}));
    EXPECT_EQ(made.raw, " a  b c ");
    EXPECT_EQ(made.word, "word");
    EXPECT_EQ(made.wordIndex, 0);

    const auto empty = SSMLProcessor::process("<phoneme ph=\"\">x</phoneme> <phoneme ph=\"ʃi\">y</phoneme>");
    ASSERT_EQ(empty.phoneticOverrides.size(), 2u);
    // An empty ph still makes an override, with one empty token and no scalar tokens.
    EXPECT_EQ(empty.phoneticOverrides[0].tokens, (Strings{""}));
    EXPECT_TRUE(empty.phoneticOverrides[0].scalarTokens.empty());
    EXPECT_EQ(empty.phoneticOverrides[1].tokens, (Strings{"ʃi"}));
    EXPECT_EQ(empty.phoneticOverrides[1].scalarTokens, (Strings{"ʃ", "i"}));
}

TEST(SSMLProcessor, WordIndexesCountTheWordsOfTheReturnedText) {
    // The alias's three words count, not the markup's.
    const auto counted = SSMLProcessor::process(
        "<sub alias=\"World Wide Web\">WWW</sub> and <phoneme ph=\"a\">x</phoneme>, <say-as interpret-as=\"cardinal\">21</say-as> "
        "<phoneme ph=\"b\">y</phoneme>");
    EXPECT_EQ(counted.text, "World Wide Web and x, twenty-one y");
    ASSERT_EQ(counted.phoneticOverrides.size(), 2u);
    // "World", "Wide", "Web" and "and" are closed before "x".
    EXPECT_EQ(counted.phoneticOverrides[0].wordIndex, 4);
    // The comma closes "x", the hyphen closes "twenty" and the blank closes "one", which adds
    // three to the four before.
    EXPECT_EQ(counted.phoneticOverrides[1].wordIndex, 7);

    // Content right after a word shares its index; two elements in a row form one word, the
    // later element's override first.
    const auto joined = SSMLProcessor::process("re<phoneme ph=\"a\">x</phoneme><phoneme ph=\"b\">y</phoneme> z");
    EXPECT_EQ(joined.text, "rexy z");
    ASSERT_EQ(joined.phoneticOverrides.size(), 2u);
    EXPECT_EQ(joined.phoneticOverrides[0].raw, "b");
    EXPECT_EQ(joined.phoneticOverrides[1].raw, "a");
    EXPECT_EQ(joined.phoneticOverrides[0].wordIndex, 0);
    EXPECT_EQ(joined.phoneticOverrides[1].wordIndex, 0);

    // Apostrophes, primes, emoji and "#" join a word; other punctuation closes it.
    const auto joiners = SSMLProcessor::process("don't 5′ 😀x #1 a-b <phoneme ph=\"c\">c</phoneme>");
    ASSERT_EQ(joiners.phoneticOverrides.size(), 1u);
    // The six closed words are "don't", "5′", "😀x", "#1", "a" and "b".
    EXPECT_EQ(joiners.phoneticOverrides[0].wordIndex, 6);
}

// Content may not hold a "<", so the outer sub cannot match while the inner phoneme can. The inner
// one is replaced and the outer tags remain as text.
TEST(SSMLProcessor, AnElementInsideAnotherIsTheOnlyOneRecognized) {
    const auto result =
        SSMLProcessor::process("<sub alias=\"x\"><phoneme ph=\"p\">word</phoneme></sub> <say-as interpret-as=\"ordinal\">2</say-as>");
    EXPECT_EQ(result.text, "<sub alias=\"x\">word</sub> second");
    ASSERT_EQ(result.phoneticOverrides.size(), 1u);
    EXPECT_EQ(result.phoneticOverrides[0].word, "word");
    // "sub", "alias" and "x" are closed by the blank, the equals sign and the quote.
    EXPECT_EQ(result.phoneticOverrides[0].wordIndex, 3) << "the words of the markup left in the text count";
}

}  // namespace
}  // namespace velomir
