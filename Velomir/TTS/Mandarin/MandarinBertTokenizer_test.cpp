/*
 * Checks the tokenizer from vocabulary text to padded rows with a small vocabulary whose ids can
 * be counted by hand, then the errors for missing special tokens and for files that can't be
 * loaded.
 */
#include "Velomir/TTS/Mandarin/MandarinBertTokenizer.hpp"

#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace velomir {
namespace {

const char* kVocab = "[PAD]\n[UNK]\n[CLS]\n[SEP]\n你\n\n好\r\nA\n";

TEST(MandarinBertTokenizerTest, LinesAreIdsAndSentencesArePadded) {
    const auto vocab = MandarinBertTokenizer::parseVocabulary(kVocab);
    EXPECT_EQ(vocab.size(), 8u);
    EXPECT_EQ(vocab.at(""), 5);  // an empty line in the middle is a token; the final one is not
    EXPECT_EQ(vocab.at("好"), 6);
    EXPECT_EQ(MandarinBertTokenizer::parseVocabulary("a\nb\na\n").at("a"), 2);
    const MandarinBertTokenizer tokenizer(vocab);
    const auto encoded = tokenizer.encode({"你", "好", "a", "A"}, 8);
    // The lower-case "a" becomes 1, [UNK], although "A" has id 7, since case is not folded. Six
    // ids are real and two are padding.
    EXPECT_EQ(encoded.inputIds, (std::vector<std::int32_t>{2, 4, 6, 1, 7, 3, 0, 0}));
    EXPECT_EQ(encoded.attentionMask, (std::vector<std::int32_t>{1, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(encoded.tokenTypeIds, std::vector<std::int32_t>(8, 0));
    EXPECT_EQ(encoded.tokenPositionForChar, (std::vector<int>{1, 2, 3, 4}));
    // A length of 4 leaves room for two characters between [CLS] and [SEP], so the last two are
    // dropped and get no position either.
    const auto cut = tokenizer.encode({"你", "好", "你", "好"}, 4);
    EXPECT_EQ(cut.inputIds, (std::vector<std::int32_t>{2, 4, 6, 3}));
    EXPECT_EQ(cut.tokenPositionForChar, (std::vector<int>{1, 2}));
}

TEST(MandarinBertTokenizerTest, AMissingSpecialTokenIsNamed) {
    // The texts lack more than one token in the first two cases; the expected name is the first
    // missing one in the order the constructor looks them up.
    const std::pair<const char*, const char*> cases[] = {
        {"", "BERT vocab is missing required special token '[CLS]'"},
        {"[CLS]\n[SEP]\n", "BERT vocab is missing required special token '[PAD]'"},
        {"[CLS]\n[SEP]\n[PAD]\n", "BERT vocab is missing required special token '[UNK]'"},
    };
    for (const auto& [text, description] : cases) {
        try {
            MandarinBertTokenizer{MandarinBertTokenizer::parseVocabulary(text)};
            ADD_FAILURE() << description << ": no error";
        } catch (const MandarinBertTokenizer::LoadError& error) {
            EXPECT_STREQ(error.what(), description);
        }
    }
    testhub::TemporaryFolder folder;
    std::ofstream(folder.path() / "vocab.txt", std::ios::binary) << "[CLS]\n\xFF\n";
    EXPECT_THROW(MandarinBertTokenizer::load(folder.path() / "vocab.txt"), std::runtime_error);
    EXPECT_THROW(MandarinBertTokenizer::load(folder.path() / "missing.txt"), std::exception);
}

}  // namespace
}  // namespace velomir
