/*
 * Loads small lexicon files from the test data and checks the joined pronunciations, the optional
 * members and the error raised for files of another shape or kind. The decoder is also fed JSON
 * literals directly, and the script test has its own table of texts. File failures are compared by
 * the start of their message, since the reason after it comes from whatever threw.
 */
#include "Velomir/TTS/FrontEnd/KokoroAneLexicon.hpp"

#include "Velomir/Foundation/testdata/HostileFiles.hpp"
#include "Velomir/TTS/FrontEnd/testdata/FrontEndTestdata.hpp"
#include "tools/testhub/TestSupport.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using testing::frontEndTestdata;

// Gives the message of a failed load, or an empty string when the load succeeds. The prefix
// comparisons in the callers then fail on the empty string, so an unexpected success cannot pass
// unnoticed.
std::string loadFailure(const std::string& relative) {
    try {
        KokoroAneLexicon::load(frontEndTestdata("language-lexicons/" + relative));
        return "";
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::inputProcessingFailed);
        return error.what();
    }
}

TEST(KokoroAneLexiconTest, TokensAreJoinedAndTheAspiratedHWordsCollapse) {
    const auto french = KokoroAneLexicon::load(frontEndTestdata("language-lexicons/fr_lexicon_cache.json"));
    EXPECT_EQ(french.lower().at("bonge"), "b\u0254\u0303\u0292");  // bɔ̃ʒ
    EXPECT_EQ(french.lower().at("bonjour"), "b\u0254\u0303\u0292u\u0281");
    EXPECT_EQ(french.caseSensitive().at("Paris"), "pa\u0281i");
    // Comparing as sets makes the order in the file irrelevant and leaves no room for a repeated
    // word.
    EXPECT_EQ(french.hAspireWords(), (std::unordered_set<std::string>{"haricot", "hibou"}));

    const auto spanish = KokoroAneLexicon::load(frontEndTestdata("language-lexicons/es_lexicon_cache.json"));
    EXPECT_EQ(spanish.lower().at("bueno"), "bw\u02C8eno");
    EXPECT_EQ(spanish.lower().at("nada"), "");  // no tokens: an empty pronunciation
    EXPECT_EQ(spanish.caseSensitive().size(), 1u);
    EXPECT_TRUE(spanish.hAspireWords().empty());
}

TEST(KokoroAneLexiconTest, OnlyLowerIsRequired) {
    const auto lexicon = KokoroAneLexicon::load(frontEndTestdata("language-lexicons/only-lower/fr_lexicon_cache.json"));
    EXPECT_EQ(lexicon.lower().at("oui"), "wi");
    EXPECT_TRUE(lexicon.caseSensitive().empty());
    EXPECT_TRUE(lexicon.hAspireWords().empty());
    EXPECT_TRUE(KokoroAneLexicon::empty().lower().empty());
    // Equal addresses show that the empty lexicon is one shared object and not a fresh copy for
    // each call.
    EXPECT_EQ(&KokoroAneLexicon::empty(), &KokoroAneLexicon::empty());
}

TEST(KokoroAneLexiconTest, AnyOtherShapeFailsTheWholeFileNamingOnlyItsName) {
    const std::string prefix = "KokoroAne input processing failed: Failed to load lexicon cache ";
    // rfind with position 0 can only match at the very start, so a result of 0 means "begins with"
    // and needs no search through the rest of the text.
    EXPECT_EQ(loadFailure("bad/fr_lexicon_cache.json").rfind(prefix + "fr_lexicon_cache.json: ", 0), 0u);
    EXPECT_EQ(loadFailure("no-lower/es_lexicon_cache.json").rfind(prefix + "es_lexicon_cache.json: ", 0), 0u);
    const auto missing = loadFailure("missing/es_lexicon_cache.json");
    EXPECT_EQ(missing.rfind(prefix + "es_lexicon_cache.json: ", 0), 0u);
    // The folder must not show up anywhere in the message, including the reason taken over from
    // the read error.
    EXPECT_EQ(missing.find("language-lexicons"), std::string::npos) << missing;

    // Each literal breaks one rule: a table given as an array, a number as a token, a list given
    // as text, a null in the list, an array at the top, an unclosed object, and text in place of
    // the required table.
    for (const auto* json : {R"({"lower": {"a": ["x"]}, "caseSensitive": []})", R"({"lower": {"a": [1]}})",
                             R"({"lower": {}, "hAspire": "haricot"})", R"({"lower": {}, "hAspire": [null]})",
                             R"(["lower"])", R"({"lower": {})", R"({"lower": "bonjour"})"})
        EXPECT_ANY_THROW(KokoroAneLexicon::Payload::decode(json)) << json;
    // An unknown member is ignored whatever its type, and an empty "lower" is enough.
    EXPECT_NO_THROW(KokoroAneLexicon::Payload::decode(R"({"lower": {}, "other": 5})"));

    // A pipe, a device, a folder or a file past the bound: refused before it is read.
    testhub::TemporaryFolder folder;
    // The size bound is handed over so that the oversized case is built from the same constant
    // that the loader enforces.
    for (const auto& hostile :
         testing::hostileFiles(folder.path(), "fr_lexicon_cache.json", KokoroAneLexicon::maximumFileBytes, "{")) {
        // The failure is recorded without leaving the loop, so one kind that is read does not hide
        // the results of the kinds after it.
        try {
            KokoroAneLexicon::load(hostile.path);
            ADD_FAILURE() << hostile.kind << " was read";
        } catch (const KokoroAneError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(prefix + "fr_lexicon_cache.json: ", 0), 0u) << hostile.kind;
        }
    }
}

TEST(KokoroAneLexiconTest, NonLatinScriptIsAnythingOutsideLatinPhoneticAndPunctuation) {
    struct Row {
        const char* text;
        bool nonLatin;
    };
    // The rows sit on the edges of the ranges: U+00BF lies just below U+00C0, U+0410 is Cyrillic
    // just past the Greek block, and U+007F follows the accepted '~' at 0x7E. A tab, a line break
    // and a digit each make an otherwise Latin text count as non-Latin.
    for (const Row& row : {Row{"", false}, Row{"\u00C9lan, \u0283a!", false},
                           Row{"\u00ABs\u00ED\u00BB \u2014 \u201Cok\u201D", false}, Row{"\u1D00\u2039\u203A", false},
                           Row{"a1", true}, Row{"a\tb", true}, Row{"\u304B\u306A", true}, Row{"line\n", true},
                           Row{"\u00BF", true}, Row{"\u0410", true}, Row{"~\u007F", true}}) {
        EXPECT_EQ(containsNonLatinScript(row.text), row.nonLatin) << row.text;
        EXPECT_EQ(containsNonPhonemeCharacters(row.text), row.nonLatin) << row.text;
    }
}

}  // namespace
}  // namespace velomir
