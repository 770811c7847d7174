/*
 * Checks decoding, tag lookup and bracket stripping against a small vocabulary file. The expected
 * ids and texts rest on the fixture's pieces listed below, so a change to that file means changing
 * the tables too.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velomir {
namespace {

// The fixture's pieces: 0 ▁Hello, 1 ▁, 2 ▁world, 3 <blank>, 4 <en>, 5 <zh>, 6 <fr>, 7 <ja>, 8 a
// tab, 9 a line break, 10 ▁again, 11 <unk>. Tags are 4 to 7 and 99, which has no piece.
NemotronMultilingualTokenizer fixtureTokenizer() {
    // Without the variable the path is relative, so the tests then have to run from the source
    // root.
    const char* root = std::getenv("QUENDRA_SOURCE_DIR");
    return NemotronMultilingualTokenizer(
        std::filesystem::path(root ? root : ".") / "Velomir/ASR/Streaming/Nemotron/testdata/tokenizer.json",
        {4, 5, 6, 7, 99});
}

TEST(NemotronMultilingualTokenizer, DecodesTextWithoutTagsAndTheFirstTagsLanguage) {
    const auto tokenizer = fixtureTokenizer();
    struct Case {
        std::vector<std::int64_t> ids;
        std::string text;
        std::optional<std::string> language;
    };
    // Ids 0, 1, 1, 1, 10 put four blanks between the words, which become one, and 500 has no
    // piece. A trailing tab is trimmed but a line break stays. <blank> and <unk> remain in the
    // text because their ids aren't in the tag set, whatever their brackets suggest.
    for (const auto& c : std::vector<Case>{
             {{}, "", std::nullopt},
             {{0, 1, 2}, "Hello world", std::nullopt},
             {{5, 0, 4, 2}, "Hello world", "zh"},
             {{4, 7}, "", "en"},
             {{99, 6, 0}, "Hello", "fr"},
             {{0, 1, 1, 1, 10, 500}, "Hello again", std::nullopt},
             {{0, 8}, "Hello", std::nullopt},
             {{0, 9}, "Hello\n", std::nullopt},
             {{3, 11}, "<blank><unk>", std::nullopt},
         }) {
        const auto decoded = tokenizer.decode(c.ids);
        EXPECT_EQ(decoded, (NemotronMultilingualDecoded{c.text, c.language})) << c.text;
    }
}

TEST(NemotronMultilingualTokenizer, FindsTagsAndPiecesExactly) {
    const auto tokenizer = fixtureTokenizer();
    EXPECT_EQ(tokenizer.langTagTokenId("en"), 4);
    // The lookup compares bytes, so case matters.
    EXPECT_EQ(tokenizer.langTagTokenId("EN"), std::nullopt);
    EXPECT_EQ(tokenizer.langTagTokenId("de"), std::nullopt);
    // piece returns the stored word mark, not the blank that decode shows for it.
    EXPECT_EQ(tokenizer.piece(1), "\u2581");
    EXPECT_EQ(tokenizer.piece(500), std::nullopt);
    // The vocabulary is read in the constructor, so a missing file fails there and not at the
    // first decode.
    EXPECT_THROW(NemotronMultilingualTokenizer("/nonexistent/tokenizer.json", {}), std::exception);
}

TEST(NemotronMultilingualTokenizer, StripsAngleBracketsCountingCharacters) {
    struct Case {
        const char* text;
        const char* stripped;
    };
    for (const auto& c : std::vector<Case>{{"<ja>", "ja"}, {"<>", ""}, {"ja", "ja"}, {"<", "<"}, {"<ja", "<ja"},
                                           {"<\u00e9>", "\u00e9"},
                                           // "<" with a combining accent is one character, not "<".
                                           {"<\u0301ja>", "<\u0301ja>"}})
        EXPECT_EQ(NemotronMultilingualTokenizer::stripAngleBrackets(c.text), c.stripped) << c.text;
}

}  // namespace
}  // namespace velomir
