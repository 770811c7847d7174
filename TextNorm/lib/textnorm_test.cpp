// The C interface over the built-in grammars: English, Spanish and French read their texts, the
// other languages' null grammars hand every text back.
#include "TextNorm/lib/textnorm.h"

#include "TextNorm/fst/mod.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// nemo_tn_fst's answer, released; nothing for NULL.
std::optional<std::string> normalized(const char* text, const char* lang) {
    std::unique_ptr<char, void (*)(char*)> result(nemo_tn_fst(text, lang), nemo_free_string);
    if (!result) return std::nullopt;
    return std::string(result.get());
}

const char* const languages[] = {"de", "en", "es", "fr", "hi", "ja", "zh"};

TEST(NemoTnFst, AcceptsExactlyTheSevenLowerCaseCodes) {
    EXPECT_EQ(normalized("  abc 3  ", "en"), "abc three");
    EXPECT_EQ(normalized("  abc 3  ", "es"), "abc tres");
    EXPECT_EQ(normalized("  abc 3  ", "fr"), "abc trois");
    EXPECT_EQ(normalized("  abc 3  ", "de"), "abc drei");
    EXPECT_EQ(normalized("  abc 3  ", "hi"), "abc तीन");
    EXPECT_EQ(normalized("  abc 3  ", "ja"), "abc 三");
    EXPECT_EQ(normalized("  abc 3  ", "zh"), "abc 三");
    for (const char* lang : {"EN", "", "eng", "en-US", "e", "pt", "en\n", "\xC3\xA9n"})
        EXPECT_EQ(normalized("abc", lang), std::nullopt) << lang;
}

// A text longer than one composition's bound is read sentence by sentence: each comes back as it
// would alone, the white space between them as written; a word with no space to cut it at is kept.
TEST(NemoTnFst, ReadsALongTextSentenceBySentence) {
    const std::string sentence = "On Jan 5, 2024 at 3:30 pm I paid $5.50 for 3 cats.";
    const auto alone = normalized(sentence.c_str(), "en");
    ASSERT_TRUE(alone);
    ASSERT_NE(*alone, sentence);
    std::string text, expected;
    for (int i = 0; text.size() <= 3000; ++i) {
        const char* between = i == 0 ? "" : i % 5 == 0 ? "\n\n" : " ";
        text += between + sentence;
        expected += between + *alone;
    }
    EXPECT_EQ(normalized(text.c_str(), "en"), expected);
    const std::string word(3u << 20, 'x');
    EXPECT_EQ(normalized(word.c_str(), "en"), word);
}

TEST(NemoTnFst, GivesNullForNullArgumentsAndMalformedUtf8) {
    EXPECT_EQ(normalized(nullptr, "en"), std::nullopt);
    EXPECT_EQ(normalized("abc", nullptr), std::nullopt);
    for (const char* text : {"\xFF", "ab\xC3", "\xED\xA0\x80", "\xC0\xAF"}) EXPECT_EQ(normalized(text, "en"), std::nullopt);
    EXPECT_EQ(normalized("abc", "\xFF\xFE"), std::nullopt);
}

TEST(NemoTnFst, HandsBackTextItCannotReadUnchanged) {
    const std::string longText(1 << 16, '5');
    // Chinese reads every other text: its words pass through and its digits are read.
    for (const std::string& text : {std::string(), std::string(" \t\n ")}) EXPECT_EQ(normalized(text.c_str(), "zh"), text);
    for (const std::string& text : {std::string(), std::string(" \t\n "), longText}) EXPECT_EQ(normalized(text.c_str(), "en"), text);
}

TEST(NemoTnFst, ReadsTextsWithTheLanguagesGrammars) {
    EXPECT_EQ(normalized("caf\xC3\xA9\t\xE2\x82\xAC" "5\n", "en"), "caf\xC3\xA9 five euros");
    EXPECT_EQ(normalized("tengo 3 gatos", "es"), "tengo tres gatos");
    EXPECT_EQ(normalized("3 pommes", "fr"), "trois pommes");
}

TEST(NemoTnFst, LoadsEachGrammarOnceWhenThreadsStartTogether) {
    {
        std::vector<std::jthread> threads;
        for (int index = 0; index < 8; ++index)
            threads.emplace_back([] {
                for (const char* lang : languages) nemo_free_string(nemo_tn_fst("x", lang));
            });
    }
    for (std::size_t member = 0; member < textnorm::fst::grammarMemberCount; ++member)
        EXPECT_EQ(textnorm::fst::loadCount(static_cast<textnorm::fst::GrammarMember>(member)), 1)
            << textnorm::fst::memberFileName(static_cast<textnorm::fst::GrammarMember>(member));
}

TEST(NemoVersion, IsOneStaticString) {
    EXPECT_STREQ(nemo_version(), "0.3.0");
    EXPECT_EQ(nemo_version(), nemo_version());
    nemo_free_string(nullptr);
}

}  // namespace
