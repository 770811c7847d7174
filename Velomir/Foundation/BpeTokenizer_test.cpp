/*
 * Writes small tokenizer files into a temporary folder, loads them through the public entry point
 * and checks errors, tables and ids. The fixture's helpers build on each other: one wraps the
 * given tables in a full document, the other writes the text and loads it. Failure cases pass raw
 * text instead, so that they can leave out or distort a single field.
 */
#include "Velomir/Foundation/BpeTokenizer.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/TokenizerFile.hpp"
#include "Velomir/Foundation/testdata/HostileFiles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace velomir {
namespace {

using Case = BpeTokenizer::Error::Case;
namespace fs = std::filesystem;

class BpeTokenizerTest : public ::testing::Test {
protected:
    // Each call replaces the file in the test's folder, so a test may load several documents in
    // turn. A tokenizer already loaded keeps its own tables.
    std::shared_ptr<const BpeTokenizer> loadText(const std::string& text) {
        foundation::writeFileAtomically(folder.path() / "tokenizer.json", text);
        return BpeTokenizer::load(folder.path());
    }
    // A tokenizer.json as HuggingFace writes one, around `vocab`, `merges` and `added`.
    std::shared_ptr<const BpeTokenizer> loadModel(const nlohmann::json& vocab, const nlohmann::json& merges,
                                                  const nlohmann::json& added = nlohmann::json::array()) {
        // The loader does not read "unk_token"; unknown symbols are resolved by looking up the
        // literal piece "<unk>".
        nlohmann::json document = {{"version", "1.0"}, {"added_tokens", added}, {"normalizer", nullptr},
                                   {"model", {{"type", "BPE"}, {"unk_token", "<unk>"}, {"vocab", vocab}, {"merges", merges}}}};
        return loadText(document.dump());
    }
    testhub::TemporaryFolder folder;
};

TEST_F(BpeTokenizerTest, LoadFailsAtTheFirstStepThatDoesNotHold) {
    // The rows follow the order of the loader's checks. The WordPiece row has neither vocabulary
    // nor merges and still fails on its type, which shows that the type is checked before them.
    // The type is also compared with its case, so "bpe" is refused.
    const struct {
        const char* text;
        Case expected;
        const char* description;
    } rows[] = {
        {"[1, 2]", Case::invalidJSON, "Invalid JSON: Root is not a dictionary"},
        {R"({"version": "1.0"})", Case::missingField, "Missing required field: model"},
        {R"({"model": []})", Case::missingField, "Missing required field: model"},
        {R"({"model": {"type": 3}})", Case::missingField, "Missing required field: model.type"},
        {R"({"model": {"type": "bpe", "vocab": {}, "merges": []}})", Case::unsupportedTokenizerType,
         "Unsupported tokenizer type: bpe. Only 'BPE' is supported."},
        {R"({"model": {"type": "WordPiece"}})", Case::unsupportedTokenizerType,
         "Unsupported tokenizer type: WordPiece. Only 'BPE' is supported."},
        {R"({"model": {"type": "BPE", "vocab": {"a": "1"}, "merges": []}})", Case::missingField,
         "Missing required field: model.vocab"},
        {R"({"model": {"type": "BPE", "vocab": {"a": 1.5}, "merges": []}})", Case::missingField,
         "Missing required field: model.vocab"},
        {R"({"model": {"type": "BPE", "vocab": {"a": 1}}})", Case::missingField, "Missing required field: model.merges"},
        // The newer form of merges, pairs as lists, is not read.
        {R"({"model": {"type": "BPE", "vocab": {"a": 1}, "merges": [["a", "b"]]}})", Case::missingField,
         "Missing required field: model.merges"},
    };
    for (const auto& row : rows) {
        try {
            loadText(row.text);
            // Reached only when nothing was thrown. An exception of another type passes the
            // handler below and fails the test as well.
            ADD_FAILURE() << row.text << " loaded";
        } catch (const BpeTokenizer::Error& error) {
            EXPECT_EQ(error.errorCase(), row.expected) << row.text;
            EXPECT_STREQ(error.what(), row.description) << row.text;
        }
    }
}

TEST_F(BpeTokenizerTest, AMissingFileAndTextThatIsNotJSONFailTheirOwnWay) {
    try {
        // This must run before the first loadText call, which would create the file.
        BpeTokenizer::load(folder.path());
        ADD_FAILURE() << "loaded without a file";
    } catch (const BpeTokenizer::Error& error) {
        EXPECT_EQ(error.errorCase(), Case::fileNotFound);
        EXPECT_EQ(std::string(error.what()), "tokenizer.json not found at " + (folder.path() / "tokenizer.json").string());
    }
    // Text cut off in the middle raises the parser's own exception; the invalidJSON case is kept
    // for text that parses but has no object at its root.
    EXPECT_THROW(loadText("{\"model\": "), nlohmann::json::parse_error);
    // A pipe, a device, a folder and a file past the bound are refused before they are read.
    const auto files = testing::hostileFiles(folder.path() / "hostile", "tokenizer.json", maximumTokenizerFileBytes, "{");
    // The loader adds the file name itself, so it is given the parent folder. The helper's result
    // lists the files that were not refused, and none may be left.
    EXPECT_EQ(testing::unrefusedHostileFiles(files, [](const fs::path& file) { BpeTokenizer::load(file.parent_path()); }),
              std::vector<std::string>{});
}

TEST_F(BpeTokenizerTest, MergesWithoutTwoPartsAreSkippedAndLaterAddedTokensWin) {
    // "ab" has no blank and "a " has no right part, so both are dropped, and "  a b" becomes the
    // pair of rank 0. Of the added tokens only the two with both content and id count; they share
    // the content "<unk>", so 9 replaces 7.
    auto tokenizer = loadModel({{"a", 1}, {"b", 2}, {"ab", 3}},
                               {"ab", "a ", "  a b", "x y z"},
                               {{{"id", 7}, {"content", "<unk>"}}, {{"content", "<unk>"}, {"id", 9}},
                                {{"content", "odd"}}, {{"id", 4}}, "not an object"});
    const std::vector<std::pair<std::string, std::string>> merges = {{"a", "b"}, {"x", "y z"}};
    EXPECT_EQ(tokenizer->merges(), merges);
    EXPECT_EQ(tokenizer->addedTokens(), (std::unordered_map<std::string, int>{{"<unk>", 9}}));
    EXPECT_EQ(tokenizer->encodeWord("ab", false), std::vector<int>{3});
    EXPECT_EQ(tokenizer->encodeWord("q", false), std::vector<int>{9});  // the added "<unk>"
}

TEST_F(BpeTokenizerTest, EncodingMergesTheLowestRankEverywhereFirst) {
    auto tokenizer = loadModel({{"<unk>", 0}, {"\u2581", 1}, {"a", 2}, {"b", 3}, {"c", 4}, {"ab", 5}, {"bc", 6},
                                {"aa", 7}, {"h", 8}, {"e", 9}, {"l", 10}, {"o", 11}, {"\u2581h", 12}, {"ll", 13},
                                {"e\u0301", 14}},
                               {"x y", "q r", "b c", "s t", "u v", "a b", "\u2581 h", "a a", "l l"});
    const struct {
        // For HELLO with a prefix, the mark joins "h" first (rank 6) and then the two "l" join
        // (rank 8), which leaves four symbols with the ids 12, 9, 13 and 11. Unknown symbols are
        // not collapsed: "zzz" gives three ids.
        const char* word;
        bool addPrefix;
        std::vector<int> ids;
    } rows[] = {
        {"abc", false, {2, 6}},                    // (b, c) ranks before (a, b)
        {"aaa", false, {7, 2}},                    // leftmost occurrence first, no overlap
        {"aaaa", false, {7, 7}},                   // every occurrence in one pass
        {"HELLO", true, {12, 9, 13, 11}},
        {"\uFF28\uFF25\uFF2C\uFF2C\uFF2F", true, {12, 9, 13, 11}},  // full-width: its NFKC form
        {"hello hello", false, {8, 9, 13, 11, 12, 9, 13, 11}},       // a blank is a word mark
        {"\u00c9", false, {14}},                   // É: the decomposed piece é
        {"zzz", false, {0, 0, 0}},                 // no piece: "<unk>" of the vocabulary
        {"", false, {}},
        {"", true, {1}},
    };
    for (const auto& row : rows) EXPECT_EQ(tokenizer->encodeWord(row.word, row.addPrefix), row.ids) << row.word;
}

TEST_F(BpeTokenizerTest, UnknownSymbolsFallBackToZeroWithoutAnyUnknownPiece) {
    // With no merges each character stays a symbol of its own, so "b" takes the fallback 0 without
    // affecting the id of "a".
    auto tokenizer = loadModel({{"a", 5}}, nlohmann::json::array());
    EXPECT_EQ(tokenizer->encodeWord("ab", false), (std::vector<int>{5, 0}));
    EXPECT_EQ(tokenizer->encodeWord("", true), std::vector<int>{0});  // no "▁", no "<unk>"
}

}  // namespace
}  // namespace velomir
