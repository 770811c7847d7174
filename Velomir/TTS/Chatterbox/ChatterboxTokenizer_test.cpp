/*
 * Checks the tokenizer from its punctuation rules through encoding to the errors for bad files.
 * Encoding runs on a generated tokenizer JSON and on a tiny inline one whose added tokens overlap.
 * The failure cases go through one helper that reads and validates in turn, so errors from both
 * stages are compared as text. The path constructor is exercised last, with files written to a
 * temporary folder.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxTokenizer.hpp"

#include "Velomir/Foundation/TokenizerFile.hpp"
#include "Velomir/Foundation/testdata/HostileFiles.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "tools/mlbundle/ChatterboxBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

// Only ChatterboxError is turned into text; another exception, such as the JSON parser's, leaves
// the helper and fails the test.
std::string tokenizerFailure(std::string_view json, std::int64_t vocabularySize = 2454) {
    try {
        ChatterboxTokenizer::fromJSON(json).validate(vocabularySize);
    } catch (const ChatterboxError& error) {
        return error.what();
    }
    return "no failure";
}

TEST(ChatterboxTokenizer, PunctuationIsCleanedInTheOrderOfItsRules) {
    // Empty input gives a fixed sentence, while input of blanks alone gives just a period. "one;
    // two" keeps two blanks because the semicolon rule adds one after white space has been
    // collapsed.
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"", "You need to add some text for me to talk."},
        {"   \t ", "."},
        {"hello \t\n  world", "Hello world."},
        {" hello", "hello."},  // capitals are checked before white space is collapsed
        {"wait...", "Wait,"},
        {"a \u2013 b", "A - b."},  // the blank-dash-blank rule runs before the dash rules
        {"time: now", "Time, now."},
        {"one; two", "One,  two."},
        {"he said \u201Chi\u201D", "He said \"hi\"."},
        {"\u00E9t\u00E9 \u2014 ok!", "\u00C9t\u00E9 - ok!"},
        {"\u4F60\u597D\u3002", "\u4F60\u597D\u3002"},
    };
    for (const auto& row : rows) EXPECT_EQ(ChatterboxTokenizer::normalizePunctuation(row.in), row.out) << row.in;
}

TEST(ChatterboxTokenizer, EncodesTagWordsAndBlanksThroughAddedTokensAndMerges) {
    const auto tokenizer = ChatterboxTokenizer::fromJSON(mlbundle::chatterboxTokenizerJSON());
    // [fr] b o n j ou r [SPACE] a U+0300 [SPACE] to u s .
    const std::vector<int> expected{107, 11, 24, 23, 19, 51, 27, 2, 10, 42, 2, 50, 30, 28, 40};
    EXPECT_EQ(tokenizer.encode("Bonjour \u00E0 tous.", "fr"), expected);
    // The language is lower-cased, so "FR" finds the same "[fr]" tag.
    EXPECT_EQ(tokenizer.encode("Bonjour \u00E0 tous.", "FR"), expected);
    EXPECT_EQ(tokenizer.encode("q\u4F60", "en"), (std::vector<int>{104, 26, 1}));  // unknown symbol: [UNK]
    EXPECT_NO_THROW(tokenizer.validate(2454));

    // One added token is a prefix of another, and the third does not begin with a bracket.
    const auto prefixes = ChatterboxTokenizer::fromJSON(R"({"model":{"vocab":{"a":5}},
        "added_tokens":[{"content":"[ab]","id":7},{"content":"[ab]c","id":8},{"content":"x","id":9}]})");
    // The first bracket takes the longer "[ab]c" (8), the second only "[ab]" (7). The last "x"
    // stays text although it is an added token, because matching starts only at "[".
    EXPECT_EQ(prefixes.segments("a[ab]c[ab]x"), (std::vector<ChatterboxTokenizer::Segment>{
                                                    ChatterboxTokenizer::Text{"a"}, ChatterboxTokenizer::Added{8},
                                                    ChatterboxTokenizer::Added{7}, ChatterboxTokenizer::Text{"x"}}));
    // This vocabulary has no "[UNK]" entry, so the default remains.
    EXPECT_EQ(prefixes.unkId(), 1);
}

TEST(ChatterboxTokenizer, MalformedFilesAndIdsOutsideTheTableFail) {
    const std::string prefix = "Chatterbox asset is malformed: ";
    EXPECT_EQ(tokenizerFailure(R"({"model":{}})"), prefix + "tokenizer json missing model.vocab");
    EXPECT_EQ(tokenizerFailure(R"({"model":{"vocab":{"a":"1"}}})"),
              prefix + "tokenizer json: non-integer id for vocab entry 'a'");
    // 1.0 is a JSON number but not an integer, so it is refused like the string above.
    EXPECT_EQ(tokenizerFailure(R"({"model":{"vocab":{"a":1.0}}})"),
              prefix + "tokenizer json: non-integer id for vocab entry 'a'");
    EXPECT_EQ(tokenizerFailure(R"({"model":{"vocab":{"a":1}},"added_tokens":[{"content":"x"}]})"),
              prefix + "tokenizer json: malformed added_tokens entry");
    // The range is half open: 2454 is the first id outside a table of 2454 rows.
    EXPECT_EQ(tokenizerFailure(R"({"model":{"vocab":{"a":2454}}})"),
              prefix + "tokenizer vocab id 2454 for 'a' outside 0..<2454");
    EXPECT_EQ(tokenizerFailure(R"({"model":{"vocab":{"a":1}},"added_tokens":[{"content":"x","id":-1}]})"),
              prefix + "tokenizer added-token id -1 for 'x' outside 0..<2454");
    // With one row, id 0 of "a" fits but the default unknown id 1 does not, so the last of
    // validate's checks is the one that fails.
    EXPECT_EQ(tokenizerFailure(R"({"model":{"vocab":{"a":0}}})", 1), prefix + "tokenizer [UNK] id 1 out of range");
    EXPECT_EQ(tokenizerFailure(R"({"model":{"vocab":{"a":0}},"added_tokens":"none"})", 1),
              prefix + "tokenizer [UNK] id 1 out of range");  // not an array: no added tokens
    testhub::TemporaryFolder folder;
    const auto files = testing::hostileFiles(folder.path(), "tokenizer.json", maximumTokenizerFileBytes, "{");
    // An empty list is expected back: no file may get through the constructor unrefused.
    EXPECT_EQ(testing::unrefusedHostileFiles(files, [](const auto& file) { ChatterboxTokenizer{file}; }),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace velomir
