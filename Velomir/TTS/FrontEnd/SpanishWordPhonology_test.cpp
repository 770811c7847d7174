#include "Velomir/TTS/FrontEnd/SpanishWordPhonology.hpp"

#include <gtest/gtest.h>

namespace velomir::SpanishG2P {
namespace {

struct Case {
    const char* word;
    Stress stress;
    const char* phonemes;
};

TEST(SpanishWordPhonologyTest, WordsBecomeSyllablesWithGlidesAndStress) {
    for (const Case& row : {
             Case{"ciudad", Stress::primary, "θjudˈad"},       Case{"pingüino", Stress::primary, "pinɡwˈino"},
             Case{"guerra", Stress::primary, "ɡˈera"},         Case{"queso", Stress::primary, "kˈeso"},
             Case{"chico", Stress::primary, "ʧˈiko"},          Case{"llave", Stress::primary, "ʎˈabe"},
             Case{"entre", Stress::primary, "ˈɛntɾe"},         Case{"cuento", Stress::primary, "kwˈɛnto"},
             Case{"también", Stress::primary, "tambjˈen"},     Case{"muy", Stress::primary, "mˈuj"},
             Case{"hoy", Stress::primary, "ˈoɪ"},              Case{"rey", Stress::primary, "rˈA"},
             Case{"aire", Stress::primary, "ˈIɾe"},            Case{"baile", Stress::primary, "bˈIle"},
             Case{"leer", Stress::primary, "leˈeɾ"},           Case{"país", Stress::primary, "paˈis"},
             Case{"oír", Stress::primary, "oˈiɾ"},             Case{"cliente", Stress::primary, "kliˈɛnte"},
             Case{"Ruiz", Stress::primary, "rwˈiθ"},           Case{"perro", Stress::primary, "pˈero"},
             Case{"honra", Stress::primary, "ˈonra"},          Case{"rosa", Stress::primary, "rˈosa"},
             Case{"pero", Stress::primary, "pˈeɾo"},           Case{"rápidamente", Stress::primary, "rˈapidamˈente"},
             Case{"ahumar", Stress::primary, "ˌaumˈaɾ"},       Case{"camping", Stress::primary, "kampˈiŋ"},
             Case{"camping", Stress::none, "kampiŋ"},          Case{"ahumar", Stress::secondary, "aumˌaɾ"},
             Case{"pst", Stress::primary, "pst"},              Case{"123", Stress::primary, ""},
             Case{"examen", Stress::primary, "eksˈamen"},      Case{"Çà", Stress::primary, "kˈa"},
             Case{"straße", Stress::primary, "stɾˈae"},
         })
        EXPECT_EQ(phonemizeWord(row.word, row.stress), row.phonemes) << row.word;
}

TEST(SpanishWordPhonologyTest, LettersOutsideSpanishLoseTheirDiacriticsOrGo) {
    EXPECT_EQ(keepLetters("àâçö"), "aaco");
    EXPECT_EQ(keepLetters("l'œuvre 2ß"), "luvre");
    EXPECT_EQ(keepLetters("añoúü"), "añoúü");
    EXPECT_EQ(removeDiacritics("a\u0300c\u0327"), "ac");
    EXPECT_EQ(baseVowel(U'ü'), U'u');
    EXPECT_EQ(baseVowel(U'ñ'), U'ñ');
}

TEST(SpanishWordPhonologyTest, MedialHKeepsTheVowelsInSeparateSyllables) {
    auto wordSegments = segments(U"prohibir");
    const auto syllables = syllabify(wordSegments);
    ASSERT_TRUE(syllables);
    ASSERT_EQ(syllables->size(), 3u);
    EXPECT_EQ((*syllables)[1].onset, std::vector<std::size_t>{3});  // the silent h
    auto consonantsOnly = segments(U"pst");
    EXPECT_FALSE(syllabify(consonantsOnly));
}

}  // namespace
}  // namespace velomir::SpanishG2P
