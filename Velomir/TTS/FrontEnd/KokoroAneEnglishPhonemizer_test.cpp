#include "Velomir/TTS/FrontEnd/KokoroAneEnglishPhonemizer.hpp"

#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/TTS/FrontEnd/testdata/FrontEndTestdata.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velomir {
namespace {

using Words = std::vector<std::string>;

// The fixture lexicon with every token allowed, a G2P model that answers "<" + word + ">" (or
// nothing for words in `unknownToG2P`) and records what it was asked.
struct Phonemizer {
    Phonemizer() {
        LexiconAssetCache cache;
        cache.ensureLoaded(testing::frontEndTestdata("lexicon"), {"h", "ə", "l", "ˈ", "o", "ʊ", "w", "ɜ", "ɹ", "d", "k", "æ",
                                                                  "t", "b", "ʌ", "s", "e", "ɪ", "ɛ", "n", "i", "j", "u"});
        auto lexicons = cache.lexicons();
        value.wordToPhonemes = std::move(lexicons.wordToPhonemes);
        value.caseSensitiveWordToPhonemes = std::move(lexicons.caseSensitiveWordToPhonemes);
        value.allowedPunctuation = {",", ".", "!"};
        value.g2p = [this](const std::string& word) -> std::optional<std::vector<std::string>> {
            asked.push_back(word);
            if (word == "broken") throw std::runtime_error("the model broke");
            if (std::find(unknownToG2P.begin(), unknownToG2P.end(), word) != unknownToG2P.end()) return std::nullopt;
            return std::vector<std::string>{"<", word, ">"};
        };
    }
    std::string operator()(std::string_view text) { return value.phonemize(text); }
    KokoroAneEnglishPhonemizer value;
    Words asked;
    Words unknownToG2P;
};

std::string failureOf(Phonemizer& phonemizer, std::string_view text) {
    try {
        phonemizer(text);
        return "";
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(std::string(error.what()), "KokoroAne input processing failed: " + error.message());
        return error.message();
    }
}

TEST(KokoroAneEnglishPhonemizer, GluesAllowedPunctuationToTheWordBeforeAndDropsTheRest) {
    Phonemizer phonemize;
    EXPECT_EQ(phonemize("hello, world."), "həlˈoʊ, wˈɜɹld.");
    EXPECT_EQ(phonemize(", hello; world!"), ", həlˈoʊ wˈɜɹld!");
    EXPECT_EQ(phonemize("  hello\n\tworld  "), "həlˈoʊ wˈɜɹld");
    EXPECT_TRUE(phonemize.asked.empty());
    EXPECT_EQ(failureOf(phonemize, " \n\t "), "(empty input)");
    EXPECT_EQ(failureOf(phonemize, "  ;; ?  "), "produced no phonemes for input ';; ?'");
}

TEST(KokoroAneEnglishPhonemizer, SpellsInitialismsByLetterNames) {
    Phonemizer phonemize;
    EXPECT_EQ(phonemize("US"), "ˈju ˈɛs");         // always by letters, though the lexicon knows "us"
    EXPECT_EQ(phonemize("us"), "ˈʌs");
    EXPECT_EQ(phonemize("NASA"), "ˈɛn ˈeɪ ˈɛs ˈeɪ");  // unknown, 2 to 5 capitals
    EXPECT_EQ(phonemize("CAT"), "kˈæt");            // the lexicon's reading stands
    EXPECT_EQ(phonemize("NASAAA"), "<nasaaa>");     // six capitals go to the G2P model, by key
    EXPECT_EQ(phonemize.asked, (Words{"nasaaa"}));

    Phonemizer withoutLetters;
    withoutLetters.value.caseSensitiveWordToPhonemes.clear();
    testing::LogCapture log("KokoroAneEnglishPhonemizer");
    EXPECT_EQ(withoutLetters("US"), "ˈʌs");
    EXPECT_EQ(log.messages(), (Words{"Letter-name override 'US' unspellable (missing per-letter lexicon entries); "
                                     "falling back to the bundled pronunciation"}));
}

TEST(KokoroAneEnglishPhonemizer, BuildsPossessivesAndHyphenatedWordsFromTheirParts) {
    Phonemizer phonemize;
    EXPECT_EQ(phonemize("cat's"), "kˈæts");        // voiceless: s
    EXPECT_EQ(phonemize("bus's"), "bˈʌsᵻz");       // sibilant: ᵻz
    EXPECT_EQ(phonemize("world's"), "wˈɜɹldz");    // otherwise: z
    EXPECT_EQ(phonemize("cat\u2019s"), "kˈæts");   // a curly apostrophe is the plain one
    EXPECT_EQ(phonemize("hello-world"), "həlˈoʊ wˈɜɹld");
    EXPECT_EQ(phonemize("hello-world's"), "həlˈoʊ wˈɜɹldz");
    EXPECT_TRUE(phonemize.asked.empty());
    // The base of a possessive never goes to the G2P model: the whole word does, by its key.
    EXPECT_EQ(phonemize("dog's"), "<dog's>");
    // A hyphen part no lexicon knows goes to the G2P model; when it yields nothing, so does the
    // whole word, under its key without hyphens.
    EXPECT_EQ(phonemize("hello-there"), "həlˈoʊ <there>");
    phonemize.asked.clear();
    phonemize.unknownToG2P = {"xyz", "helloxyz"};
    EXPECT_EQ(failureOf(phonemize, "hello-xyz"), "produced no phonemes for input 'hello-xyz'");
    EXPECT_EQ(phonemize.asked, (Words{"xyz", "helloxyz"}));
}

TEST(KokoroAneEnglishPhonemizer, TheCustomLexiconComesFirstAndEmptyEntriesCountAsFound) {
    Phonemizer phonemize;
    phonemize.value.customLexicon = {{"hello", "hɛˈloʊ"}, {"US", "ʌs"}};
    EXPECT_EQ(phonemize("Hello US"), "hɛˈloʊ ʌs");  // "Hello" by its key
    // "hello" stands in the case-sensitive map with no token left: found and empty, so the
    // lower map is not consulted and the word goes on to the G2P model.
    Phonemizer emptied;
    emptied.value.caseSensitiveWordToPhonemes["hello"] = {};
    EXPECT_EQ(emptied("hello"), "<hello>");
}

TEST(KokoroAneEnglishPhonemizer, ApostrophesStayInsideWordsAndBeginOnlyTheKnownShortForms) {
    EXPECT_EQ(KokoroAneEnglishPhonemizer::tokenizeForPhonemes("don't 'twas 'Tis 'hello cats' x-ray, ok"),
              (Words{"don't", "'twas", "'Tis", "'", "hello", "cats", "'", "x-ray", ",", "ok"}));
    EXPECT_EQ(KokoroAneEnglishPhonemizer::lexiconKey("Don't-Stop2!"), "don'tstop2");
}

TEST(KokoroAneEnglishPhonemizer, AG2PFailureEndsTheWholeCallAndNothingIsLoggedAndDropped) {
    Phonemizer phonemize;
    testing::LogCapture log("KokoroAneEnglishPhonemizer");
    EXPECT_THROW(phonemize("hello broken world"), std::runtime_error);
    phonemize.unknownToG2P = {"zork"};
    EXPECT_EQ(phonemize("hello zork"), "həlˈoʊ");
    EXPECT_EQ(log.messages(), (Words{"G2P failed on word 'broken': the model broke",
                                     "G2P returned nil for word 'zork' \u2014 skipping"}));
}

}  // namespace
}  // namespace velomir
