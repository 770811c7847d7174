/*
 * Checks the pipeline from its tokens up to whole phoneme lines. The Words helper plays the
 * caller: its maps answer what the pipeline asks, and it records the questions, so the tests can
 * compare both the line produced and the words looked up. The cutting, phrase and joining
 * functions are tested alone first, then phonemizeText on a table of short texts.
 */
#include "Velomir/TTS/French/FrenchTextPipeline.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace velomir::FrenchPhonology {
namespace {

// Lookups over a few words: lexicon words (some with an aspirated h) and table words, whose
// phonemes the pipeline adjusts. Every word asked is recorded.
struct Words {
    // Phonemes here carry no stress, so the marks expected below come from the pipeline; ami is
    // the exception, with a mark of its own.
    std::map<std::string, std::string> lexicon{
        {"bonjour", "bɔ̃ʒuʁ"}, {"monde", "mɔ̃d"}, {"viens", "vjɛ̃"}, {"avec", "avɛk"},   {"nous", "nu"},
        {"deux", "dø"},       {"les", "le"},    {"amis", "ami"},   {"héros", "eʁo"},   {"homme", "ɔm"},
        {"à", "a"},           {"a", "a"},       {"il", "il"},      {"donne", "dɔn"},   {"moi", "mwa"},
        {"onu", "ony"},       {"b", "be"},      {"oui", "wi"},     {"peut", "pø"},     {"être", "ɛtʁ"},
        {"été", "ete"},       {"tout", "tu"},   {"le", "lə"},      {"aujourd'hui", "oʒuʁdɥi"},
        {"prud", "pʁyd"},     {"dit", "di"},    {"ami", "amˈi"},   {"la", "la"},       {"en", "ɑ̃"}};
    std::set<std::string> hAspire{"héros"};
    std::map<std::string, std::string> table{{"petit", "pti"}, {"haches", "ʼaʃ"}};
    // In order of asking, with misses and repeats kept.
    std::vector<std::string> asked;

    // Looks in the lexicon alone: a table word counts as not known whole.
    IsKnown isKnown() {
        return [this](const std::string& word) { return lexicon.contains(word); };
    }
    // The returned function holds a pointer to this object, which must outlive it.
    Lookup lookup() {
        return [this](const std::string& word) -> std::optional<LexiconHit> {
            asked.push_back(word);
            if (const auto hit = table.find(word); hit != table.end())
                return LexiconHit{hit->second, LexiconHit::Origin::table};
            const auto hit = lexicon.find(word);
            if (hit == lexicon.end()) return std::nullopt;
            return LexiconHit{hit->second, hAspire.contains(word) ? LexiconHit::Origin::lexiconHAspire
                                                                  : LexiconHit::Origin::lexicon};
        };
    }
    std::string phonemize(std::string_view text) { return phonemizeText(text, isKnown(), lookup()); }
};

TEST(FrenchTextPipeline, TokensAreWordsWithInnerApostrophesAndHyphensAndSingleCharacters) {
    // The 3 and the _ vanish, yet b still counts as spaced, since no token has used up the
    // whitespace before the _.
    const auto tokens = tokenize("l'homme, peut-être jusqu' à 3 _b - x'");
    const std::vector<Token> expected{{"l'homme", true, false}, {",", false, false}, {"peut-être", true, true},
                                      {"jusqu'", true, true},   {"à", true, true},   {"b", true, true},
                                      {"-", false, true},       {"x'", true, true}};
    EXPECT_EQ(tokens, expected);
    EXPECT_EQ(tokenize("a--b"), (std::vector<Token>{{"a", true}, {"-", false}, {"-", false}, {"b", true}}));
    EXPECT_TRUE(tokenize(" 12 _ ").empty());
}

TEST(FrenchTextPipeline, FixedPhrasesMatchTheirWordsInLowerCase) {
    // The comma is token 3 and the full stop token 6, so the second tout stands at 4 and Est-ce at
    // 7.
    const auto tokens = tokenize("Tout le monde, tout le. Est-ce que");
    EXPECT_EQ(matchPhrase(tokens, 0), (PhraseMatch{3, "tulmˈɔ̃d"}));
    EXPECT_EQ(matchPhrase(tokens, 4), std::nullopt);  // tout le, then a full stop
    EXPECT_EQ(matchPhrase(tokens, 7), (PhraseMatch{2, "ɛs kə"}));
    EXPECT_EQ(matchPhrase(tokens, 8), std::nullopt);  // "que" alone at the end
}

TEST(FrenchTextPipeline, WordPartsAndTheJoinRule) {
    EXPECT_EQ(splitWordParts("c'est-à-dire", std::nullopt, true), (std::vector<std::string>{"c", "est", "à", "dire"}));
    // A joiner at the start and two in a row each leave an empty part when such parts are kept.
    EXPECT_EQ(splitWordParts("'a--b", std::nullopt, false), (std::vector<std::string>{"", "a", "", "b"}));
    EXPECT_EQ(splitWordParts("'a-b-c", 2, true), (std::vector<std::string>{"a", "b", "c"}));  // empty parts not counted
    EXPECT_EQ(splitWordParts("a-b-c", 1, true), (std::vector<std::string>{"a", "b-c"}));
    EXPECT_EQ(joinItems({{true, "a", false},
                         {false, ",", false},
                         {true, "", true},  // a silent word's space carries over
                         {true, "b", false},
                         {false, "(", true},
                         {true, "c", false},
                         {true, "d", false}}),
              "a, b (c d");
}

TEST(FrenchTextPipeline, TextsBecomeOnePhonemeLine) {
    // Stress by role and place shows in "avec nous deux": avec is secondary, nous unstressed, deux
    // primary. zorglub is in neither map, so it is silent and its gap closes to one space.
    const std::pair<std::string, std::string> cases[] = {
        {"Bonjour, monde.", "bɔ̃ʒˈuʁ, mˈɔ̃d."},
        {"Viens avec.", "vjˈɛ̃z avˈɛk."},  // before a pause an adverb takes the main stress
        {"avec nous deux", "avˌɛk nu dˈø"},
        {"Tout le monde", "tulmˈɔ̃d"},
        {"tout le", "tu lˈə"},
        {"l'homme", "lˈɔm"},
        {"jusqu' à", "ʒysk ˈa"},
        {"aujourd'hui", "oʒuʁdɥˈi"},
        {"prud'homme", "pʁydˈɔm"},  // unknown whole: its parts, stressed as one
        {"a-t-il", "atil"},
        {"donne-moi", "dˈɔnmwˌa"},
        {"peut-être", "pˈøtˈɛtʁ"},
        {"SNCF", "ˌɛsˌɛnsˌeˈɛf"},
        {"ONU", "onˈy"},
        {"A", "ˈa"},
        {"a 3 b", "a bˈe"},
        {"les amis", "lez amˈi"},
        {"les héros", "le eʁˈo"},
        {"les haches", "le ˈaʃ"},  // a table word marks its aspirated h itself
        {"les, amis", "lˈe, amˈi"},
        {"les zorglub dit", "le dˈi"},
        {"en ami", "ɑ̃n amˈi"},  // a lexicon reading with its own mark stays
        {"petit", "pətˈi"},
        {"Est-ce que c'est-à-dire etc.", "ɛs kə sɛtadˈiʁ ɛtseteʁˈa."},
        {"« Oui »", "“ wˈi ”"},
        {"’oui’", "'wˈi"},  // a word's final apostrophe is an elision mark, read as nothing
        {"e\u0301te\u0301", "etˈe"},
        {"!?", "!?"},
        {"12 _", ""},
    };
    // A new Words for each text keeps the recorded questions of one from another; the text is
    // printed on failure.
    for (const auto& [text, phonemes] : cases) EXPECT_EQ(Words().phonemize(text), phonemes) << text;
}

TEST(FrenchTextPipeline, OnlyTheWordsAndPartsThePipelineReadsAreLookedUp) {
    Words words;
    words.phonemize("SNCF l'homme prud'homme tout le monde zorglub");
    // SNCF is spelled and tout le monde is a phrase, so neither is asked. Of l'homme just homme
    // is; prud'homme is asked whole, misses, and is then asked by parts; zorglub misses once,
    // having no parts to try.
    EXPECT_EQ(words.asked, (std::vector<std::string>{"homme", "prud'homme", "prud", "homme", "zorglub"}));
}

}  // namespace
}  // namespace velomir::FrenchPhonology
