/*
 * Checks word-to-phoneme rules against a tiny in-memory lexicon, so every expected string can be
 * traced to one row or table entry. Many forms carry a marker letter such as P, S, V or N, which
 * shows in the output which column or reading was picked. Most cases run whole texts through one
 * shared instance; the last test calls the helpers directly.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsG2p.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using Item = LuxTtsG2p::Item;

// A lexicon whose forms name themselves, so a test sees which one was chosen.
const LuxTtsG2p& g2p() {
    // Built once on first use and shared by all tests. Columns after the word are mid, final,
    // unstr, vowel, pause, start and rvar; an empty column keeps its tab, so the four tabs after
    // dog's mid form put dˈɔɡP under pause.
    static const auto record = LuxTtsG2p::fromTexts(
        "cat\tkˈæt\n"
        "dog\tdˈɔɡ\t\t\t\tdˈɔɡP\n"
        "bus\tbˈʌs\n"
        "a\tɐ\tˈeɪ\n"
        "to\ttə\ttˈuː\ttʊ\ttʊw\ttˈuːP\ttˈəS\ttəɹ\n"
        "zz\tzə\n"
        "the\tðə\t\tə\tðəɹ\n"
        "about\təbaʊt\n"
        "red\tɹɛd\n"
        "run\tɹˈʌn\n"
        "don't\tdˈoʊnt\n"
        "of\tʌv\n"
        "course\tkˈɔːɹs\n"
        "thank\tθˈæŋk\n"
        "you\tjˈuː\n"
        "record\tɹˈɛkɚd\n"
        "nasa\tnˈæsə\n"
        "and\tˈænd\n"
        "I\tˈaɪ\n"
        "i\tˈaɪ\n"
        "have\thˈæv\n"
        "not\tnˈɑːt\n",
        R"({
          "phrases": {"of course": {"final": "ʌv kˈɔːɹsF"},
                      "thank you": {"start": "θˈæŋkjuːS", "startcap": "θˈæŋkjuːC", "flags": ["$atend"]}},
          "homographs": {"record": {"verb": "ɹɪkˈɔːɹdV", "past": "ɹɪkˈɔːɹdP", "noun": "ɹˈɛkɚdN"}},
          "flag_sets": {"verbf": ["to", "i"], "pastf": ["have"], "nounf": ["a"], "verbextend": ["not"],
                        "pause": ["and"], "allcaps": ["nasa"]},
          "letters": {"a": "ˈeɪ", "b": "bˈiː", "c": "sˈiː", "x": "ˈɛks"}})");
    return record;
}

std::string spoken(const std::string& text) { return g2p().phonemizeNormalized(text); }

// "of course" has only a final form, so a following "cat" sends it back to single words. The start
// forms of "thank you" also carry $atend, so they need the phrase to be the whole text.
TEST(LuxTtsPronunciationTest, PhrasesStandOnlyWhereTheirFormsMayBeUsed) {
    const struct {
        const char* text;
        const char* phonemes;
    } cases[] = {
        {"of course", "ʌv kˈɔːɹsF"},
        {"of course cat", "ʌv kˈɔːɹs kˈæt"},
        {"thank you", "θˈæŋkjuːS"},
        {"Thank you", "θˈæŋkjuːC"},
        {"thank you cat", "θˈæŋk jˈuː kˈæt"},
        {"cat thank you", "kˈæt θˈæŋk jˈuː"},
    };
    for (const auto& row : cases) EXPECT_EQ(spoken(row.text), row.phonemes) << row.text;
    // A quote flag on a later word of the window breaks the phrase.
    EXPECT_EQ(g2p().pronounceSegment({{Item::Kind::word, "of", {}}, {Item::Kind::word, "course", {}}}, true, {false, true}),
              (std::vector<std::string>{"ʌv", "kˈɔːɹs"}));
}

// A verb trigger must stand directly before the homograph, except that a verbextend word such as
// "not" may come between. The past trigger "have" still works across one other word but not two.
// With no trigger the lexicon's own ɹˈɛkɚd is used. Capital "I" triggers the verb, lower-case "i"
// does not, though the set lists it as "i".
TEST(LuxTtsPronunciationTest, HomographReadingsFollowTheWordsBeforeThem) {
    const struct {
        const char* text;
        const char* phonemes;
    } cases[] = {
        {"to record", "təɹ ɹɪkˈɔːɹdV"},
        {"to cat record", "tˈəS kˈæt ɹˈɛkɚd"},
        {"to not record", "tˈəS nˈɑːt ɹɪkˈɔːɹdV"},
        {"have record", "hˈæv ɹɪkˈɔːɹdP"},
        {"have cat record", "hˈæv kˈæt ɹɪkˈɔːɹdP"},
        {"have cat dog record", "hˈæv kˈæt dˈɔɡ ɹˈɛkɚd"},
        {"a record", "ɐ ɹˈɛkɚdN"},
        {"I record", "ˈaɪ ɹɪkˈɔːɹdV"},
        {"i record", "ˈaɪ ɹˈɛkɚd"},
    };
    for (const auto& row : cases) EXPECT_EQ(spoken(row.text), row.phonemes) << row.text;
}

// "red" and "about" carry no stress mark here, so "to" before them stays unstressed, while
// stressed "run" brings out the form for a following ɹ. In "the about", the ɹ that ðəɹ adds to ðə
// is carried over to the unstressed ə.
TEST(LuxTtsPronunciationTest, FormsDependOnWhatFollows) {
    const struct {
        const char* text;
        const char* phonemes;
    } cases[] = {
        // A pause word after two items makes the word before it take its pause form.
        {"cat dog and bus", "kˈæt dˈɔɡP ˈænd bˈʌs"},
        {"dog and bus", "dˈɔɡ ˈænd bˈʌs"},
        // No stress later and no pause: the unstressed form; a stressed word later: another.
        {"to zz", "tʊ zə"},
        {"to cat", "tˈəS kˈæt"},
        {"cat to red", "kˈæt tʊ ɹɛd"},
        {"cat to run", "kˈæt təɹ ɹˈʌn"},
        {"cat to about", "kˈæt tʊ əbaʊt"},
        {"to", "tˈuː"},
        // The unstressed form linked to a vowel as the middle form links.
        {"the about", "əɹ əbaʊt"},
    };
    for (const auto& row : cases) EXPECT_EQ(spoken(row.text), row.phonemes) << row.text;
}

// "buses" is spelled out because neither it nor "buse" has a row. Spelling gives the last letter
// primary stress and the earlier ones secondary; a letter missing from the table leaves just its
// mark, hence the bare marks for u, s and e.
TEST(LuxTtsPronunciationTest, UnknownWordsFallBackToEndingsCapitalsSplitsAndLetters) {
    const struct {
        const char* word;
        const char* phonemes;
    } cases[] = {
        {"cats", "kˈæts"},       {"dogs", "dˈɔɡz"},        {"buses", "bˌiːˌˌˌˈ"},  {"bus's", "bˈʌsɪz"},
        {"dogs'", "dˈɔɡz"},      {"ABC", "ˌeɪbˌiːsˈiː"},   {"NASA", "nˈæsə"},    {"QX", "ˌˈɛks"},
        {"catDog", "kˈæt dˈɔɡ"}, {"xDog", "ˈɛks dˈɔɡ"},    {"42", ""},
    };
    for (const auto& row : cases) EXPECT_EQ(spoken(row.word), row.phonemes) << row.word;
    EXPECT_EQ(g2p().spellLetters("QZ"), "ˌˈ");
}

TEST(LuxTtsPronunciationTest, SmallOperationsOfTheRules) {
    EXPECT_EQ(LuxTtsG2p::splitByCase("McDonald"), (std::vector<std::string>{"Mc", "Donald"}));
    EXPECT_EQ(LuxTtsG2p::splitByCase("iPhone"), (std::vector<std::string>{"i", "Phone"}));
    // The last capital of a run opens the next part when a small letter follows it.
    EXPECT_EQ(LuxTtsG2p::splitByCase("HTMLParser"), (std::vector<std::string>{"HTML", "Parser"}));
    EXPECT_EQ(LuxTtsG2p::splitByCase("MP3"), (std::vector<std::string>{"MP", "3"}));
    EXPECT_EQ(LuxTtsG2p::splitByCase("O'Neil"), (std::vector<std::string>{"O'", "Neil"}));
    // The first mark is replaced and later ones are dropped; without any mark, the new one goes in
    // front.
    EXPECT_EQ(LuxTtsG2p::restress("dˌʌbəljˈuː", "ˈ"), "dˈʌbəljuː");
    EXPECT_EQ(LuxTtsG2p::restress("ʃ", "ˌ"), "ˌʃ");
    EXPECT_EQ(LuxTtsG2p::restress("", "ˈ"), "ˈ");
    EXPECT_EQ(LuxTtsG2p::addSuffixS("bʌʃ"), "bʌʃɪz");
    EXPECT_EQ(LuxTtsG2p::addSuffixS(""), "");
    EXPECT_EQ(LuxTtsG2p::firstNonStressCharacter("ˈˌ"), std::nullopt);
    EXPECT_EQ(LuxTtsG2p::firstNonStressCharacter("ˈɹɛd"), "ɹ");
    EXPECT_TRUE(LuxTtsG2p::isAllLetters(""));
    EXPECT_FALSE(LuxTtsG2p::isAllLetters("a-b"));
    // Lookup accepts the curly apostrophe and the capital. The assertion stops the test before a
    // null row is dereferenced.
    ASSERT_NE(g2p().lookupRow("Don’t"), nullptr);
    EXPECT_EQ(g2p().lookupRow("Don’t")->mid, "dˈoʊnt");
    EXPECT_EQ(g2p().lookupRow("dogs"), nullptr);
}

}  // namespace
}  // namespace velomir
