/*
 * Checks the tokenizer on files written to a scratch folder, either the generated Nano set or tiny
 * ones made for a single rule. The cases cover merge order, line splitting, added tokens,
 * punctuation clean-up and the wording of errors. `mergeRanksOf` and `normalizePunctuation` are
 * static, so their tests need no files.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxNanoTokenizer.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/testdata/ScratchFolder.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/testdata/ChatterboxFailures.hpp"
#include "tools/mlbundle/ChatterboxNanoBundles.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using testing::malformedText;

namespace fs = std::filesystem;
using Segments = std::vector<ChatterboxNanoTokenizer::Segment>;

// The three tokenizer files written into a scratch folder.
struct TokenizerFiles {
    testing::ScratchFolder folder;
    TokenizerFiles(const std::string& vocab, const std::string& merges, const std::string& added) {
        foundation::writeFileAtomically(folder.path() / "vocab.json", vocab);
        foundation::writeFileAtomically(folder.path() / "merges.txt", merges);
        foundation::writeFileAtomically(folder.path() / "added_tokens.json", added);
    }
    // Loads the files anew on every call, so a malformed file shows up here as the constructor's
    // exception and not when the files are written.
    ChatterboxNanoTokenizer read() const {
        return {folder.path() / "vocab.json", folder.path() / "merges.txt", folder.path() / "added_tokens.json"};
    }
};

// The temporary lives until the end of the full expression, so its folder is still there while
// `read` loads the files; the tokenizer keeps no path to them.
ChatterboxNanoTokenizer generatedTokenizer() {
    return TokenizerFiles(mlbundle::chatterboxNanoVocabJSON(), mlbundle::chatterboxNanoMerges(),
                          mlbundle::chatterboxNanoAddedTokensJSON())
        .read();
}

TEST(ChatterboxNanoTokenizer, EncodesPiecesByTheirLastMergeRanks) {
    const auto tokenizer = generatedTokenizer();
    // "Hello", " world" (the blank as U+0120 in front) and ".".
    EXPECT_EQ(tokenizer.encode("Hello world."), (std::vector<int>{300, 301, 14, 302, 303, 304, 53}));
    // "l l" is listed twice: its later rank (5) loses to "l d" (4), so "lld"
    // merges on the right.
    EXPECT_EQ(tokenizer.encode("lld"), (std::vector<int>{11, 304}));
    // A symbol the vocabulary lacks (the bytes of "é") is dropped; the added
    // token is cut out.
    EXPECT_EQ(tokenizer.encode("a\u00e9<|endoftext|>b"), (std::vector<int>{0, 50256, 1}));
    // Only the clean-up replaces an empty text with the fixed sentence; encoding adds nothing.
    EXPECT_TRUE(tokenizer.encode("").empty());
}

TEST(ChatterboxNanoTokenizer, MergesLinesEndOnlyAtALoneLineFeed) {
    // Holds a header comment, an empty line, a second comment, a carriage return and line feed
    // pair and a final line feed. Only three entries may come out of it.
    const auto ranks = ChatterboxNanoTokenizer::mergeRanksOf("#version: 0.2\na b\n\n# note\nc d\r\ne f\nc d\n");
    EXPECT_EQ(ranks.at("a b"), 0u);         // comments take no rank
    EXPECT_EQ(ranks.at("c d\r\ne f"), 1u);  // CR LF is one character
    EXPECT_EQ(ranks.at("c d"), 2u);
    EXPECT_EQ(ranks.size(), 3u);
    EXPECT_TRUE(ChatterboxNanoTokenizer::mergeRanksOf("# only a comment\n").empty());
}

TEST(ChatterboxNanoTokenizer, AddedTokensMatchAnywhereLongestFirst) {
    // "ab" is a prefix of "abc" and comes first in the file. Were it tried first, "zabcz" would
    // give 1, 7, 1, with the "c" dropped for want of a vocabulary entry.
    const TokenizerFiles files(R"({"z": 1})", "", R"({"ab": 7, "abc": 8})");
    const auto tokenizer = files.read();
    using namespace ChatterboxSegments;
    EXPECT_EQ(tokenizer.segments("zabcz"), (Segments{Text{"z"}, Added{8}, Text{"z"}}));
    // Added tokens that touch leave no empty text segment between them.
    EXPECT_EQ(tokenizer.segments("abab"), (Segments{Added{7}, Added{7}}));
    EXPECT_EQ(tokenizer.encode("zabcz"), (std::vector<int>{1, 8, 1}));
}

TEST(ChatterboxNanoTokenizer, NormalizesPunctuation) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"hello\u2026 world", "Hello,  world."},
        {"", "You need to add some text for me to talk."},
        {" \n\t ", ""},
        {"wait\u2026", "Wait,"},
        {"\u201CQuoted\u201D \u2014 it\u2019s:  fine", "\"Quoted\" - it's, fine."},
        {"Done!", "Done!"},
        {"\u00e9t\u00e9 \u2013 \u2018oui\u2019 ,ok", "\u00c9t\u00e9 - 'oui',ok."},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ChatterboxNanoTokenizer::normalizePunctuation(text), expected);
}

TEST(ChatterboxNanoTokenizer, BadFilesAndIdsAreMalformedAssets) {
    EXPECT_EQ(malformedText([] { TokenizerFiles("[1]", "", "{}").read(); }),
              "Chatterbox asset is malformed: vocab.json: not an object");
    EXPECT_EQ(malformedText([] { TokenizerFiles(R"({"a": "1"})", "", "{}").read(); }),
              "Chatterbox asset is malformed: vocab.json: non-integer id for 'a'");
    EXPECT_EQ(malformedText([] { TokenizerFiles("{}", "", R"({"x": 1.5})").read(); }),
              "Chatterbox asset is malformed: added_tokens.json: non-integer id for "
              "'x'");
    // Broken JSON keeps the parser's own error type, so only the common base is asked for.
    EXPECT_THROW(TokenizerFiles("{", "", "{}").read(), std::exception);

    // With 5 rows the vocabulary id 5 is one too high. With 6 rows it passes, and the check goes
    // on to the added tokens, where -1 fails.
    const TokenizerFiles files(R"({"x": 5})", "", R"({"<s>": -1})");
    const auto tokenizer = files.read();
    EXPECT_EQ(malformedText([&] { tokenizer.validate(5); }),
              "Chatterbox asset is malformed: vocab id 5 for 'x' outside 0..<5");
    EXPECT_EQ(malformedText([&] { tokenizer.validate(6); }),
              "Chatterbox asset is malformed: added-token id -1 for '<s>' "
              "outside 0..<6");
    // The row count has to lie above the highest added-token id as well, not just above those of
    // the vocabulary.
    EXPECT_NO_THROW(generatedTokenizer().validate(50276));
}

}  // namespace
}  // namespace velomir
