/*
 * Checks the lexicon from its text form to matching: what a well-formed text turns into, which
 * message each kind of bad input gives, and how the longest word is chosen before and after a
 * merge. Expected messages are compared in full, so a change of wording in the lexicon has to be
 * repeated here.
 */
#include "Velomir/TTS/Mandarin/MandarinCustomLexicon.hpp"

#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace velomir {
namespace {

using Token = MandarinCustomLexicon::Token;
using MandarinPinyinNormalizer::Syllable;

// Gives the message of the error the body throws. Another exception type passes through and fails
// the test, and "(no error)" equals none of the expected messages.
std::string failure(const std::function<void()>& body) {
    try {
        body();
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
        return error.message();
    }
    return "(no error)";
}

TEST(MandarinCustomLexiconTest, LinesBecomeWordsOfSyllablesAndSymbols) {
    // The text mixes CRLF and LF, a blank line, and comments and words behind spaces or tabs.
    // Upper-case "ZHANG3" comes out as "zhang", and "lü4" as "lv", the spelling the symbol tables
    // use.
    const auto lexicon = MandarinCustomLexicon::parse(
        "# user words\r\n\n \t# indented comment\n行长 hang2 ZHANG3\r\n你好 @ㄋㄧ3ㄏㄠ3 lü4\n\tA1 ma5\n");
    EXPECT_EQ(lexicon.count(), 3u);
    EXPECT_EQ(lexicon.maxKeyCharCount(), 2u);
    EXPECT_EQ(lexicon.entries().at("行长"), (std::vector<Token>{Syllable{"hang", 2}, Syllable{"zhang", 3}}));
    EXPECT_EQ(lexicon.entries().at("你好"),
              (std::vector<Token>{MandarinCustomLexicon::Bopomofo{"ㄋㄧ3ㄏㄠ3"}, Syllable{"lv", 4}}));
    EXPECT_TRUE(MandarinCustomLexicon::parse("\n# nothing\n   \n").isEmpty());
    // Empty text is read as one blank line, so no word is added and the longest length stays 0.
    EXPECT_EQ(MandarinCustomLexicon::parse("").maxKeyCharCount(), 0u);
    EXPECT_TRUE(MandarinCustomLexicon::parse("好 @,.!?“” ")
                    .entries()
                    .contains("好"));  // kept punctuation is allowed in symbols
}

TEST(MandarinCustomLexiconTest, BadLinesAndTokensFailWithTheirMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {"你 ni3\n\n中国\n", "MandarinCustomLexicon: line 3 has no tokens: '中国'"},
        {"# c\n中 zhong1\n\n  # gap\n中 zhong4", "MandarinCustomLexicon: duplicate word '中' on line 5"},
        {"你好 @ㄋa3", "MandarinCustomLexicon: '你好' bopomofo token contains char 'a' that is not in the v1.1-zh vocab"},
        {"你 @", "MandarinCustomLexicon: '你' has a bare '@' token"},
        {"你 ni3 # note", "MandarinCustomLexicon: '你' has invalid pinyin token '#' (expected base+tone-digit, e.g. 'zi4')"},
        {"你 lu:4", "MandarinCustomLexicon: '你' has invalid pinyin token 'lu:4' (expected base+tone-digit, e.g. 'zi4')"},
        {"你 yo1", "MandarinCustomLexicon: '你' token 'yo1' parsed but MandarinBopomofoMap can't encode it"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure([&] { MandarinCustomLexicon::parse(c.first); }), c.second) << c.first;
    // These maps go straight to validating, since parse refuses a word without tokens itself, with
    // a message that carries the line number.
    EXPECT_EQ(failure([] { MandarinCustomLexicon::validating({{"", {"a1"}}}); }), "MandarinCustomLexicon: empty word");
    EXPECT_EQ(failure([] { MandarinCustomLexicon::validating({{"你", {}}}); }), "MandarinCustomLexicon: '你' has no tokens");
    EXPECT_EQ(failure([] { MandarinCustomLexicon::validating({{"你", {""}}}); }),
              "MandarinCustomLexicon: '你' has an empty token");
    testhub::TemporaryFolder folder;
    const auto file = folder.path() / "lexicon.txt";
    // 0xC3 opens a two-byte UTF-8 sequence, and the LF after it can't complete one.
    std::ofstream(file, std::ios::binary) << "你 ni3\n\xC3\n";
    EXPECT_EQ(failure([&] { MandarinCustomLexicon::load(file); }),
              "MandarinCustomLexicon: file is not valid UTF-8 at " + file.string());
}

TEST(MandarinCustomLexiconTest, TheLongestWholeWordMatches) {
    const auto lexicon = MandarinCustomLexicon::parse("中 zhong4\n中国 zhong1 guo2\n");
    const std::vector<std::string> text = {"我", "中", "国", "人"};
    const auto match = lexicon.longestMatch(text, 1);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->length, 2u);
    EXPECT_EQ(match->tokens->size(), 2u);
    // This lexicon is a temporary, so only the length, which the match holds itself, is read; the
    // tokens pointer would not outlive the statement.
    EXPECT_EQ(MandarinCustomLexicon::parse("中 zhong4\n").longestMatch(text, 1)->length, 1u);
    EXPECT_FALSE(lexicon.longestMatch(text, 0));
    // Index 4 is one past the last character and gives no match instead of reading beyond the end.
    EXPECT_FALSE(lexicon.longestMatch(text, 4));
    EXPECT_FALSE(MandarinCustomLexicon::empty().longestMatch(text, 1));
    // The merge gives 中 a new reading and adds a three-character word, which raises the search
    // bound from 2 to 3; otherwise 中国人 would not be tried. "b1" and "c1" are valid tokens because
    // a bare initial can be encoded.
    const auto merged = lexicon.merging(MandarinCustomLexicon::parse("中 zhong1\n中国人 a1 b1 c1\n"));
    EXPECT_EQ(merged.entries().at("中"), (std::vector<Token>{Syllable{"zhong", 1}}));
    EXPECT_EQ(merged.maxKeyCharCount(), 3u);
    EXPECT_EQ(merged.longestMatch(text, 1)->length, 3u);
}

}  // namespace
}  // namespace velomir
