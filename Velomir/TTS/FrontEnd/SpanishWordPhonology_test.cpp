/*
 * Checks whole words through phonemizeWord first, then the letter filter and the syllable grouping
 * directly. The word table compares complete strings, so a change in glides, syllable division or
 * stress placement shows up there, while the direct tests help to tell which stage caused it.
 */
#include "Velomir/TTS/FrontEnd/SpanishWordPhonology.hpp"

#include <gtest/gtest.h>

namespace velomir::SpanishG2P {
namespace {

struct WordCase {
    const char* word;
    Stress stress;
    const char* phonemes;
};

TEST(SpanishWordPhonologyTest, WordsBecomeSyllablesWithGlidesAndStress) {
    // Some rows differ in one condition only: "camping" and "ahumar" repeat with another stress,
    // where the main mark changes or goes and the extra secondary mark disappears. In "straße" the
    // ß is dropped, leaving a and e as two syllables; the final e puts the stress on a.
    for (const WordCase& row : {
             WordCase{"ciudad", Stress::primary, "θjudˈad"},       WordCase{"pingüino", Stress::primary, "pinɡwˈino"},
             WordCase{"guerra", Stress::primary, "ɡˈera"},         WordCase{"queso", Stress::primary, "kˈeso"},
             WordCase{"chico", Stress::primary, "ʧˈiko"},          WordCase{"llave", Stress::primary, "ʎˈabe"},
             WordCase{"entre", Stress::primary, "ˈɛntɾe"},         WordCase{"cuento", Stress::primary, "kwˈɛnto"},
             WordCase{"también", Stress::primary, "tambjˈen"},     WordCase{"muy", Stress::primary, "mˈuj"},
             WordCase{"hoy", Stress::primary, "ˈoɪ"},              WordCase{"rey", Stress::primary, "rˈA"},
             WordCase{"aire", Stress::primary, "ˈIɾe"},            WordCase{"baile", Stress::primary, "bˈIle"},
             WordCase{"leer", Stress::primary, "leˈeɾ"},           WordCase{"país", Stress::primary, "paˈis"},
             WordCase{"oír", Stress::primary, "oˈiɾ"},             WordCase{"cliente", Stress::primary, "kliˈɛnte"},
             WordCase{"Ruiz", Stress::primary, "rwˈiθ"},           WordCase{"perro", Stress::primary, "pˈero"},
             WordCase{"honra", Stress::primary, "ˈonra"},          WordCase{"rosa", Stress::primary, "rˈosa"},
             WordCase{"pero", Stress::primary, "pˈeɾo"},           WordCase{"rápidamente", Stress::primary, "rˈapidamˈente"},
             WordCase{"ahumar", Stress::primary, "ˌaumˈaɾ"},       WordCase{"camping", Stress::primary, "kampˈiŋ"},
             WordCase{"camping", Stress::none, "kampiŋ"},          WordCase{"ahumar", Stress::secondary, "aumˌaɾ"},
             WordCase{"pst", Stress::primary, "pst"},              WordCase{"123", Stress::primary, ""},
             WordCase{"examen", Stress::primary, "eksˈamen"},      WordCase{"Çà", Stress::primary, "kˈa"},
             WordCase{"straße", Stress::primary, "stɾˈae"},
         })
        EXPECT_EQ(phonemizeWord(row.word, row.stress), row.phonemes) << row.word;
}

TEST(SpanishWordPhonologyTest, LettersOutsideSpanishLoseTheirDiacriticsOrGo) {
    EXPECT_EQ(keepLetters("àâçö"), "aaco");
    // The apostrophe, œ, blank, digit and ß have no Spanish base letter and vanish without leaving
    // a gap.
    EXPECT_EQ(keepLetters("l'œuvre 2ß"), "luvre");
    EXPECT_EQ(keepLetters("añoúü"), "añoúü");
    // The marks are written as separate scalars, the only form this function removes.
    EXPECT_EQ(removeDiacritics("a\u0300c\u0327"), "ac");
    EXPECT_EQ(baseVowel(U'ü'), U'u');
    EXPECT_EQ(baseVowel(U'ñ'), U'ñ');
}

TEST(SpanishWordPhonologyTest, MedialHKeepsTheVowelsInSeparateSyllables) {
    // Not const, because syllabify rewrites glide kinds in place. Here the i after h stands
    // between consonants and becomes a vowel, giving pro-hi-bir.
    auto wordSegments = segments(U"prohibir");
    const auto syllables = syllabify(wordSegments);
    ASSERT_TRUE(syllables);
    ASSERT_EQ(syllables->size(), 3u);
    EXPECT_EQ((*syllables)[1].onset, std::vector<std::size_t>{3});  // the silent h
    // Three consonants offer no nucleus, so the result is empty rather than a list without
    // syllables.
    auto consonantsOnly = segments(U"pst");
    EXPECT_FALSE(syllabify(consonantsOnly));
}

}  // namespace
}  // namespace velomir::SpanishG2P
