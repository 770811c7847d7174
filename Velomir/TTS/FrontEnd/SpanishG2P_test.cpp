#include "Velomir/TTS/FrontEnd/SpanishG2P.hpp"

#include <gtest/gtest.h>

namespace velomir::SpanishG2P {
namespace {

struct Case {
    const char* text;
    const char* phonemes;
};

TEST(SpanishG2PTest, SentencesBecomeOneLineWithSpanishSpacing) {
    for (const Case& row : {
             Case{"", ""},                                 Case{"123 ", ""},
             Case{"¿Qué hora es?", "¿kˈe ˈoɾa ˈes?"},      Case{"«Hola», dijo.", "“ˈola”, dˈixo."},
             Case{"de la casa", "de la kˈasa"},            Case{"para ti.", "pˌaɾa tˈi."},
             Case{"y", "i"},                               Case{"a", "ˈa"},
             Case{"un beso", "ˈum bˈeso"},                 Case{"en Granada", "eŋ ɡɾanˈaða"},
             Case{"ciudad antigua", "θjuðˈað antˈiɣwa"},   Case{"tengo 3 gatos", "tˈɛŋɡo ɣˈatos"},
             Case{"PP", "pˌepˈe"},                         Case{"B", "bˈe"},
             Case{"CD-ROM", "θˌeðˈe - rˈom"},              Case{"hola_mundo", "ˈola mˈundo"},
             Case{"l'agua", "l ˈaɣwa"},                   Case{"ONU", "ˈonu"},
             Case{"casa, boda", "kˈasa, bˈoða"},           Case{"la boda", "la βˈoða"},
         })
        EXPECT_EQ(phonemize(row.text, {}, {}), row.phonemes) << row.text;
}

TEST(SpanishG2PTest, LexiconWordsSoftenOnlyTheirFirstPhoneAndFunctionWordsSkipIt) {
    const Pronunciations lower{{"bueno", "bwˈeno"}, {"de", "dˈɛ"}, {"madrid", "wrong"}, {"dedo", "dˈedo"}};
    const Pronunciations caseSensitive{{"Madrid", "maðɾˈið"}};
    EXPECT_EQ(phonemize("el bueno", lower, caseSensitive), "el βwˈeno");
    EXPECT_EQ(phonemize("casa de piedra", lower, caseSensitive), "kˈasa ðe pjˈeðɾa");
    EXPECT_EQ(phonemize("a Madrid", lower, caseSensitive), "a maðɾˈið");
    EXPECT_EQ(phonemize("a madrid", lower, caseSensitive), "a wrong");
    EXPECT_EQ(phonemize("mi dedo", lower, caseSensitive), "mi ðˈedo");
}

TEST(SpanishG2PTest, AcronymsAreShortCapitalRunsOfSpanishLetters) {
    struct Row {
        const char* word;
        bool acronym;
    };
    for (const Row& row : {Row{"PP", true}, Row{"B", true}, Row{"TVE", false}, Row{"DNI", false}, Row{"UGT", false},
                           Row{"ESPAÑA", false}, Row{"BBBBBB", false}, Row{"RTVÑ", true}, Row{"Á", false},
                           Row{"A", false}, Row{"Y", false}, Row{"Pp", false}, Row{"ÉL", false}})
        EXPECT_EQ(isAcronym(row.word), row.acronym) << row.word;
    EXPECT_EQ(spellAcronym("ñ"), "ˈeɲe");
    EXPECT_EQ(spellAcronym("1"), "");
}

TEST(SpanishG2PTest, ContextRulesFollowThePreviousPhone) {
    EXPECT_EQ(applyContextRules("bˈoda", std::nullopt, false), "bˈoða");
    EXPECT_EQ(applyContextRules("bˈoda", U'a', false), "βˈoða");
    EXPECT_EQ(applyContextRules("bˈoda", U'm', false), "bˈoða");
    EXPECT_EQ(applyContextRules("ˈobteneɾ", U'a', false), "ˈobteneɾ");
    EXPECT_EQ(applyContextRules("konfˈesta", std::nullopt, false), "komfˈesta");
    EXPECT_EQ(applyContextRules("sˈeptimo", std::nullopt, false), "sˈepːtimo");
    EXPECT_EQ(applyContextRules("dˈa", U'a', true), "ðˈa");
    EXPECT_EQ(applyContextRules("adˈa", U'a', true), "adˈa");
    EXPECT_EQ(removeStressMarks("ˌaumˈaɾ"), "aumaɾ");
    EXPECT_EQ(joinPieces({{false, "¿"}, {true, "kˈe"}, {false, "?"}, {false, "-"}, {true, "a"}}), "¿kˈe? - a");
}

TEST(SpanishG2PTest, TokensAreLetterRunsAndSinglePunctuation) {
    const auto tokens = tokenize("¡Año_2, sí!");
    std::vector<std::pair<std::string, bool>> seen;
    for (const auto& token : tokens) seen.emplace_back(token.text, token.isWord);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                        {"¡", false}, {"Año", true}, {",", false}, {"sí", true}, {"!", false}}));
}

}  // namespace
}  // namespace velomir::SpanishG2P
