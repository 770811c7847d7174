// The G2P data the package ships, made by the build from the word list and espeak-ng: its size
// and position forms, its tables, an ordinary sentence read word by word, and how much of a
// real English text its lexicon holds.
#include "Velomir/TTS/LuxTTS/LuxTtsG2p.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/PackageResources.hpp"

#include <gtest/gtest.h>

#include <set>

namespace velomir {
namespace {

const LuxTtsG2p& packaged() {
    static const auto g2p = LuxTtsG2p::loadFromResources();
    return g2p;
}

std::vector<std::string> spokenWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(' ', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

TEST(LuxTtsShippedG2pTest, TheLexiconHoldsTheWordListWithTheFunctionWordsPositionForms) {
    ASSERT_TRUE(packageResources()) << "the build writes share/velomir beside Velomir/";
    const auto& entries = packaged().entries();
    EXPECT_GE(entries.size(), 100000u);
    // The list's case forms are headwords of their own.
    EXPECT_NE(entries.at("Polish").mid, entries.at("polish").mid);
    // A weak form inside a run, the stressed one at the end and before a pause, "ði" before a vowel.
    const auto& the = entries.at("the");
    EXPECT_EQ(the.mid, "ðə");
    EXPECT_EQ(the.unstr, "ðə");
    EXPECT_EQ(the.final, "ðˈə");
    EXPECT_EQ(the.pause, "ðˈə");
    EXPECT_EQ(the.vowel, "ðɪ");
    for (const char* word : {"a", "to", "of", "and", "for"}) {
        const auto& row = entries.at(word);
        EXPECT_EQ(row.mid.find("ˈ"), std::string::npos) << word;
        ASSERT_TRUE(row.final) << word;
        EXPECT_NE(row.final->find("ˈ"), std::string::npos) << word;
    }
    EXPECT_EQ(entries.at("to").vowel, "tʊ");
    // A content word has one reading wherever it stands.
    const auto& quick = entries.at("quick");
    EXPECT_EQ(quick.mid, "kwˈɪk");
    EXPECT_FALSE(quick.final || quick.unstr || quick.vowel || quick.pause || quick.start || quick.rvar);
}

TEST(LuxTtsShippedG2pTest, TheAuxTablesHoldHeteronymsFlagSetsAndTheLetters) {
    const auto& g2p = packaged();
    EXPECT_GE(g2p.homographs().size(), 50u);
    for (const auto& [word, readings] : g2p.homographs()) {
        std::set<std::string> distinct;
        for (const auto& [tag, reading] : readings) {
            EXPECT_TRUE(tag == "verb" || tag == "past" || tag == "noun") << word << " " << tag;
            EXPECT_NE(reading.find("ˈ"), std::string::npos) << word << " " << tag;
            distinct.insert(reading);
        }
        EXPECT_GE(distinct.size(), 2u) << word;
    }
    EXPECT_EQ(g2p.homographs().at("record").at("verb"), "ɹᵻkˈoːɹd");
    EXPECT_EQ(g2p.homographs().at("record").at("noun"), "ɹˈɛkɚd");
    for (const auto* set : {&g2p.verbf(), &g2p.verbsf(), &g2p.nounf(), &g2p.pastf(), &g2p.verbextend(),
                            &g2p.pauseWords(), &g2p.allcapsWords()})
        EXPECT_GE(set->size(), 10u);
    EXPECT_GE(g2p.phrases().size(), 10u);
    EXPECT_GE(g2p.maxPhraseLength(), 2);
    ASSERT_EQ(g2p.letters().size(), 26u);
    EXPECT_EQ(g2p.letters().at("a"), "ˈeɪ");
    EXPECT_EQ(g2p.letters().at("w"), "dˈʌbəljˌuː");
    EXPECT_EQ(g2p.spellLetters("TV"), "tˌiːvˈiː");
}

TEST(LuxTtsShippedG2pTest, AnOrdinarySentenceIsReadWordByWordWithItsHeteronymsInContext) {
    const auto& g2p = packaged();
    const auto words = spokenWords(g2p.phonemize("The quick brown fox reads a book it read yesterday."));
    const std::vector<std::string> written{"The", "quick", "brown", "fox", "reads", "a", "book", "it", "read",
                                           "yesterday"};
    ASSERT_EQ(words.size(), written.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_NE(words[i], g2p.spellLetters(written[i])) << written[i] << " spelled";
        EXPECT_NE(words[i].find_first_not_of(".ˈˌ"), std::string::npos) << written[i];
    }
    EXPECT_EQ(words[1], "kwˈɪk");
    EXPECT_EQ(words[4], "ɹˈiːdz");
    EXPECT_EQ(words[8], "ɹˈɛd");  // the past after "it"
    EXPECT_EQ(spokenWords(g2p.phonemize("I will read it.")).at(2), "ɹˈiːd");
    EXPECT_EQ(spokenWords(g2p.phonemize("They want to record the record.")),
              (std::vector<std::string>{"ðeɪ", "wˈɔnt", "tə", "ɹᵻkˈoːɹd", "ðə", "ɹˈɛkɚd."}));
}

// The first 1,000 words of the GNU GPL's text, which base-files installs on every Debian system.
TEST(LuxTtsShippedG2pTest, TheLexiconHoldsNearlyEveryWordOfARealEnglishText) {
    const std::filesystem::path licence = "/usr/share/common-licenses/GPL-3";
    ASSERT_TRUE(std::filesystem::exists(licence)) << licence << " (Debian's base-files)";
    const auto bytes = foundation::readFileBytes(licence);
    std::size_t words = 0, found = 0;
    std::vector<std::string> missing;
    for (const auto& token : LuxTtsG2p::rawTokens(std::string(bytes.begin(), bytes.end()))) {
        if (words == 1000) break;
        const char first = token.text.front();
        if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) continue;
        ++words;
        if (packaged().lookupRow(token.text)) {
            ++found;
        } else {
            missing.push_back(token.text);
        }
    }
    ASSERT_EQ(words, 1000u);
    std::string list;
    for (const auto& word : missing) list += " " + word;
    EXPECT_GE(found, 980u) << "missing:" << list;
}

}  // namespace
}  // namespace velomir
