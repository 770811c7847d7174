// The article, "to", a capital's and a -teen numeral's stress in the forms Kokoro's voices were trained on, and the
// words that look like them and keep their readings.
#include "Velomir/TTS/FrontEnd/KokoroWeakForms.hpp"

#include "Velomir/TTS/FrontEnd/KokoroEspeakFrontEnd.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using KokoroEspeakFrontEnd::weakForms;

// Words and their readings so far; a mark after a word is written as its last character ("to,").
struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> words;
    std::vector<std::string> expected;  // "" where the reading stays
};

TEST(KokoroWeakFormsTest, ArticleToAndCapitalStressFollowTheNextSound) {
    const Row rows[] = {
        {"the article before a consonant and a vowel", {{"a", "ə"}, {"cat", "kˈæt"}, {"an", "ən"}, {"owl", "ˈWl"}}, {"ɐ", "", "ɐn", ""}},
        {"a clause's capital article", {{"A", "ˈA"}, {"cat", "kˈæt"}, {"sat", "sˈæt"}}, {"ɐ", "", ""}},
        {"the letter A stays a letter", {{"vitamin", "vˈItəmɪn"}, {"A", "ˈA"}, {"helps", "hˈɛlps"}}, {"", "", ""}},
        {"a plan's letter at a clause's end", {{"Plan", "plˈæn"}, {"A.", "ˈA"}}, {"", ""}},
        {"to before a consonant and a vowel", {{"to", "tˈu"}, {"call", "kˈɔl"}, {"to", "tə"}, {"eat", "ˈit"}}, {"tə", "", "tʊ", ""}},
        {"to before a mark or at the end", {{"where", "wˈɛɹ"}, {"to,", "tə"}, {"go", "ɡˈO"}, {"to", "tə"}}, {"", "tu", "", "tu"}},
        {"to before a word of unknown reading", {{"to", "tə"}, {"zzx", ""}}, {"", ""}},
        {"number two and words beginning with to", {{"two", "tˈu"}, {"tomatoes", "təmˈATOz"}}, {"", ""}},
        {"a clause's first capital takes the primary stress, one inside a secondary",
         {{"Can", "kæn"}, {"you", "ju"}, {"In", "ɪn"}}, {"kˈæn", "", "ˌɪn"}},
        {"a clause's first secondary stress is raised", {{"Well,", "wˈɛl"}, {"Our", "ˌWəɹ"}, {"team", "tˈim"}, {"Our", "ˌWəɹ"}},
         {"", "ˈWəɹ", "", ""}},
        {"a clause's first The takes a secondary stress", {{"The", "ðə"}, {"BA", "bˌiˈA"}, {"sat,", "sˈæt"}, {"The", "ði"}, {"end", "ˈɛnd"}},
         {"ðˌə", "", "", "ðˌi", ""}},
        {"a clause's first The read with a primary stress takes a secondary one instead",
         {{"The", "ðˈə"}, {"end", "ˈɛnd"}, {"came.", "kˈAm"}, {"The", "ðˌi"}, {"end", "ˈɛnd"}}, {"ðˌə", "", "", "", ""}},
        {"a -teen numeral's primary stress on its teen, a secondary on its first vowel",
         {{"fifteen", "fˈɪftin"}, {"points", "pˈYnts"}, {"Eighteenth", "ˈAtinθ"}, {"century", "sˈɛnʧəɹi"}, {"NINETEENS.", "nˈIntinz"}},
         {"fˌɪftˈin", "", "ˌAtˈinθ", "", "nˌIntˈinz"}},
        {"words ending in teen that are no -teen numeral, and a teen already so stressed, stay",
         {{"canteen", "kæntˈin"}, {"teen", "tˈin"}, {"sixteen", "sˌɪkstˈin"}, {"fifty", "fˈɪfti"}, {"eighty", "ˈATi"}},
         {"", "", "", "", ""}},
        {"stressed capitals, The and lower case inside a clause stay",
         {{"Plan", "plˈæn"}, {"The", "ðə"}, {"can", "kæn"}, {"NASA", "nˈæsə"}}, {"", "", "", ""}},
    };
    for (const auto& row : rows) {
        std::vector<KokoroAneEnglishPhonemizer::TextWord> words;
        std::vector<std::string> readings;
        for (const auto& [word, reading] : row.words) {
            const bool mark = word.back() == ',' || word.back() == '.' || word.back() == '?';
            words.push_back({mark ? word.substr(0, word.size() - 1) : word, mark});
            readings.push_back(reading);
        }
        const auto forms = weakForms(words, readings);
        ASSERT_EQ(forms.size(), row.expected.size()) << row.name;
        for (std::size_t k = 0; k < forms.size(); ++k)
            EXPECT_EQ(forms[k].value_or(""), row.expected[k]) << row.name << ", word " << k;
    }
}

// The forms reach the phonemes of a text through espeak-ng and the lexicon.
TEST(KokoroWeakFormsTest, TextsReadTheFormsInRunningSpeech) {
    KokoroAneVocab vocab;
    vocab.map[","] = 1, vocab.map["."] = 2;
    const WordPhonemes lexicon = {{"can", {"k", "æ", "n"}}};
    const auto phonemes = KokoroEspeakFrontEnd::phonemize("Can you book a room to eat at noon.", vocab, lexicon);
    EXPECT_TRUE(phonemes.starts_with("kˈæn ")) << phonemes;
    EXPECT_NE(phonemes.find(" ɐ ɹ"), std::string::npos) << phonemes;
    EXPECT_NE(phonemes.find(" tʊ "), std::string::npos) << phonemes;
}

// A dash between words is the model's dash, glued to the word before it as the other marks are;
// a hyphen inside a word and a list's leading dash are no pause.
TEST(KokoroWeakFormsTest, DashesBetweenWordsArePauses) {
    KokoroAneVocab vocab;
    vocab.map["."] = 1, vocab.map["\u2014"] = 2;
    const WordPhonemes lexicon = {{"we", {"w", "i"}}, {"met", {"m", "ˈ", "ɛ", "t"}}, {"once", {"w", "ˈ", "ʌ", "n", "s"}},
                                  {"well", {"w", "ˈ", "ɛ", "l"}}, {"known", {"n", "ˈ", "O", "n"}}};
    for (const char* text : {"we met - once.", "we met -- once.", "we met \u2013 once.", "we met \u2014 once.", "we met\u2014once."})
        EXPECT_EQ(KokoroEspeakFrontEnd::phonemize(text, vocab, lexicon), "wi mˈɛt\u2014 wˈʌns.") << text;
    EXPECT_EQ(KokoroEspeakFrontEnd::phonemize("- well-known.", vocab, lexicon), "wˈɛl nˈOn.");
}

}  // namespace
}  // namespace velomir
