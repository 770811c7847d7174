// The StyleTTS2 phonemizer with a scripted G2P model and a small lexicon: the resolution order
// (letter-name overrides, the lexicon, short acronyms, G2P), words passed through, the failure
// when nothing resolves, and the diphthong symbols.
#include "Velomir/TTS/FrontEnd/StyleTTS2Phonemizer.hpp"

#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct ScriptedG2P {
    std::vector<std::string> asked;
    std::map<std::string, std::vector<std::string>> answers;
    bool throws = false;
};

class StyleTTS2PhonemizerTest : public ::testing::Test {
protected:
    StyleTTS2Phonemizer phonemizer(WordPhonemes lower, WordPhonemes caseSensitive) {
        return {AppLogger("StyleTTS2Phonemizer"), std::move(lower), std::move(caseSensitive),
                [this](const std::string& word) -> std::optional<std::vector<std::string>> {
                    g2p.asked.push_back(word);
                    if (g2p.throws) throw std::runtime_error("model broke");
                    const auto found = g2p.answers.find(word);
                    if (found == g2p.answers.end()) return std::nullopt;
                    return found->second;
                }};
    }
    StyleTTS2Phonemizer withLexicon() {
        return phonemizer({{"hello", {"h", "\u0259", "l", "O"}}, {"nasa", {"n", "\u00E6", "s", "\u0259"}},
                           {"hey", {"h", "A"}}},
                          {{"A", {"A"}}, {"I", {"I"}}, {"B", {"b", "i"}}, {"C", {"s", "i"}}});
    }
    ScriptedG2P g2p;
    testing::LogCapture log{"StyleTTS2Phonemizer"};
};

TEST_F(StyleTTS2PhonemizerTest, BlankTextGivesNothingAndPunctuationStands) {
    const auto p = withLexicon();
    EXPECT_EQ(p.phonemize("   "), "");
    EXPECT_THAT(log.messages(), IsEmpty());
    EXPECT_EQ(p.phonemize("!!!"), "! ! !");  // each mark a token of its own
    EXPECT_THAT(g2p.asked, IsEmpty());
}

TEST_F(StyleTTS2PhonemizerTest, ResolvesWordsInOrder) {
    g2p.answers = {{"ABCDEF", {"\u0251", "b"}}, {"one", {"w", "\u028C", "n"}}, {"world", {"w", "\u025D", "l", "d"}}};
    const auto p = withLexicon();
    EXPECT_EQ(p.phonemize("Hello, world!"), "h\u0259lo\u028A , w\u025Dld !");
    EXPECT_EQ(p.phonemize("NASA"), "n\u00E6s\u0259");      // the lexicon's word, not its letters
    EXPECT_EQ(p.phonemize("ABC"), "e\u026A bi si");        // a short acronym by letter names
    EXPECT_EQ(p.phonemize("AI"), "e\u026A a\u026A");       // the override
    EXPECT_EQ(p.phonemize("hey"), "he\u026A");
    EXPECT_THAT(g2p.asked, ElementsAre("world"));
    // Six letters go to the model; a code's digits are read as words first ("A1" is "A one").
    EXPECT_EQ(p.phonemize("ABCDEF A1"), "\u0251b e\u026A w\u028Cn");
    EXPECT_THAT(g2p.asked, ElementsAre("world", "ABCDEF", "one"));
}

TEST_F(StyleTTS2PhonemizerTest, MissingLetterNamesAndEmptyEntriesFallThrough) {
    g2p.answers = {{"US", {"\u028C", "s"}}, {"Nasa", {"n", "\u0251"}}};
    const auto p = phonemizer({{"nasa", {"n", "\u00E6"}}}, {{"Nasa", {}}, {"A", {"A"}}});
    EXPECT_EQ(p.phonemize("US"), "\u028Cs");
    EXPECT_THAT(log.messages(), ::testing::Contains("Letter-name override 'US' unspellable (missing per-letter lexicon "
                                                    "entries); falling back to the bundled pronunciation"));
    EXPECT_EQ(p.phonemize("Nasa"), "n\u0251");  // the empty case-sensitive entry hides the lower one
    EXPECT_THAT(g2p.asked, ElementsAre("US", "Nasa"));
}

TEST_F(StyleTTS2PhonemizerTest, UnresolvedWordsPassAsLettersAndAllMissedFails) {
    g2p.answers = {{"go", {"\u0261", "O"}}};
    const auto p = phonemizer({}, {});
    EXPECT_EQ(p.phonemize("(go) WAY"), "( \u0261o\u028A ) WAY");  // graphemes keep their A, O, I, Y, W
    EXPECT_THAT(g2p.asked, ElementsAre("(", "go", ")", "WAY"));
    EXPECT_THAT(log.messages(), ::testing::Contains("G2P returned nil for 'WAY'; passing graphemes"));

    const std::string text = "  zzz qqq xxx vvv kkk jjj ppp www yyy bbb nnn mmm";
    try {
        p.phonemize(text);
        FAIL() << "no error";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::phonemizationFailed);
        EXPECT_EQ(std::string(error.what()), "StyleTTS2 phonemization failed: no words resolved by lexicon or G2P "
                                             "(input='" + text.substr(0, 40) + "')");
    }
    g2p.throws = true;
    EXPECT_THROW(p.phonemize("go"), StyleTTS2Error);
    EXPECT_THAT(log.messages(), ::testing::Contains("G2P failed for 'go': model broke; passing graphemes"));
}

TEST_F(StyleTTS2PhonemizerTest, SplitsWordsAndKeysTheLexicon) {
    EXPECT_THAT(StyleTTS2Phonemizer::splitWords("don't-stop! U.S.\n42"),
                ElementsAre("don't-stop", "!", "U", ".", "S", ".", "42"));
    EXPECT_EQ(StyleTTS2Phonemizer::lexiconKey("Well-known"), "wellknown");
    EXPECT_EQ(StyleTTS2Phonemizer::lexiconKey("Caf\u00E9's."), "caf\u00E9's");
    EXPECT_EQ(StyleTTS2Phonemizer::expandDiphthongs("AOIYWx"), "e\u026Ao\u028Aa\u026A\u0254\u026Aa\u028Ax");
}

}  // namespace
}  // namespace velomir
