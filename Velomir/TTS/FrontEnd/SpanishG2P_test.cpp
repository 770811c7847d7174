/*
 * Pins sentence conversion to exact phoneme strings, stress marks and spaces included, and checks
 * the helpers behind it one at a time. The sentence table runs with two empty lexicons, so its
 * results come from the spelling rules alone. A second test supplies both lexicons to show which
 * one wins and how little of a lexicon word may change.
 */
#include "Velomir/TTS/FrontEnd/SpanishG2P.hpp"

#include <gtest/gtest.h>

namespace velomir::SpanishG2P {
namespace {

struct TextCase {
    const char* text;
    const char* phonemes;
};

TEST(SpanishG2PTest, SentencesBecomeOneLineWithSpanishSpacing) {
    for (const TextCase& row : {
             // Neither row leaves a token, since digits and blanks are dropped, so the line is
             // empty rather than a lone space.
             TextCase{"", ""},                                 TextCase{"123 ", ""},
             TextCase{"¿Qué hora es?", "¿kˈe ˈoɾa ˈes?"},      TextCase{"«Hola», dijo.", "“ˈola”, dˈixo."},
             TextCase{"de la casa", "de la kˈasa"},            TextCase{"para ti.", "pˌaɾa tˈi."},
             TextCase{"y", "i"},                               TextCase{"a", "ˈa"},
             TextCase{"un beso", "ˈum bˈeso"},                 TextCase{"en Granada", "eŋ ɡɾanˈaða"},
             TextCase{"ciudad antigua", "θjuðˈað antˈiɣwa"},   TextCase{"tengo 3 gatos", "tˈɛŋɡo ɣˈatos"},
             TextCase{"PP", "pˌepˈe"},                         TextCase{"B", "bˈe"},
             TextCase{"CD-ROM", "θˌeðˈe - rˈom"},              TextCase{"hola_mundo", "ˈola mˈundo"},
             TextCase{"l'agua", "l ˈaɣwa"},                   TextCase{"ONU", "ˈonu"},
             TextCase{"casa, boda", "kˈasa, bˈoða"},           TextCase{"la boda", "la βˈoða"},
         })
        EXPECT_EQ(phonemize(row.text, {}, {}), row.phonemes) << row.text;
}

TEST(SpanishG2PTest, LexiconWordsSoftenOnlyTheirFirstPhoneAndFunctionWordsSkipIt) {
    // "de" and "madrid" are decoys: the first must be ignored because function words skip the
    // lexicon, the second may appear only when the lower-case spelling is asked for.
    const Pronunciations lower{{"bueno", "bwˈeno"}, {"de", "dˈɛ"}, {"madrid", "wrong"}, {"dedo", "dˈedo"}};
    const Pronunciations caseSensitive{{"Madrid", "maðɾˈið"}};
    EXPECT_EQ(phonemize("el bueno", lower, caseSensitive), "el βwˈeno");
    EXPECT_EQ(phonemize("casa de piedra", lower, caseSensitive), "kˈasa ðe pjˈeðɾa");
    EXPECT_EQ(phonemize("a Madrid", lower, caseSensitive), "a maðɾˈið");
    EXPECT_EQ(phonemize("a madrid", lower, caseSensitive), "a wrong");
    // The second d stays hard although it stands between vowels, because a lexicon word changes at
    // its first phone only.
    EXPECT_EQ(phonemize("mi dedo", lower, caseSensitive), "mi ðˈedo");
}

TEST(SpanishG2PTest, AcronymsAreShortCapitalRunsOfSpanishLetters) {
    struct AcronymRow {
        const char* word;
        bool acronym;
    };
    // TVE, DNI and UGT fail because each contains a vowel, BBBBBB because it has six letters, Pp
    // because it mixes cases.
    for (const AcronymRow& row :
         {AcronymRow{"PP", true}, AcronymRow{"B", true}, AcronymRow{"TVE", false}, AcronymRow{"DNI", false},
          AcronymRow{"UGT", false}, AcronymRow{"ESPAÑA", false}, AcronymRow{"BBBBBB", false}, AcronymRow{"RTVÑ", true},
          AcronymRow{"Á", false}, AcronymRow{"A", false}, AcronymRow{"Y", false}, AcronymRow{"Pp", false},
          AcronymRow{"ÉL", false}})
        EXPECT_EQ(isAcronym(row.word), row.acronym) << row.word;
    EXPECT_EQ(spellAcronym("ñ"), "ˈeɲe");
    EXPECT_EQ(spellAcronym("1"), "");
}

TEST(SpanishG2PTest, ContextRulesFollowThePreviousPhone) {
    // No previous phone means a pause, so the first b stays hard while the d between vowels
    // softens.
    EXPECT_EQ(applyContextRules("bˈoda", std::nullopt, false), "bˈoða");
    EXPECT_EQ(applyContextRules("bˈoda", U'a', false), "βˈoða");
    EXPECT_EQ(applyContextRules("bˈoda", U'm', false), "bˈoða");
    EXPECT_EQ(applyContextRules("ˈobteneɾ", U'a', false), "ˈobteneɾ");
    // The n takes the lip position of the following f and becomes m.
    EXPECT_EQ(applyContextRules("konfˈesta", std::nullopt, false), "komfˈesta");
    EXPECT_EQ(applyContextRules("sˈeptimo", std::nullopt, false), "sˈepːtimo");
    EXPECT_EQ(applyContextRules("dˈa", U'a', true), "ðˈa");
    EXPECT_EQ(applyContextRules("adˈa", U'a', true), "adˈa");
    EXPECT_EQ(removeStressMarks("ˌaumˈaɾ"), "aumaɾ");
    // An opening mark attaches to the word after it, a closing mark to the word before it, and a
    // hyphen has a space on both sides.
    EXPECT_EQ(joinPieces({{false, "¿"}, {true, "kˈe"}, {false, "?"}, {false, "-"}, {true, "a"}}), "¿kˈe? - a");
}

TEST(SpanishG2PTest, TokensAreLetterRunsAndSinglePunctuation) {
    const auto tokens = tokenize("¡Año_2, sí!");
    std::vector<std::pair<std::string, bool>> seen;
    // Copied into pairs because Token declares no equality operator.
    for (const auto& token : tokens) seen.emplace_back(token.text, token.isWord);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"¡", false}, {"Año", true}, {",", false}, {"sí", true}, {"!", false}}));
}

}  // namespace
}  // namespace velomir::SpanishG2P
