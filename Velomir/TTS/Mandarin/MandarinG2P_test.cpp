/*
 * Runs the whole path from text to phonemes on small dictionaries, with and without the HMM, a
 * user lexicon and a g2pW model. The fixture writes the asset files into a temporary folder, and
 * its helpers load them anew for each object they build. Tests that need particular readings build
 * a dictionary in memory instead. Warnings are checked through a log capture, which is set up
 * before the calls it should record.
 */
#include "Velomir/TTS/Mandarin/MandarinG2P.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Mandarin/MandarinG2pwModel.hpp"
#include "Velomir/TTS/Mandarin/testdata/MandarinFixture.hpp"
#include "tools/mlbundle/G2pwBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;

class MandarinG2PTest : public ::testing::Test {
protected:
    // Has to run before dict() or g2p(), which load from this folder.
    void SetUp() override { testing::writeMandarinAssets(folder_.path()); }

    MandarinPinyinDict dict() const {
        return MandarinPinyinDict::load(folder_.path() / "pinyin_single.bin", folder_.path() / "pinyin_phrases.bin");
    }
    MandarinG2P g2p(std::shared_ptr<const MandarinG2pwModel> g2pw = nullptr) const {
        return MandarinG2P(dict(), MandarinJiebaHmm(MandarinJiebaHmmTables::load(folder_.path())), std::move(g2pw));
    }
    // Writes a model folder shaped by `variant` and loads it with length 512; the variants select
    // half-precision logits or a differently named output.
    std::shared_ptr<const MandarinG2pwModel> g2pw(const mlbundle::G2pwBundle& variant = {}) const {
        const auto model = folder_.path() / "g2pw";
        mlbundle::writeG2pwFolder(model, variant);
        return std::make_shared<MandarinG2pwModel>(coreml::MLModel::load(model / "g2pw.mlmodelc"),
                                                   MandarinBertTokenizer::load(model / "vocab.txt"),
                                                   MandarinPolyphoneCatalog::load(model / "POLYPHONIC_CHARS.txt"), 512);
    }

    testhub::TemporaryFolder folder_;
};

// Gives back either the phonemes or the error text, so one string comparison covers both outcomes.
std::string failure(const MandarinG2P& g2p, const std::string& text) {
    try {
        return g2p.phonemize(text);
    } catch (const KokoroAneError& error) {
        return error.what();
    }
}

TEST_F(MandarinG2PTest, TextBecomesSyllableCodesWithPunctuationAndLiteralsCopied) {
    const auto withHmm = g2p();
    const MandarinG2P dictOnly(dict());
    const std::pair<const char*, const char*> cases[] = {
        {"你好，世界。", "ㄋㄧ2ㄏㄠ3,ㄕ十4ㄐㄝ4."},
        {"  你好  世界\n", "ㄋㄧ2ㄏㄠ3 ㄕ十4ㄐㄝ4"},
        {"你龘", "ㄋㄧ3龘"},
        {"abc 你", "abc ㄋㄧ3"},
        {"我有2个", "我有二个"},
        {"你好你好", "ㄋㄧ2ㄏㄠ2ㄋㄧ2ㄏㄠ3"},  // sandhi runs over adjacent words
        {"你好，你好", "ㄋㄧ2ㄏㄠ3,ㄋㄧ2ㄏㄠ3"},  // but not over a comma
        {"好世界中国", "ㄏㄠ3ㄕ十4ㄐㄝ4ㄓ中1ㄍ我2"},
        {"「中国」", "“ㄓ中1ㄍ我2”"},
    };
    // Both set-ups must agree on these inputs, so the HMM may not change text that the dictionary
    // already settles.
    for (const auto& [text, phonemes] : cases) {
        EXPECT_EQ(failure(withHmm, text), phonemes) << text;
        EXPECT_EQ(failure(dictOnly, text), phonemes) << text;
    }
    EXPECT_EQ(failure(withHmm, " \n\t "), "KokoroAne input processing failed: (empty input)");
    EXPECT_EQ(failure(withHmm, ""), "KokoroAne input processing failed: (empty input)");
}

TEST_F(MandarinG2PTest, UntranslatableSyllablesAreDroppedWithAWarning) {
    const MandarinG2P g2p(MandarinPinyinDict({}, {{U'哟', {"yō"}}, {U'你', {"nǐ"}}}));
    testing::LogCapture log("MandarinG2P");
    EXPECT_EQ(failure(g2p, "哟你"), "ㄋㄧ3");
    // Here the dropped syllable was the only content, so the call throws after logging. That makes
    // two identical warnings in all.
    EXPECT_EQ(failure(g2p, " 哟 "), "KokoroAne input processing failed: Mandarin G2P produced no phonemes for input ' 哟 '");
    EXPECT_EQ(log.messages(foundation::SystemLogType::error),
              (std::vector<std::string>{"Mandarin G2P dropped untranslatable syllable 'yo1'",
                                        "Mandarin G2P dropped untranslatable syllable 'yo1'"}));
}

TEST_F(MandarinG2PTest, ErhuaMergesUnlessTheWordIsListed) {
    const MandarinG2P g2p(MandarinPinyinDict({{"小孩儿", {"xiǎo", "hái", "ér"}}, {"花儿", {"huā", "ér"}}},
                                             {{U'儿', {"ér"}}, {U'汉', {"hàn"}}, {U'老', {"lǎo"}}, {U'花', {"huā"}}}));
    // The suffix adds ㄦ before the tone digit and the tone 2 of hái stays. 花儿 below is on the list
    // of words that do not merge, so its 儿 keeps its own code.
    EXPECT_EQ(g2p.phonemize("小孩儿"), "ㄒ要3ㄏㄞㄦ2");
    EXPECT_EQ(g2p.phonemize("花儿"), "ㄏ穵1ㄦ2");
    EXPECT_EQ(g2p.phonemize("老汉儿"), "ㄌㄠ3ㄏㄢㄦ4");  // a lone 儿 judged with the characters before it
    EXPECT_EQ(g2p.phonemize("儿"), "ㄦ2");
}

TEST_F(MandarinG2PTest, TheUserLexiconComesFirst) {
    auto g2p = this->g2p();
    g2p.setCustomLexicon(MandarinCustomLexicon::parse("中 zhong4\n中国 @ㄓ中1 guo3\n好世 hao4 shi3\n"));
    // The longer entry 中国 wins over 中. Its first half is copied as written, and 人, which has no
    // reading here, is copied too.
    EXPECT_EQ(g2p.phonemize("中国人"), "ㄓ中1ㄍ我3人");
    EXPECT_EQ(g2p.phonemize("中"), "ㄓ中4");
    EXPECT_EQ(g2p.phonemize("你好世界"), "ㄋㄧ2ㄏㄠ3ㄕ十4ㄐㄝ4");  // the phrase 你好 is taken before 好世 starts
    EXPECT_EQ(g2p.phonemize("龘好世界"), "龘ㄏㄠ4ㄕ十3ㄐㄝ4");
}

TEST_F(MandarinG2PTest, TheG2pwModelDecidesPolyphonesAtTheirPositions) {
    EXPECT_EQ(g2p().phonemize("行"), "ㄒ应2");
    const auto decided = g2p(g2pw());
    EXPECT_EQ(decided.phonemize("行"), "ㄏㄤ2");
    // The targets sit at positions 2 and 5, as the comma counts as a character.
    EXPECT_EQ(decided.phonemize("你好行，好行"), "ㄋㄧ2ㄏㄠ3ㄏㄤ2,ㄏㄠ3ㄏㄤ2");
    EXPECT_EQ(g2p(g2pw({.halfLogits = true})).phonemize("行"), "ㄏㄤ2");

    // Past the model's length the dictionary's reading stays.
    std::string text;
    // The last position answered at this length is 509, so after 510 characters 行 is out of reach.
    // Each 中 takes three bytes, hence 509 * 3 below.
    for (int i = 0; i < 510; ++i) text += "中";
    EXPECT_TRUE(decided.phonemize(text + "行").ends_with("ㄒ应2"));
    EXPECT_TRUE(decided.phonemize(text.substr(0, 509 * 3) + "行").ends_with("ㄏㄤ2"));
}

TEST_F(MandarinG2PTest, AFailingModelLeavesEveryPolyphoneAndWarnsOnce) {
    const auto broken = g2p(g2pw({.outputName = "scores"}));
    testing::LogCapture log("MandarinG2P");
    // The first position already throws, which ends the prediction for both, so a single warning
    // appears.
    EXPECT_EQ(broken.phonemize("行，行"), "ㄒ应2,ㄒ应2");
    EXPECT_EQ(log.messages(foundation::SystemLogType::error),
              (std::vector<std::string>{
                  "g2pW disambiguation failed (g2pW model output 'logits' is missing) — falling back to dict pick"}));
}

TEST(MandarinG2PHanTest, HanCharactersAreFoundInEveryBlock) {
    // The two escapes are the first code points of their ranges, and "a中" shows that one match
    // anywhere is enough.
    for (const char* text : {"a中", "〇", "\U00020000", "\U00030000", "豈", "㐀"}) EXPECT_TRUE(MandarinG2P::containsHan(text)) << text;
    for (const char* text : {"", "abc", "ひらがな", "한국"}) EXPECT_FALSE(MandarinG2P::containsHan(text)) << text;
}

}  // namespace
}  // namespace velomir
