/*
 * Checks the word rules one by one, mostly as tables of a spelling, its phonemes before and its
 * phonemes after. Many rows come in pairs where one detail decides whether a rule applies, so a
 * failing row points to a condition and not just to a rule. The failure message names the word or
 * phonemes of the row.
 */
#include "Velomir/TTS/French/FrenchPhonemeRules.hpp"

#include <gtest/gtest.h>

namespace velomir::FrenchPhonology {
namespace {

struct RuleCase {
    std::string word;
    std::string phonemes;
    std::string expected;
};

TEST(FrenchPhonemeRules, StressGoesBeforeTheLastVowelOrTheOneBeforeAFinalSchwa) {
    const struct {
        std::string phonemes;
        StressMode mode;
        std::string expected;
    } cases[] = {
        {"tulmɔ̃d", StressMode::primary, "tulmˈɔ̃d"},  // before the vowel, not the syllable
        {"pəti", StressMode::secondary, "pətˌi"},
        {"tablə", StressMode::primary, "tˈablə"},
        {"lə", StressMode::primary, "lˈə"},  // a lone schwa takes the mark
        {"avɛk", StressMode::none, "avɛk"},
        {"pst", StressMode::primary, "pst"},
        {"", StressMode::primary, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(applyStress(c.phonemes, c.mode), c.expected) << c.phonemes;
    EXPECT_EQ(stripStress("ˌɛsˌɛnsˌeˈɛf"), "ɛsɛnseɛf");
    EXPECT_EQ(firstSoundingScalar("ˈami"), U'a');
    EXPECT_EQ(firstSoundingScalar("ˈˌ"), std::nullopt);
    // The position counts scalars and not bytes: the mark at index 3 is passed over and the i at 2
    // is found.
    EXPECT_EQ(lastSoundingIndex(U"amiˈ"), 2u);
}

TEST(FrenchPhonemeRules, CapitalsWithoutVowelsAreSpelledWithTheLetterNames) {
    // The refused words fail for different reasons: ONU and XY contain vowels, as Y counts as one,
    // BCDFGH has six letters, A and Y are words by themselves, É has no letter name, and a hyphen
    // has no case.
    const std::pair<std::string, bool> acronyms[] = {
        {"SNCF", true}, {"TGV", true}, {"J", true},       {"ONU", false},  {"A", false},     {"Y", false},
        {"É", false},   {"BCDFGH", false}, {"XY", false}, {"Paris", false}, {"sncf", false}, {"-", false},
    };
    for (const auto& [word, spelled] : acronyms) EXPECT_EQ(isSpelledAcronym(word), spelled) << word;
    EXPECT_EQ(spellLetters("sncf"), "ˌɛsˌɛnsˌeˈɛf");
    EXPECT_EQ(spellLetters("j"), "ʒˈi");
    EXPECT_EQ(spellLetters("a-é"), "ˈa");  // characters without a name are skipped
    EXPECT_EQ(spellLetters(""), "");
}

TEST(FrenchPhonemeRules, TableAndFallbackPhonemesAreCorrectedFromTheSpelling) {
    // comme and sommet both keep ɔ: in comme it carries the stress, and in sommet it comes before
    // the stress but the doubled m protects it. The row with an empty word shows the changes that
    // need no spelling.
    const RuleCase cases[] = {
        {"", "pɥisk", "pyisk"},
        {"gare", "gaʁ", "ɡaʁ"},
        {"hache", "ʼaʃ", "aʃ"},
        {"les", "lez‿", "lez"},
        {"absent", "apsɑ̃", "absɑ̃"},
        {"petit", "pti", "pəti"},
        {"secret", "skʁɛ", "səkʁɛ"},
        {"pelouse", "pluz", "pluz"},  // l after the first consonant: no schwa
        {"belle", "bel", "bɛl"},
        {"terre", "teʁ", "tɛʁ"},
        {"heureux", "œʁø", "øʁø"},
        {"peuple", "pœpl", "pøpl"},  // stressed œ before p closes
        {"œuvre", "œvʁ", "œvʁ"},     // unless the spelling has œ
        {"cœur", "kœʁ", "kœʁ"},
        {"hôpital", "ɔpital", "opital"},
        {"sommet", "sɔmɛ", "sɔmɛ"},
        {"comme", "kɔm", "kɔm"},
        {"obstacle", "ɔpstakl", "ɔbstakl"},  // a closed syllable keeps ɔ
        {"acheter", "aʃəte", "aʃte"},
        {"montagne", "mɔ̃taɲ", "mɔ̃tanj"},
        {"ligne", "liɲ", "liɲ"},
        {"oignon", "ɔɲɔ̃", "onjɔ̃"},
        {"crier", "kʁije", "kʁie"},
        {"côte", "kot", "koːt"},
        {"flûte", "flyt", "flyːt"},
    };
    for (const auto& c : cases) EXPECT_EQ(adjustPhonemes(c.phonemes, c.word), c.expected) << c.word;
}

TEST(FrenchPhonemeRules, LiaisonCarriesTheWordsFinalConsonant) {
    // Compare bus with gros: the s of bus is already heard, so nothing is added, while the silent
    // s of gros comes back as z. amis ends in is and is not listed, so it gets none. In the last
    // two rows the word or the phonemes are empty, and the phonemes come back unchanged.
    const RuleCase cases[] = {
        {"les", "le", "lez"},        {"les", "lˈe", "lˈez"},     {"amis", "ami", "ami"},
        {"gros", "ɡʁo", "ɡʁoz"},     {"plus", "ply", "plyz"},     {"six", "sis", "siz"},
        {"bus", "bys", "bys"},       {"grand", "ɡʁɑ̃", "ɡʁɑ̃t"},     {"était", "etɛ", "etɛt"},
        {"vient", "vjɛ̃", "vjɛ̃"},     {"disent", "diz", "dizt"},   {"sud", "syd", "syd"},
        {"neuf", "nœf", "nœv"},      {"chef", "ʃɛf", "ʃɛf"},      {"trop", "tʁo", "tʁop"},
        {"beaucoup", "boku", "bokup"}, {"bon", "bɔ̃", "bɔ̃n"},      {"l'un", "lœ̃", "lœ̃n"},
        {"pain", "pɛ̃", "pɛ̃"},        {"monde", "mɔ̃d", "mɔ̃d"},     {"", "a", "a"},
        {"les", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(applyLiaison(c.word, c.phonemes), c.expected) << c.word;
}

TEST(FrenchPhonemeRules, GroupOneCapturesSkipsMatchesWithoutTheGroup) {
    EXPECT_EQ(groupOneCaptures("belle terre", "e(ll|rr)"), (std::vector<std::string>{"ll", "rr"}));
    // The first b matches without the optional group and is skipped; the second match, ab,
    // captures a.
    EXPECT_EQ(groupOneCaptures("b ab", "(a)?b"), std::vector<std::string>{"a"});
    // The group is never closed, so the pattern does not compile and the result is empty, with no
    // exception.
    EXPECT_TRUE(groupOneCaptures("belle", "e(ll").empty());
}

}  // namespace
}  // namespace velomir::FrenchPhonology
