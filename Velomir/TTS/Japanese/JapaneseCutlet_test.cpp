/*
 * Exercises grouping, spacing and the glottal-stop pass on hand-made words, without a tokenizer or
 * dictionary. Words use one text as both surface and reading, so the expected phonemes follow from
 * the kana alone.
 */
#include "Velomir/TTS/Japanese/JapaneseCutlet.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using JapaneseCutlet::Token;
using JapaneseCutlet::Word;

Word hiraganaWord(const std::string& text) { return {text, text, JapaneseCutlet::kHiraganaCategory}; }
Word symbol(const std::string& text) { return {text, text, JapaneseCutlet::kSymbolCategory}; }

TEST(JapaneseCutletTest, SpacesWordsBesideQuotesAndPunctuation) {
    // The closing quote clears the space after "ha", and the full stop clears the one after the
    // quote. The last token keeps its flag, as trimming is left to phonemes.
    const auto tokens = JapaneseCutlet::tokens(
        {hiraganaWord("いう"), symbol("「"), hiraganaWord("は"), symbol("」"), symbol("。"), hiraganaWord("い")}, {});
    const std::vector<Token> expected{{"iɯ", true}, {"“", false}, {"ha", false}, {"”", false}, {".", true}, {"i", true}};
    EXPECT_EQ(tokens, expected);
}

TEST(JapaneseCutletTest, JoinsKnownWordsOfOneCategory) {
    const std::unordered_set<std::string> known{"とうきょうに", "にお"};
    // The first に is used up by とうきょうに, so にお cannot form there. The second に has another category
    // than the お after it, so they stay apart although にお is known.
    const auto tokens = JapaneseCutlet::tokens(
        {hiraganaWord("とうきょう"), hiraganaWord("に"), hiraganaWord("お"), {"に", "に", 2}, hiraganaWord("お")}, known);
    const std::vector<Token> expected{{"toɯkʲoɯɲi", true}, {"o", true}, {"", true}, {"o", true}};
    EXPECT_EQ(tokens, expected);
}

TEST(JapaneseCutletTest, BindsGlottalStopsToTheNextWord) {
    const struct {
        const char* text;
        const char* fixed;
    } cases[] = {
        {"iʔ ta", "iʔta"},     {"ʔ «a", "ʔ «a"}, {"a ʔta", "aʔta"}, {". ʔta", ". ʔta"},
        {" ʔa", " ʔa"},        {"ʔ ", "ʔ"},      {"a b", "a b"},
    };
    for (const auto& c : cases) EXPECT_EQ(JapaneseCutlet::fixGlottalSpacing(c.text), c.fixed) << c.text;
}

}  // namespace
}  // namespace velomir
