/*
 * Checks the tag conversion and the choice of dictionaries on fixed lists, then the checker itself
 * through Enchant. The InstalledEnglish tests need a real en_US dictionary and are skipped without
 * one, while the others run on any machine. The last test covers requests that no dictionary can
 * serve.
 */
#include "Platform/Enchant/EnchantSpellChecker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace enchantdesktop {
namespace {

using Tags = std::vector<std::string>;

TEST(EnchantSpellChecker, LanguageTagsBecomeDictionaryTags) {
    EXPECT_EQ(dictionaryTag("de-AT"), "de_AT");
    EXPECT_EQ(dictionaryTag("de_AT.UTF-8@euro"), "de_AT");
    EXPECT_EQ(dictionaryTag("en"), "en");
}

TEST(EnchantSpellChecker, EachLanguageTakesItsOwnDictionaryElseOneOfTheSameLanguage) {
    // Sorted, as listedTags delivers it, because the fallback rows below depend on which tag of a
    // language comes first.
    const Tags installed = {"de_CH", "de_DE", "en_AU", "en_GB", "en_US", "fr"};
    const struct {
        Tags wanted, chosen;
    } rows[] = {
        {{"en-GB"}, {"en_GB"}},
        {{"de-AT"}, {"de_CH"}},                     // the first German one
        {{"en"}, {"en_AU"}},                        // no territory: the first English one
        {{"fr-CA", "fr-FR"}, {"fr"}},               // one dictionary serves both, once
        {{"it-IT", "en-US"}, {"en_US"}},            // none for Italian
        {{"en-US", "de-DE", "en-US"}, {"en_US", "de_DE"}},
        {{"xx"}, {}},
        {{""}, {}},
    };
    for (const auto& row : rows) EXPECT_EQ(chooseDictionaries(row.wanted, installed), row.chosen);
}

// Through Enchant and Debian's hunspell-en-us, as the application asks.
class InstalledEnglish : public ::testing::Test {
protected:
    void SetUp() override {
        const Tags installed = EnchantSpellChecker::installedDictionaries();
        if (std::find(installed.begin(), installed.end(), "en_US") == installed.end())
            GTEST_SKIP() << "no en_US dictionary (hunspell-en-us) installed";
    }
};

TEST_F(InstalledEnglish, KnowsEverydayWordsAndNotJargonOrMishearings) {
    auto checker = EnchantSpellChecker::make({"it-IT", "en-US"});
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->languages(), Tags{"en_US"});
    for (const char* word : {"daily", "station", "meet", "the", "colors"}) EXPECT_TRUE(checker->isSpelledCorrectly(word)) << word;
    for (const char* word : {"kubectl", "trane", "quendra", ""})
        EXPECT_FALSE(checker->isSpelledCorrectly(word)) << word;
    // At 300 bytes this is over the length limit, so it is refused before Enchant is asked.
    EXPECT_FALSE(checker->isSpelledCorrectly(std::string(300, 'a')));
    // Bytes that are not valid UTF-8 must come back as a plain false.
    EXPECT_FALSE(checker->isSpelledCorrectly("\xff\xfe"));
}

TEST_F(InstalledEnglish, AnswersCallersOnSeveralThreads) {
    // Unless a dictionary is tagged just "en", this goes through the same-language fallback and
    // may pick an English other than en_US.
    auto checker = EnchantSpellChecker::make({"en"});
    ASSERT_NE(checker, nullptr);
    std::vector<std::thread> threads;
    // The threads only count wrong answers; the count is checked once, after they are joined. The
    // joins also keep the checker alive for as long as a thread uses it.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (!checker->isSpelledCorrectly("station") || checker->isSpelledCorrectly("trane")) ++wrong;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(EnchantSpellChecker, NoDictionaryForAnyLanguageMakesNoChecker) {
    EXPECT_EQ(EnchantSpellChecker::make({"xx-YY", "zz"}), nullptr);
    // With no wanted languages nothing is chosen, so this ends in nullptr just as unknown
    // languages do.
    EXPECT_EQ(EnchantSpellChecker::make({}), nullptr);
}

}  // namespace
}  // namespace enchantdesktop
