// The StyleTTS2 symbol table and encoder: ids of IPA, punctuation and letters, characters left
// out whole, canonically equivalent spellings, and the table's size.
#include "Velomir/TTS/FrontEnd/StyleTTS2TextCleaner.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using Ids = std::vector<std::int32_t>;

TEST(StyleTTS2TextCleaner, EncodesTheTablesCharacters) {
    const struct {
        const char* text;
        bool addPad;
        Ids ids;
    } cases[] = {
        {"", true, {0}},
        {"", false, {}},
        {"\u02C8h\u025Blo\u028A", true, {0, 156, 50, 86, 54, 57, 135}},
        {" ", false, {16}},
        {"a, b", false, {43, 3, 16, 44}},
        {"\u02591\t\n\u0259", false, {83, 83}},                // digits and white space other than the blank dropped
        {"n\u0329", false, {}},                               // a letter with a mark is one unknown character
        {"'\u0329", false, {174}},
        {"'", false, {175}},
        {"\u1D7B", false, {176}},
        {"c\u0327", false, {78}},                             // decomposed ç
        {"$;:,.!?\u00A1\u00BF\u2014\u2026\"\u00AB\u00BB\u201C\u201D", false,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"AZaz\u0251", false, {17, 42, 43, 68, 69}},
    };
    for (const auto& c : cases) EXPECT_EQ(StyleTTS2TextCleaner::encode(c.text, c.addPad), c.ids) << c.text;
}

TEST(StyleTTS2TextCleaner, HoldsOneHundredSeventySevenSymbolsInOrder) {
    EXPECT_EQ(StyleTTS2TextCleaner::vocabularySize(), 177u);
    EXPECT_EQ(StyleTTS2TextCleaner::symbolToId().size(), 177u);
    const auto& symbols = StyleTTS2TextCleaner::symbols();
    for (std::size_t id = 0; id < symbols.size(); ++id)
        EXPECT_EQ(StyleTTS2TextCleaner::symbolToId().at(symbols[id]), std::int32_t(id)) << symbols[id];
    EXPECT_EQ(symbols.back(), "\u1D7B");
}

}  // namespace
}  // namespace velomir
