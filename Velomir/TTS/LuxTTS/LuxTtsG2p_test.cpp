/*
 * Runs the shipped lexicon and aux data through the path from text to phonemes and compares exact
 * output. Some tests call phonemizeNormalized to pin down the segment walk alone, others phonemize
 * to include normalization, and one looks at the tokens and pieces in between.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsG2p.hpp"

#include "tools/luxttsdata/LuxTtsData.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using Item = LuxTtsG2p::Item;

// Built on first use and shared by the tests, since loading the full lexicon for each of them
// would be slow.
const LuxTtsG2p& shipped() {
    static const auto g2p = LuxTtsG2p::fromTexts(luxttsdata::lexiconText(), luxttsdata::auxJSON());
    return g2p;
}

TEST(LuxTtsG2pTest, MarksCloseSegmentsAndSomeAreSpokenOrDropped) {
    const struct {
        const char* text;
        const char* phonemes;
    } cases[] = {
        {"Hello, world!", "həlˈoʊ, wˈɜːld!"},
        {"Hi. Bye.", "hˈaɪ.bˈaɪ."},
        {"e.g.", "ˈiː dˈɑːt dʒˈiː."},
        {"a?b", "ˈeɪbˈiː"},
        {"cat,dog", "kˈæt dˈɔɡ"},
        {"cat… dog", "kˈætdˈɔɡ"},
        {"x — y", "ˈɛks; wˈaɪ"},
        {"cat!dog", "kˈæt ˈɛkskləmˌeɪʃən dˈɔɡ"},
        {"well-known", "wˈɛlnˈoʊn"},
        {"well - known", "wˈɛl nˈoʊn"},
        {"café", "sˌiːˌeɪˈɛf ˈ"},
        {"   \t ", ""},
        {"?!", "?!"},
        {"cat ; dog :", "kˈæt; dˈɔɡ:"},
    };
    for (const auto& row : cases) EXPECT_EQ(shipped().phonemizeNormalized(row.text), row.phonemes) << row.text;
}

TEST(LuxTtsG2pTest, TheWholePipelineNormalizesFirst) {
    EXPECT_EQ(shipped().phonemize("1905"), "nˌaɪntˈiːn ˈoʊ fˈaɪv");
    EXPECT_EQ(shipped().phonemize("$5.50"), "fˈaɪv dˈɑːlɚz, fˈɪfti sˈɛnts");
    EXPECT_EQ(shipped().phonemize("“Hello”，world。"), "həlˈoʊ wˈɜːld.");
    EXPECT_EQ(shipped().phonemize("Dr. cat"), "dˈɑːktɚ.kˈæt");
    // "..." becomes "…" first, which closes the segment without being spoken.
    EXPECT_EQ(shipped().phonemize("cat... dog"), "kˈætdˈɔɡ");
    // Without the replacement, the first two dots touch a neighbour on both sides and are spoken,
    // while the third has a space after it and closes the segment.
    EXPECT_EQ(shipped().phonemizeNormalized("cat... dog"), "kˈæt dˈɑːt dˈɑːt.dˈɔɡ");
}

TEST(LuxTtsG2pTest, TokensAreAsciiWordsDigitRunsAndSingleScalars) {
    using Token = LuxTtsG2p::RawToken;
    // The typographic apostrophe is not the ASCII one, so it splits the word, and it counts as one
    // position although it takes three bytes.
    EXPECT_EQ(LuxTtsG2p::rawTokens("don't rock'n'roll’s 42é!"),
              (std::vector<Token>{{"don't", 0, 5}, {"rock'n'roll", 6, 17}, {"’", 17, 18}, {"s", 18, 19},
                                  {"42", 20, 22}, {"é", 22, 23}, {"!", 23, 24}}));
    // The last hyphen follows a space, so it stays a mark and "d" a separate word.
    const auto pieces = LuxTtsG2p::pieces(LuxTtsG2p::rawTokens("a-b-c -d"));
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].item, (Item{Item::Kind::hyph, "", {"a", "b", "c"}}));
    EXPECT_EQ(pieces[0].end, 5);
    EXPECT_EQ(pieces[1].mark, "-");
    EXPECT_EQ(pieces[2].item, (Item{Item::Kind::word, "d", {}}));
}

TEST(LuxTtsG2pTest, AQuoteAfterSomeWordsFlagsTheNextWord) {
    // The flag keeps "new york" from reading as the phrase and ends the pause count.
    EXPECT_EQ(shipped().phonemizeNormalized("new york"), "nuː jˈɔːɹk");
    EXPECT_EQ(shipped().phonemizeNormalized("new \"york"), "nˈuː jˈɔːɹk");
    // The quote comes before any word of the segment, so nothing is flagged and the phrase still
    // matches.
    EXPECT_EQ(shipped().phonemizeNormalized("\"new york"), "nuː jˈɔːɹk");
}

}  // namespace
}  // namespace velomir
