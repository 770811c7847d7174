// The Ostrel symbol table scalar by scalar: its ids, the doubled apostrophe, what is dropped, and
// the blanks around every id.
#include "Velomir/TTS/Ostrel/OstrelSymbols.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using Ids = std::vector<std::int32_t>;

TEST(OstrelSymbolsTest, TokenizesScalarsByTheirPlaceInTheTable) {
    EXPECT_EQ(OstrelSymbols::table().size(), 178u);
    struct Case {
        const char* text;
        Ids ids;
    };
    const std::vector<Case> cases{
        {"h\u0259\u02C8lo\u028A", {50, 83, 156, 54, 57, 135}},
        {"_; A Za z", {0, 1, 16, 17, 16, 42, 43, 16, 68}},
        {"\u0251\u1D7B\u2014\u201D", {69, 177, 9, 15}},
        {"'", {176}},                            // the later of its two places
        {"\u0279\u0329", {123, 175}},            // a combining mark is a symbol of its own
        {"e\u0301", {47}},                       // an acute accent is not in the table
        {"\u00E9$1\t\n", {}},                    // nor a precomposed letter, digits or line breaks
        {"\xFF" "a", {43}},                      // a malformed byte is dropped
    };
    for (const auto& c : cases) EXPECT_EQ(OstrelSymbols::tokenize(c.text), c.ids) << c.text;
    EXPECT_EQ(OstrelSymbols::idBySymbol().size(), 177u);  // the apostrophe once
    EXPECT_EQ(OstrelSymbols::allowedTokens().size(), 177u);
    EXPECT_EQ(OstrelSymbols::allowedTokens().count("\u0329"), 1u);
}

TEST(OstrelSymbolsTest, BlanksStandBeforeBetweenAndAfterTheIds) {
    EXPECT_EQ(OstrelSymbols::intersperseBlank({50, 83, 156, 54, 57, 135}),
              (Ids{0, 50, 0, 83, 0, 156, 0, 54, 0, 57, 0, 135, 0}));
    EXPECT_EQ(OstrelSymbols::intersperseBlank({7}), (Ids{0, 7, 0}));
    EXPECT_EQ(OstrelSymbols::intersperseBlank({}), (Ids{0}));
}

}  // namespace
}  // namespace velomir
