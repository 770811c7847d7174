// Custom vocabulary terms as piece forms in a trie: the guards, the bonuses, the fresh starts and
// the pieces that continue a term the recent text has begun.
#include "Velomir/ASR/Streaming/Nemotron/NemotronVocabularyBias.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using Candidate = NemotronVocabularyBias::Candidate;

// A vocabulary of the pieces of Torvik and a few others, with the blank and a tag.
const std::map<std::int64_t, std::string>& vocabulary() {
    static const std::map<std::int64_t, std::string> pieces = {
        {0, "\u2581t"}, {1, "\u2581to"}, {2, "rv"},      {3, "ik"},        {4, "<blank>"},
        {5, "<en>"},    {6, "\u2581new"}, {7, "\u2581york"}, {8, "\u2581To"}, {9, "\u6771\u4eac"}};
    return pieces;
}

CustomVocabularyTerm term(std::string text, std::optional<float> weight = std::nullopt,
                          std::optional<std::vector<std::string>> aliases = std::nullopt) {
    return CustomVocabularyTerm(std::move(text), weight, std::move(aliases));
}

TEST(NemotronVocabularyBias, PieceFormsAreLowerCaseComposedAndMarkedAtWordStarts) {
    EXPECT_EQ(NemotronVocabularyBias::pieceForm("New York"), U"\u2581new\u2581york");
    EXPECT_EQ(NemotronVocabularyBias::pieceForm("\u6771\u4eac Tower"), U"\u6771\u4eactower");  // CJK first: no marks
    // Blanks around, a decomposed é: one mark, no blanks, the composed letter.
    EXPECT_EQ(NemotronVocabularyBias::pieceForm("  Cafe\u0301 \t"), U"\u2581caf\u00e9");
    EXPECT_EQ(NemotronVocabularyBias::pieceForm(""), U"");
}

TEST(NemotronVocabularyBias, KeepsFormsLongEnoughAndTermsOfAPositiveBonus) {
    EXPECT_FALSE(NemotronVocabularyBias::longEnough("AI"));
    EXPECT_FALSE(NemotronVocabularyBias::longEnough(" A I "));
    EXPECT_TRUE(NemotronVocabularyBias::longEnough("\u6771\u4eac"));
    EXPECT_TRUE(NemotronVocabularyBias::longEnough("New York"));
    EXPECT_TRUE(NemotronVocabularyBias::longEnough("e\u0301te\u0301"));  // three clusters of five scalars
    EXPECT_FALSE(NemotronVocabularyBias::longEnough("e\u0301e\u0301"));

    EXPECT_FALSE(NemotronVocabularyBias::make({term("AI")}, vocabulary()));
    EXPECT_FALSE(NemotronVocabularyBias::make({term("Torvik", 0.0f), term("Torvik", -2.0f)}, vocabulary()));
    // A dropped text keeps its long enough alias.
    EXPECT_TRUE(NemotronVocabularyBias::make({term("NY", std::nullopt, std::vector<std::string>{"New York"})}, vocabulary()));
    EXPECT_TRUE(NemotronVocabularyBias::make({term("\u6771\u4eac")}, vocabulary()));
}

TEST(NemotronVocabularyBias, AWeightAboveSixIsTheDefaultBonus) {
    const auto bias = NemotronVocabularyBias::make({term("Torvik", 10.0f), term("New York", 6.0f)}, vocabulary());
    ASSERT_TRUE(bias);
    auto copy = *bias;
    EXPECT_EQ(copy.currentCandidates(), (std::vector<Candidate>{{1, 4.5f}, {6, 6.0f}, {8, 4.5f}}));
    // Two terms reaching one token: the larger bonus.
    auto shared = *NemotronVocabularyBias::make({term("Torvik", 2.0f), term("Tor", 3.0f)}, vocabulary());
    EXPECT_EQ(shared.currentCandidates(), (std::vector<Candidate>{{1, 3.0f}, {8, 3.0f}}));
}

TEST(NemotronVocabularyBias, FollowsTheEmittedTextThroughATerm) {
    auto bias = *NemotronVocabularyBias::make({term("Torvik")}, vocabulary());
    // "▁to" starts Torvik; "▁t" is one letter after the mark; "▁To" lower-cases to "▁to" too.
    const std::vector<Candidate> freshStarts{{1, 4.5f}, {8, 4.5f}};
    EXPECT_EQ(bias.currentCandidates(), freshStarts);
    bias.observe(1);
    EXPECT_EQ(bias.currentCandidates(), (std::vector<Candidate>{{1, 4.5f}, {2, 4.5f}, {8, 4.5f}}));
    // The blank, a tag and an unknown id leave the tail and the list as they are.
    const auto* before = &bias.currentCandidates();
    for (const std::int64_t id : {4, 5, 99}) bias.observe(id);
    EXPECT_EQ(&bias.currentCandidates(), before);
    EXPECT_EQ(bias.tail(), U"\u2581to");
    bias.observe(2);
    EXPECT_EQ(bias.currentCandidates(), (std::vector<Candidate>{{1, 4.5f}, {3, 4.5f}, {8, 4.5f}}));
    bias.observe(3);  // the term is complete: only the fresh starts
    EXPECT_EQ(bias.currentCandidates(), freshStarts);
    // The tail keeps at most the longest form (7 scalars).
    EXPECT_EQ(bias.tail(), U"\u2581torvik");
    bias.observe(2);
    EXPECT_EQ(bias.tail(), U"orvikrv");
    bias.reset();
    EXPECT_EQ(bias.tail(), U"");
    EXPECT_EQ(bias.currentCandidates(), freshStarts);
}

TEST(NemotronVocabularyBias, AWordInsideAFormIsContinuedAcrossItsMark) {
    auto bias = *NemotronVocabularyBias::make({term("New York")}, vocabulary());
    EXPECT_EQ(bias.currentCandidates(), (std::vector<Candidate>{{6, 4.5f}}));
    bias.observe(6);
    EXPECT_EQ(bias.currentCandidates(), (std::vector<Candidate>{{6, 4.5f}, {7, 4.5f}}));
}

}  // namespace
}  // namespace velomir
