/*
 * Feeds small catalogs to parse as text and checks the tables built, the reason given for each
 * malformed line, and the conversion of tone marks to digits.
 */
#include "Velomir/TTS/Mandarin/MandarinPolyphoneCatalog.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

// The text mixes \r\n, \n and a lone \r, space, tab and double tab, and repeats one line with
// extra spaces, so each must be tolerated for the four labels to come out.
TEST(MandarinPolyphoneCatalogTest, ReadingsBecomeSortedLabelsAndCandidatesInFileOrder) {
    const auto catalog =
        MandarinPolyphoneCatalog::parse("# comment\r\n\r\n行 ㄒㄧㄥˊ\r\n行\tㄏㄤˊ\n  行 ㄒㄧㄥˊ  \n中\t\tㄓㄨㄥ\r中 ㄓㄨㄥˋ");
    EXPECT_EQ(catalog.chars(), (std::vector<std::string>{"行", "中"}));
    // The order is by scalar value, not by appearance: ㄏ comes before ㄒ and ㄓ, and ㄓㄨㄥ before the
    // longer ㄓㄨㄥˋ. That is why 行, listed first with ㄒㄧㄥˊ, has the candidates {1, 0}.
    EXPECT_EQ(catalog.labels(), (std::vector<std::string>{"ㄏㄤˊ", "ㄒㄧㄥˊ", "ㄓㄨㄥ", "ㄓㄨㄥˋ"}));
    EXPECT_EQ(*catalog.candidates("行"), (std::vector<int>{1, 0}));
    EXPECT_EQ(*catalog.candidates("中"), (std::vector<int>{2, 3}));
    EXPECT_EQ(catalog.candidates("好"), nullptr);
    EXPECT_EQ(catalog.charIndex().at("中"), 1);
    EXPECT_EQ(catalog.label(-1), std::nullopt);
    EXPECT_EQ(catalog.label(4), std::nullopt);
    EXPECT_EQ(catalog.numberedLabel(1), "ㄒㄧㄥ2");
    EXPECT_TRUE(MandarinPolyphoneCatalog::parse("# only\n\n").labels().empty());
}

TEST(MandarinPolyphoneCatalogTest, MalformedLinesNameTheirReason) {
    // Two rows look alike but fail at different steps. The spaces and tab after 中 are trimmed with
    // the line, leaving no separator, whereas U+2028 survives that trim and leaves an empty
    // reading.
    const std::pair<const char*, const char*> cases[] = {
        {"行 ㄒㄧㄥˊ\n中", "POLYPHONIC_CHARS.txt parse error: expected '<hanzi><sep><bopomofo>', got '中'"},
        {"中国 ㄓㄨㄥ", "POLYPHONIC_CHARS.txt parse error: expected single hanzi in column 1, got '中国'"},
        {"中 \t ", "POLYPHONIC_CHARS.txt parse error: expected '<hanzi><sep><bopomofo>', got '中'"},
        {"中 \u2028", "POLYPHONIC_CHARS.txt parse error: empty bopomofo for '中'"},
    };
    for (const auto& [text, description] : cases) {
        try {
            MandarinPolyphoneCatalog::parse(text);
            ADD_FAILURE() << description << ": no error";
        } catch (const MandarinPolyphoneCatalog::LoadError& error) {
            EXPECT_STREQ(error.what(), description);
        }
    }
}

TEST(MandarinPolyphoneCatalogTest, ToneMarksBecomeDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"ㄇㄚˇ", "ㄇㄚ3"}, {"ㄇㄚ", "ㄇㄚ1"}, {"ㄏㄤˊ", "ㄏㄤ2"}, {"ㄉㄜˋ", "ㄉㄜ4"}, {"ㄇㄚ˙", "ㄇㄚ5"},
        {"˙ㄇㄚ", "˙ㄇㄚ1"}, {"", ""},
    };
    for (const auto& [label, numbered] : cases) EXPECT_EQ(MandarinPolyphoneCatalog::toneNumbered(label), numbered) << label;
}

}  // namespace
}  // namespace velomir
