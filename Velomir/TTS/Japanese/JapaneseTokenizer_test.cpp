/*
 * Checks the tokenizer against the mecab program and against hand-written words, using a small
 * dictionary compiled afresh for each test. The comparison test runs both on the same sentences
 * and compares surfaces alone; the others check readings, categories, whitespace and unknown
 * words. The last test patches the compiled character table to reach a category without a name.
 * Both mecab and its dictionary compiler have to be installed.
 */
#include "Velomir/TTS/Japanese/JapaneseTokenizer.hpp"

#include "Velomir/TTS/Japanese/testdata/MecabFixture.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using Surfaces = std::vector<std::string>;

// MeCab's own segmentation of one line with the fixture dictionary.
Surfaces mecabSurfaces(const fs::path& dictionary, const fs::path& input, const std::string& text) {
    // mecab reads its input line by line, so the newline closes the sentence.
    testing::writeText(input, text + "\n");
    const std::string command = "mecab -d '" + dictionary.string() + "' < '" + input.string() + "'";
    Surfaces surfaces;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string row(line);
            // mecab prints EOS after the last word of a sentence.
            if (row.rfind("EOS", 0) == 0) break;
            // The surface stands before the tab, the features after it.
            surfaces.push_back(row.substr(0, row.find('\t')));
        }
        ::pclose(pipe);
    }
    return surfaces;
}

Surfaces surfacesOf(const std::vector<JapaneseTokenizer::Word>& words) {
    Surfaces surfaces;
    for (const auto& word : words) surfaces.push_back(word.surface);
    return surfaces;
}

// The folder is declared before the tokenizer, so the tokenizer is destroyed first.
class JapaneseTokenizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running with an empty tokenizer_.
        ASSERT_TRUE(testing::compileMecabFixture(folder_.path() / "dic"));
        tokenizer_.emplace(std::make_shared<const JapaneseMecabDictionary>(folder_.path() / "dic"));
    }
    testhub::TemporaryFolder folder_;
    // Optional because the dictionary can be loaded only once SetUp has compiled it.
    std::optional<JapaneseTokenizer> tokenizer_;
};

TEST_F(JapaneseTokenizerTest, SegmentsAsMecabDoes) {
    for (const std::string text : {"東京に新聞を読む", "新聞を読む。", "新聞新東京", "テストカナを読む", "東京に行く。アイ"}) {
        const Surfaces expected = mecabSurfaces(folder_.path() / "dic", folder_.path() / "input.txt", text);
        // An empty list means mecab did not run or printed no words; without this check, an empty
        // result from the tokenizer would pass as equal.
        ASSERT_FALSE(expected.empty()) << text;
        EXPECT_EQ(surfacesOf(tokenizer_->tokenize(text)), expected) << text;
    }
}

TEST_F(JapaneseTokenizerTest, ReadsFeaturesAndHandlesWhitespaceAndUnknownRuns) {
    // An ASCII space at both ends and an ideographic space in the middle cover leading, inner and
    // trailing whitespace.
    const auto words = tokenizer_->tokenize(" 新聞を\u3000読む ");
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], (JapaneseTokenizer::Word{"新聞", "シンブン", "しんぶん", 2, false}));
    EXPECT_EQ(words[1], (JapaneseTokenizer::Word{"を", "", "を", 6, false}));
    EXPECT_EQ(words[2].surface, "読む");

    EXPECT_TRUE(tokenizer_->tokenize("").empty());
    EXPECT_TRUE(tokenizer_->tokenize(" \u3000 ").empty());

    // A katakana run the dictionary lacks comes whole (group), its reading left empty.
    const auto katakana = tokenizer_->tokenize("テストカナ");
    ASSERT_EQ(katakana.size(), 1u);
    EXPECT_EQ(katakana[0], (JapaneseTokenizer::Word{"テストカナ", "", "", 7, true}));

    // Above U+FFFF a character takes the class of U+0000, the DEFAULT category.
    const auto emoji = tokenizer_->tokenize("\U0001F600");
    ASSERT_EQ(emoji.size(), 1u);
    EXPECT_EQ(emoji[0].charType, 0);
    EXPECT_TRUE(emoji[0].isUnknown);
}

TEST(JapaneseTokenizerCategoriesTest, ACategoryBeyondTheNamesUsesTheDefaultEntries) {
    testhub::TemporaryFolder folder;
    ASSERT_TRUE(testing::compileMecabFixture(folder.path()));
    // 'Z' (an ALPHA letter) gets the default category 200, which has no name.
    std::string chars = testing::readBytes(folder.path() / "char.bin");
    // Skips the 4-byte count and eight names of 32 bytes, then indexes 4-byte entries by code
    // point: 4 + 256 + 4 × 90 = 620 for Z.
    const size_t at = 4 + 32 * 8 + 4 * size_t('Z');
    // The default category sits above the 18 membership bits. Group, length and invoke stay 0, so
    // the word comes from the one-character fallback.
    const uint32_t word = (uint32_t(200) << 18) | (1u << 5);
    // Written low byte first.
    for (int i = 0; i < 4; ++i) chars[at + size_t(i)] = char(word >> (8 * i) & 0xFF);
    testing::writeText(folder.path() / "char.bin", chars);
    const JapaneseTokenizer tokenizer(std::make_shared<const JapaneseMecabDictionary>(folder.path()));
    const auto words = tokenizer.tokenize("Z");
    ASSERT_EQ(words.size(), 1u);
    // The word reports category 200 itself, though its entries came from DEFAULT.
    EXPECT_EQ(words[0], (JapaneseTokenizer::Word{"Z", "", "", 200, true}));
}

}  // namespace
}  // namespace velomir
