/*
 * Feeds small JSON documents through read and checks the tables, the refusals and the ids that
 * come out. Most tests start from one shared document that mixes good and malformed entries, and
 * two of them add a pre-tokenizer to it. The path constructor is tried on files that must be
 * refused.
 */
#include "Velomir/TTS/NeuTTS/NeuTtsBpeTokenizer.hpp"

#include "Velomir/Foundation/TokenizerFile.hpp"
#include "Velomir/Foundation/testdata/HostileFiles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velomir {
namespace {

using Json = nlohmann::json;

Json tokenizerJson() {
    return Json::parse(R"({
        "model": {"type": "BPE",
                  "vocab": {"h": 0, "e": 1, "he": 2, "\u0120": 3, "w": 4, "\u0120w": 5, "1": 6, "2": 7,
                            "o": 8, "bad": "x"},
                  "merges": ["h e", ["\u0120", "w"], 7, ["h", "e"]]},
        "added_tokens": [{"content": "<|speech_0|>", "id": 100}, {"content": "<|x|>"}, "junk"]
    })");
}

TEST(NeuTtsBpeTokenizer, ReadsVocabularyMergesAndAddedTokensSkippingMalformedEntries) {
    const auto tokenizer = NeuTtsBpeTokenizer::fromJSON(tokenizerJson().dump());
    EXPECT_EQ(tokenizer.vocab().size(), 9u);
    EXPECT_EQ(tokenizer.mergeRank().at("h e"), 3u);  // listed twice: the later position
    // Rank 1 is the array position, and the malformed 7 after it still takes up position 2. That
    // is why the repeated "h e" above has rank 3, not 2.
    EXPECT_EQ(tokenizer.mergeRank().at("\u0120 w"), 1u);
    EXPECT_EQ(tokenizer.mergeRank().size(), 2u);
    EXPECT_EQ(tokenizer.addedTokens(), (std::unordered_map<std::string, int>{{"<|speech_0|>", 100}}));
    EXPECT_EQ(tokenizer.splitPattern(), NeuTtsBpeTokenizer::defaultSplitPattern);
}

// Each row passes the checks before the one it is meant to fail. The last has both tables, though
// empty, so that only the unclosed group in its expression can be refused.
TEST(NeuTtsBpeTokenizer, RefusesFilesWithoutTheirTables) {
    const std::pair<const char*, const char*> rows[] = {
        {"[1, 2]", "root is not an object"},
        {R"({"vocab": {}})", "missing model.vocab"},
        {R"({"model": {"merges": []}})", "missing model.vocab"},
        {R"({"model": {"vocab": {"a": 0}}})", "missing model.merges"},
        {R"({"model": {"vocab": {}, "merges": []}, "pre_tokenizer": {"type": "Split", "pattern": {"Regex": "("}}})",
         "split pattern does not compile"},
    };
    for (const auto& [json, detail] : rows) {
        try {
            NeuTtsBpeTokenizer::fromJSON(json);
            ADD_FAILURE() << json;
        } catch (const NeuTtsBpeTokenizer::TokenizerError& error) {
            EXPECT_EQ(error.detail(), detail);
            EXPECT_EQ(std::string(error.what()), std::string("Malformed tokenizer.json: ") + detail);
        }
    }
    // The rows above go through fromJSON; this part covers the path constructor, whose file
    // reading has a size limit of its own. An empty list means that no file was accepted.
    testhub::TemporaryFolder folder;
    const auto files = testing::hostileFiles(folder.path(), "tokenizer.json", maximumTokenizerFileBytes, "{");
    EXPECT_EQ(testing::unrefusedHostileFiles(files, [](const auto& file) { NeuTtsBpeTokenizer{file}; }),
              std::vector<std::string>{});
}

TEST(NeuTtsBpeTokenizer, EncodesPiecesOfTheSplitExpressionAsByteSymbols) {
    const auto tokenizer = NeuTtsBpeTokenizer::fromJSON(tokenizerJson().dump());
    // The default expression cuts this into "he", " wo", "1" and "2", since digits match one at a
    // time. "he" merges to 2, the blank and w merge to 5, o stays 8, and the digits give 6 and 7.
    EXPECT_EQ(tokenizer.encode("he wo12"), (std::vector<int>{2, 5, 8, 6, 7}));
    // an added token's text is ordinary text: only its letters e, e, h have ids
    EXPECT_EQ(tokenizer.encode("<|speech_0|>"), (std::vector<int>{1, 1, 0}));
    EXPECT_TRUE(tokenizer.encode("").empty());
}

// The first list entry is not a "Split" and the second holds a "String" pattern instead of a
// "Regex", so the search has to pass over both and take the third.
TEST(NeuTtsBpeTokenizer, TakesTheSplitExpressionFromThePreTokenizerList) {
    Json json = tokenizerJson();
    json["pre_tokenizer"] = {{"type", "Sequence"},
                             {"pretokenizers",
                              {{{"type", "ByteLevel"}},
                               {{"type", "Split"}, {"pattern", {{"String", "h"}}}},
                               {{"type", "Split"}, {"pattern", {{"Regex", "[a-z]"}}}}}}};
    const auto tokenizer = NeuTtsBpeTokenizer::fromJSON(json.dump());
    EXPECT_EQ(tokenizer.splitPattern(), "[a-z]");
    // Merges never cross pieces, so h and e stay 0 and 1 here although "he" has the id 2.
    EXPECT_EQ(tokenizer.encode("he w"), (std::vector<int>{0, 1, 4}));  // pieces of one letter, blank dropped
}

// The nested repetition can divide a run of h in exponentially many ways, and with no e after the
// run all of them fail. With 64 letters the search cannot finish in practice, so only the time
// limit ends it, and encode must turn that into its own error.
TEST(NeuTtsBpeTokenizer, ASplitExpressionThatBacktracksWithoutEndFailsTheEncoding) {
    Json json = tokenizerJson();
    json["pre_tokenizer"] = {{"type", "Split"}, {"pattern", {{"Regex", "(h+)+e$"}}}};
    const auto tokenizer = NeuTtsBpeTokenizer::fromJSON(json.dump());
    EXPECT_THROW(tokenizer.encode(std::string(64, 'h') + "x"), NeuTtsBpeTokenizer::TokenizerError);
}

}  // namespace
}  // namespace velomir
