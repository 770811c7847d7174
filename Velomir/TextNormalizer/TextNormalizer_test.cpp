/*
 * Checks the masking step by itself through protectWords, then whole normalizations through the
 * library. Small table and context taggers decide which words count as nouns, so the expected
 * masks do not depend on a language model. The tests on shared() fix what happens when no word is
 * masked.
 */
#include "Velomir/TextNormalizer/TextNormalizer.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using naturallanguage::LexicalClass;

naturallanguage::TableLexicalClassTagger taggerWith(std::initializer_list<std::pair<const char*, LexicalClass>> words) {
    naturallanguage::TableLexicalClassTagger tagger;
    for (const auto& [word, lexicalClass] : words) tagger.add(word, lexicalClass);
    return tagger;
}

TEST(TextNormalizer, KeepsSymbolWordsUsedAsWords) {
    const auto tagger = taggerWith({{"period", LexicalClass::noun}, {"dash", LexicalClass::particle}});
    const TextNormalizer normalizer(tagger);
    EXPECT_EQ(normalizer.normalizeSentence("the period of time"), "the period of time");
    EXPECT_EQ(normalizer.normalizeSentence("the  period of  five dollars"), "the period of $5");
    EXPECT_EQ(normalizer.protectWords("a period and a period").text, "a \uE000 and a \uE001");
    // One word is never masked; a word of another class is left to the library.
    EXPECT_EQ(normalizer.normalizeSentence("period"), ".");
    // The word is asked about, but a particle is not one of the four content classes.
    EXPECT_EQ(normalizer.protectWords("a dash").placeholders.size(), 0u);
    // Only a whole word is looked up: "periodic" is no place to ask about "period".
    EXPECT_EQ(normalizer.protectWords("periodic period").text, "periodic \uE000");
    // Without a protected word the text goes on untouched.
    EXPECT_EQ(normalizer.protectWords("a  b ").text, "a  b ");
}

// A tagger that reads the sentence: a noun after "the", a particle elsewhere.
class ContextTagger final : public naturallanguage::LexicalClassTagger {
public:
    // The answer depends on what stands before the offset, so a wrong offset changes the class.
    std::optional<LexicalClass> lexicalClassAt(std::string_view text, std::size_t offset) const override {
        return text.substr(0, offset).ends_with("the ") ? LexicalClass::noun : LexicalClass::particle;
    }
};

TEST(TextNormalizer, AsksTheTaggerAboutEachWordWhereItStands) {
    const ContextTagger tagger;
    const TextNormalizer normalizer(tagger);
    // The first "period" is at offset 0 with nothing before it; the second is at 11, after "period
    // the ", and so is a noun.
    EXPECT_EQ(normalizer.protectWords("period the period").text, "period the \uE000");
    EXPECT_EQ(normalizer.protectWords("the period a period").text, "the \uE000 a period");
}

TEST(TextNormalizer, PassesEveryTextOnWithTheSystemTagger) {
    // The same sentence keeps its word with the table tagger above; here nothing is masked and the
    // library turns it into a full stop.
    EXPECT_EQ(TextNormalizer::shared().normalizeSentence("the period of time"), "the . of time");
    // With spans of one token "five dollars" is never seen as a whole, so just the number is
    // rewritten.
    EXPECT_EQ(TextNormalizer::shared().normalizeSentence("five dollars", 1), "5 dollars");
    EXPECT_EQ(TextNormalizer::shared().normalize("five dollars"), "$5");
    EXPECT_EQ(TextNormalizer::shared().version(), "0.3.0");
    EXPECT_EQ(TextNormalizer::shared().tnNormalizeSentence("I paid $5"), "I paid five dollars");
}

TEST(TextNormalizer, MasksTheWordsAfterANulAsTheLibraryReadsThem) {
    const auto tagger = taggerWith({{"period", LexicalClass::noun}});
    const TextNormalizer normalizer(tagger);
    // The explicit length, 10 + 1 + 15 = 26, is needed because building a string from a plain
    // literal would stop at the NUL. "period" must be recognized as a word of its own although no
    // space follows it.
    EXPECT_EQ(normalizer.normalizeSentence(std::string("the period\0of five dollars", 26)), "the period of $5");
    EXPECT_EQ(normalizer.normalize(std::string("five\0dollars", 12)), "$5");
}

TEST(TextNormalizer, RewritesARecognitionResult) {
    ASRResult result{"i paid five dollars", 0.5f, 2, 0.1, std::vector<TokenTiming>{{"▁i", 3, 0, 0.2, 0.9f}},
                     ASRPerformanceMetrics{}, std::vector<std::string>{"x"}, std::nullopt};
    const ASRResult rewritten = TextNormalizer::shared().normalize(result);
    // Copying the input and changing two fields makes the comparison cover the rest, token timings
    // included, as unchanged.
    ASRResult expected = result;
    expected.text = "i paid $5";
    expected.performanceMetrics.reset();
    EXPECT_EQ(rewritten, expected);

    result.text = "hello there";
    // The metrics are still set in `result`, so equality shows that they survive when the text
    // does not change.
    EXPECT_EQ(TextNormalizer::shared().normalize(result), result);
}

TEST(TextNormalizer, EditsTheRules) {
    const TextNormalizer& normalizer = TextNormalizer::shared();
    // The rules are shared by the whole process, so the count of 1 below holds only after
    // clearing.
    normalizer.clearRules();
    normalizer.addRule("My Company", "AcMe Corp");
    EXPECT_EQ(normalizer.ruleCount(), 1u);
    // The spoken form is matched without regard to case, while the written form is inserted
    // exactly as given.
    EXPECT_EQ(normalizer.normalizeSentence("at my company"), "at AcMe Corp");
    EXPECT_TRUE(normalizer.removeRule("MY COMPANY"));
    // Removing the rule a second time reports false, since nothing is left to remove.
    EXPECT_FALSE(normalizer.removeRule("my company"));
    EXPECT_EQ(normalizer.ruleCount(), 0u);
}

}  // namespace
}  // namespace velomir
