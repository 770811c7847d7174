/*
 * Runs the whole Japanese path, from files on disk to phonemes, on a small compiled dictionary.
 * Each test gets a fresh folder holding the dictionary and the word list, and loads from it
 * itself, so one test can remove a file without disturbing another.
 */
#include "Velomir/TTS/Japanese/JapaneseG2P.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Velomir/TTS/Japanese/testdata/MecabFixture.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;

class JapaneseG2PTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
        // dictionary.
        ASSERT_TRUE(testing::compileMecabFixture(folder()));
        // The doubled CR LF yields empty lines to drop, and 読む is wrapped in an ideographic and a
        // plain space to be trimmed.
        testing::writeText(folder() / "ja_words.txt", "東京に\r\n\r\n\u3000読む \n");
    }
    fs::path folder() const { return folder_.path() / "ja"; }
    // The inputProcessingFailed message for the text, or its phonemes.
    std::string outcomeOf(JapaneseG2P& g2p, const std::string& text) {
        try {
            return g2p.phonemize(text);
        } catch (const KokoroAneError& error) {
            EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
            return "error: " + error.message();
        }
    }
    testhub::TemporaryFolder folder_;
};

TEST_F(JapaneseG2PTest, PhonemizesWithTheDictionaryAndKnownWords) {
    const auto g2p = JapaneseG2P::load(folder());
    EXPECT_EQ(g2p->dictionaryWords(), (std::unordered_set<std::string>{"東京に", "読む"}));
    // 東京に is in the word list, so its phonemes come out with no blank before "ɲi", while the
    // particle を stays a word apart. In the last case the quoted text keeps its outer blanks,
    // showing that the message uses the untrimmed input.
    const struct {
        const char* text;
        const char* outcome;
    } cases[] = {
        {"東京に新聞を読む。", "toːkʲoːɲi ɕimbɯɴ o jomɯ."},
        {"新聞を読む", "ɕimbɯɴ o jomɯ"},
        {"(テスト)", "«tesɨto»"},
        {"第1回", "iʨi"},
        {" \n", "error: Japanese G2P received empty text."},
        {" 龘 ", "error: Japanese G2P produced no phonemes for ' 龘 '."},
    };
    for (const auto& c : cases) EXPECT_EQ(outcomeOf(*g2p, c.text), c.outcome) << c.text;
}

TEST_F(JapaneseG2PTest, LoadingNeedsTheKnownWords) {
    // The dictionary stays in place, so loading gets past it and fails on mapping the word list.
    fs::remove(folder() / "ja_words.txt");
    EXPECT_THROW(JapaneseG2P::load(folder()), foundation::Error);
}

}  // namespace
}  // namespace velomir
