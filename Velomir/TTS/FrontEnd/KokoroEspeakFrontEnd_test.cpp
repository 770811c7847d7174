// Kokoro's English phonemes from espeak-ng and the shipped lexicon: the symbol mapping, the
// lexicon's lines, and texts through the espeak-ng program as installed (the build installs it).
#include "Velomir/TTS/FrontEnd/KokoroEspeakFrontEnd.hpp"

#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include <gtest/gtest.h>

#include <regex>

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
    const auto lexicon = KokoroEspeakFrontEnd::lexiconFromText(
        "the\tðə\tðˈə\nWater\twˈɔːɾɚ\nno-tab\n\tðə\nthe\tðiː\n"
        "IN\tˈɪn\nIT\tˌaɪtˈiː\nIn\tɪn\tˈɪn\nin\tɪn\tˈɪn\nit\tɪt\nIt\tˈɪt\n");
    ASSERT_EQ(lexicon.size(), 4u);
    EXPECT_EQ(lexicon.at("the"), (std::vector<std::string>{"ð", "ə"}));
    EXPECT_EQ(lexicon.at("water"), (std::vector<std::string>{"w", "ˈ", "ɔ", "T", "ə", "ɹ"}));
    // Not the state's nor the abbreviation's readings, whichever came first.
    EXPECT_EQ(lexicon.at("in"), (std::vector<std::string>{"ɪ", "n"}));
    EXPECT_EQ(lexicon.at("it"), (std::vector<std::string>{"ɪ", "t"}));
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
