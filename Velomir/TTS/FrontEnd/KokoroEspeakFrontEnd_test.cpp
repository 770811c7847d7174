// Kokoro's English phonemes from espeak-ng and the shipped lexicon: the symbol mapping, the
// lexicon's lines (the shipped one's too), and texts through the espeak-ng program as installed (the build installs it).
#include "Velomir/TTS/FrontEnd/KokoroEspeakFrontEnd.hpp"

#include "Platform/Foundation/DataCompression.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/PackageResources.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <unordered_map>

namespace velomir {
namespace {

KokoroAneVocab vocabulary() {
    KokoroAneVocab vocab;
    std::int32_t id = 1;
    for (const char* symbol : {",", ".", "!", "?", ";", ":", " ", "ˈ", "ˌ"}) vocab.map[symbol] = id++;
    return vocab;
}

TEST(KokoroEspeakFrontEndTest, EspeakSymbolsBecomeKokorosAmericanSet) {
    const struct {
        const char* ipa;
        const char* kokoro;
    } cases[] = {
        {"wˈɔːɾɚ", "wˈɔTəɹ"},           // the flap, an r-coloured vowel, no length mark
        {"hɜː", "hɜɹ"},                  // a weak "her" keeps its r
        {"kjˈʊɹɹiəs", "kjˈʊɹiəs"},       // one ɹ where espeak-ng writes two
        {"fˈoːɹ", "fˈɔɹ"},               // the o of "four"
        {"dʒˈʌdʒ tʃˈɜːɹtʃ", "ʤˈʌʤ ʧˈɜɹʧ"},
        {"ˈeɪ ˈaɪ ˈoʊ ˈaʊ ˈɔɪ", "ˈA ˈI ˈO ˈW ˈY"},
        {"ðɪ ˈɛnd sˈɪɾi", "ði ˈɛnd sˈɪTi"},  // a word's last ɪ as i
        {"ɐbˈaʊt ɹᵻpˈiːt", "əbˈWt ɹɪpˈit"},
    };
    for (const auto& row : cases) EXPECT_EQ(KokoroEspeakFrontEnd::kokoroPhonemes(row.ipa), row.kokoro) << row.ipa;
}

TEST(KokoroEspeakFrontEndTest, TheLexiconTakesEachHeadwordsRunningFormTheLowerCaseOneFirst) {
    const auto lexicon = KokoroEspeakFrontEnd::Lexicon::fromText(
        "the\tðə\tðˈə\nWater\twˈɔːɾɚ\nno-tab\n\tðə\nthe\tðiː\n"
        "IN\tˈɪn\nIT\tˌaɪtˈiː\nIn\tɪn\tˈɪn\nin\tɪn\tˈɪn\nit\tɪt\nIt\tˈɪt\nCafé\tkæfˈeɪ");
    ASSERT_EQ(lexicon.size(), 5u);
    EXPECT_EQ(lexicon.tokens("the"), (std::vector<std::string>{"ð", "ə"}));
    EXPECT_EQ(lexicon.tokens("water"), (std::vector<std::string>{"w", "ˈ", "ɔ", "T", "ə", "ɹ"}));
    // Not the state's nor the abbreviation's readings, whichever came first.
    EXPECT_EQ(lexicon.tokens("in"), (std::vector<std::string>{"ɪ", "n"}));
    EXPECT_EQ(lexicon.tokens("it"), (std::vector<std::string>{"ɪ", "t"}));
    EXPECT_EQ(lexicon.tokens("café"), (std::vector<std::string>{"k", "æ", "f", "ˈ", "A"}));
    EXPECT_FALSE(lexicon.contains("no-tab"));
    EXPECT_EQ(lexicon.tokens("notab"), std::nullopt);
}

// The shipped lexicon is indexed at load and each reading converted when looked up: every word
// reads as converting the whole file up front gives it.
TEST(KokoroEspeakFrontEndTest, TheShippedLexiconReadsEveryWordAsTheWholeFileConvertedAtOnce) {
    const auto file = packageResource("luxtts_en_us_lexicon.tsv", "zz");
    ASSERT_TRUE(file) << "the build makes the lexicon (VelomirLuxTtsData)";
    const auto inflated = foundation::decompressedData(foundation::readFileBytes(*file, 32u << 20),
                                                       foundation::CompressionAlgorithm::zlib, 128u << 20);
    const std::string_view text(reinterpret_cast<const char*>(inflated.data()), inflated.size());
    // Every line converted at once, the lower-case headword's line first, else the first line.
    std::unordered_map<std::string, std::pair<std::vector<std::string>, bool>> converted;
    for (std::size_t start = 0; start < text.size();) {
        const auto end = std::min(text.find('\n', start), text.size());
        const auto line = text.substr(start, end - start);
        start = end + 1;
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0) continue;
        const auto headword = line.substr(0, tab), form = line.substr(tab + 1).substr(0, line.substr(tab + 1).find('\t'));
        const auto key = KokoroAneEnglishPhonemizer::lexiconKey(headword);
        const bool own = headword == key;
        if (form.empty() || key.empty() || (converted.count(key) && (converted[key].second || !own))) continue;
        converted[key] = {KokoroEspeakFrontEnd::phonemeTokens(KokoroEspeakFrontEnd::kokoroPhonemes(form)), own};
    }
    const auto shipped = KokoroEspeakFrontEnd::shippedLexicon();
    ASSERT_GT(converted.size(), 100'000u);
    EXPECT_EQ(shipped->size(), converted.size());
    std::vector<std::string> differing;
    for (const auto& [key, reading] : converted)
        if (shipped->tokens(key) != reading.first) differing.push_back(key);
    EXPECT_TRUE(differing.empty()) << differing.size() << " words read differently, " << differing.front();
}

TEST(KokoroEspeakFrontEndTest, TextsKeepTheirClauseMarksAndWordsTheLexiconLacksGoToEspeak) {
    const WordPhonemes lexicon = {{"hello", {"h", "ə", "l", "ˈ", "O"}}};
    const auto phonemes = KokoroEspeakFrontEnd::phonemize("Hello, Zorblax. How are you?", vocabulary(), lexicon);
    EXPECT_TRUE(std::regex_match(phonemes, std::regex("həlˈO, [^ ,.?]+\\. [^,.?]+ [^ ,.?]+ [^ ,.?]+\\?"))) << phonemes;
    for (const char* espeakOnly : {"ː", "ɚ", "ᵻ", "ɐ", "ɾ", "(", "\n"})
        EXPECT_EQ(phonemes.find(espeakOnly), std::string::npos) << espeakOnly << " in " << phonemes;
    EXPECT_EQ(KokoroEspeakFrontEnd::phonemize("Zorblax", vocabulary(), {}, {{"zorblax", "zˈɔɹblæks"}}), "zˈɔɹblæks");
    try {
        KokoroEspeakFrontEnd::phonemize("unheard", vocabulary(), {}, {}, "/nonexistent/espeak-ng");
        ADD_FAILURE() << "a missing program gave phonemes";
    } catch (const KokoroAneError& error) {
        EXPECT_NE(std::string(error.what()).find("espeak-ng"), std::string::npos) << error.what();
    }
}

// Words whose reading espeak-ng's rules take from their neighbours: heteronyms after the word
// before them, "the" before a vowel sound, all-capital words spelled in a sentence in lower case.
TEST(KokoroEspeakFrontEndTest, WordsTakeTheReadingTheirNeighboursGiveThem) {
    const auto phonemes = [](const std::string& text, const WordPhonemes& lexicon = {}) {
        return " " + KokoroEspeakFrontEnd::phonemize(text, vocabulary(), lexicon) + " ";
    };
    const struct {
        const char* text;
        const char* holds;
    } cases[] = {
        {"she lives here", " lˈɪvz "},
        {"the lives of cats", " lˈIvz "},
        {"we record it", " ɹɪkˈɔɹd "},
        {"a record", " ɹˈɛkəɹd "},
        {"the apple", " ði ˈæpəl "},
        {"in the office", "ði ˈɑfɪs "},
        {"Doctor Kim lives here", " lˈɪvz "},
        {"the one", "ə wˈʌn "},
        {"call the IT team", " ˌItˈi "},
        {"the BA report", " bˌiˈA "},
        {"at ten thirty AM", " ˌAˈɛm "},
        {"the BBC", " bˌibˌisˈi "},
    };
    for (const auto& row : cases) EXPECT_NE(phonemes(row.text).find(row.holds), std::string::npos) << row.text << ":" << phonemes(row.text);
    // The lexicon's reading stands where the neighbours change nothing but stress, and gives way
    // where they change the sounds; the user's words stand in any case.
    const WordPhonemes lexicon = {{"lives", {"l", "ˈ", "I", "v", "z"}}, {"the", {"ð", "ə"}}};
    EXPECT_NE(phonemes("the lives", lexicon).find(" ðə lˈIvz "), std::string::npos) << phonemes("the lives", lexicon);
    EXPECT_NE(phonemes("she lives", lexicon).find(" lˈɪvz "), std::string::npos) << phonemes("she lives", lexicon);
    EXPECT_TRUE(KokoroEspeakFrontEnd::phonemize("she lives", vocabulary(), lexicon, {{"lives", "lˈIvz"}}).ends_with(" lˈIvz"));
}

}  // namespace
}  // namespace velomir
