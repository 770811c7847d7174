// The rescorer's candidate searches over hand-made CTC matrices: term by term, word by word, and
// the rescue from the spotter's detections.
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include "Velomir/ASR/Vocabulary/testdata/RescorerFixtures.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace velomir {
namespace {
using R = VocabularyRescorer;
using Range = R::IndexRange;

// The token IDs are the ones heardMatrix places in frames 20 to 23, in the same order. Changing
// either side alone would take away the acoustic support the tests rely on.
CustomVocabularyTerm kubernetes() {
    return CustomVocabularyTerm("Kubernetes", 10.0f, std::nullopt, std::nullopt, std::vector<int>{30, 31, 32, 34});
}

// Terms no word of the transcript resembles, with token ids nothing in the matrix scores.
std::vector<CustomVocabularyTerm> fillers(std::size_t count) {
    // The last letter tells the terms apart, starting at 'a', which gives distinct lowercase names
    // for up to 26 of them.
    std::vector<CustomVocabularyTerm> terms;
    for (std::size_t i = 0; i < count; ++i)
        terms.emplace_back("Zyxwvut" + std::string(1, char('a' + i)), 10.0f, std::nullopt, std::nullopt,
                           std::vector<int>{43, 42});
    return terms;
}

// "cooper netes rocks" as the recognizer timed it, 0.08 s frames; the CTC head heard
// ▁kub er ne tes in frames 20 to 23, under the first two words.
std::vector<TokenTiming> heardTokens() {
    // The heard frames last from 20 × 0.08 = 1.60 s to 24 × 0.08 = 1.92 s, inside the 1.55 to 1.95
    // s covered by the first two words. The third word starts at 2.35 s, well clear of them.
    return {{"\u2581cooper", 1, 1.55, 1.75, 1}, {"\u2581netes", 2, 1.75, 1.95, 1}, {"\u2581rocks", 3, 2.35, 2.85, 1}};
}
CtcDPAlgorithm::Matrix heardMatrix() {
    // The 40 frames reach 3.2 s, past the end of the last word at 2.85 s.
    return testing::ctcMatrix(40, {{20, 30, 0}, {21, 31, 0}, {22, 32, 0}, {23, 34, 0}});
}

// Gives the first record of that origin, or null when there is none. The pointer leads into the
// output's own list, so the output must stay alive while it is used.
const R::CandidateEvidence* withOrigin(const R::CandidateEvidenceOutput& output, R::CandidateOrigin origin) {
    for (const auto& record : output.candidates)
        if (record.origin == origin) return &record;
    return nullptr;
}

// Follows one phrase through the possible endings: replaced, superseded by overlap, rejected by
// the comparison, and returned untouched for lack of input.
TEST(VocabularyRescorerStrategies, TheGluedWordsGiveWayToTheTermTheHeadHeard) {
    testing::LogCapture log("VocabularyRescorer");
    auto rescorer = testing::matrixRescorer(testing::vocabularyOf({kubernetes()}));
    // The log lines checked below are written only in debug mode.
    rescorer.debugMode = true;
    const auto output = rescorer.rescore("cooper netes rocks", heardTokens(), heardMatrix(), 0.08, 4.5f, 0.5, 0.52f);
    EXPECT_EQ(output.text, "Kubernetes rocks");
    EXPECT_TRUE(output.wasModified);
    ASSERT_EQ(output.replacements.size(), 1u);
    EXPECT_EQ(output.replacements[0].originalWord, "cooper netes");
    EXPECT_TRUE(output.detectedTerms.empty());
    const auto lines = log.messages();
    // These values print in their short form, 4.5 and 0.52, while the frame duration has a fixed
    // four decimals.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CBW: 4.5, Margin: 0.5s, MinSimilarity: 0.52"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Frame duration: 0.0800s"), lines.end());

    const auto evidence =
        rescorer.rescoreWithEvidence("cooper netes rocks", heardTokens(), heardMatrix(), 0.08, 4.5f, 0.5, 0.52f);
    EXPECT_EQ(evidence.baseText, "cooper netes rocks");
    EXPECT_EQ(evidence.baseWords, (std::vector<std::string>{"cooper", "netes", "rocks"}));
    const auto* glued = withOrigin(evidence, R::CandidateOrigin::termCentricSingleWord);
    ASSERT_NE(glued, nullptr);
    // The upper bound is excluded: words 0 and 1. In bytes that is 6 + 1 + 5 = 12, with the space
    // between the words included.
    EXPECT_EQ(glued->wordRange, (Range{0, 2}));
    EXPECT_EQ(glued->baseTextUTF8Range, (Range{0, 12}));
    // "coopernetes" has 11 characters and is 4 edits from "kubernetes", which gives about 0.636,
    // above the 0.52 asked for.
    EXPECT_NEAR(glued->similarity, 1 - 4.0f / 11, 1e-4);
    EXPECT_EQ(glued->legacyOutcome, R::LegacyApplicationOutcome::applied);
    // The spotter heard the term over the same words; that candidate lost the overlap.
    const auto* rescued = withOrigin(evidence, R::CandidateOrigin::spotterRescue);
    ASSERT_NE(rescued, nullptr);
    EXPECT_EQ(rescued->legacyOutcome, R::LegacyApplicationOutcome::supersededByOverlap);

    // A boost that can never win: every compared candidate is rejected, the words stay.
    const auto rejected =
        rescorer.rescoreWithEvidence("cooper netes rocks", heardTokens(), heardMatrix(), 0.08, -100.0f, 0.5, 0.52f);
    // Makes sure the loop below has records to check; with an empty list it would pass without
    // testing anything.
    ASSERT_FALSE(rejected.candidates.empty());
    for (const auto& record : rejected.candidates)
        EXPECT_EQ(record.legacyOutcome, R::LegacyApplicationOutcome::rejectedByComparison);
    // Even with every candidate rejected, the text is joined again from the words, so the double
    // space becomes a single one.
    EXPECT_EQ(rescorer.rescore("cooper  netes rocks", heardTokens(), heardMatrix(), 0.08, -100.0f, 0.5, 0.52f).text,
              "cooper netes rocks");
    // No words, or no frames: the transcript as given.
    EXPECT_EQ(rescorer.rescore("cooper  netes", {}, heardMatrix(), 0.08, 4.5f, 0.5, 0.52f).text, "cooper  netes");
    EXPECT_EQ(rescorer.rescore("cooper  netes", heardTokens(), {}, 0.08, 4.5f, 0.5, 0.52f).text, "cooper  netes");
}

// Runs the same input through the word-centric path, first by scanning all terms and then with a
// tree whose search radius is narrower than the scan.
TEST(VocabularyRescorerStrategies, TheWordCentricSearchFindsTheSameTerm) {
    auto rescorer = testing::matrixRescorer(testing::vocabularyOf({kubernetes()}));
    rescorer.useBKTree = true;  // no tree yet: every term is scanned
    const auto output = rescorer.rescore("cooper netes rocks", heardTokens(), heardMatrix(), 0.08, 4.5f, 0.5, 0.52f);
    EXPECT_EQ(output.text, "Kubernetes rocks");
    const auto evidence =
        rescorer.rescoreWithEvidence("cooper netes rocks", heardTokens(), heardMatrix(), 0.08, 4.5f, 0.5, 0.52f);
    // Exactly one record: the glued pair, with no spotter rescue record beside it as in the
    // term-centric run.
    ASSERT_EQ(evidence.candidates.size(), 1u);
    EXPECT_EQ(evidence.candidates[0].origin, R::CandidateOrigin::wordCentric);
    EXPECT_EQ(evidence.candidates[0].wordRange, (Range{0, 2}));
    EXPECT_EQ(evidence.candidates[0].legacyOutcome, R::LegacyApplicationOutcome::applied);

    // The tree searches within 3 edits: "coopernetes" is 4 away, "cubernetes" 1.
    rescorer.bkTree = BKTree(rescorer.vocabulary.terms);
    EXPECT_EQ(rescorer.rescore("cooper netes rocks", heardTokens(), heardMatrix(), 0.08, 4.5f, 0.5, 0.52f).text,
              "cooper netes rocks");
    // One word now spans 1.55 to 1.95 s, so the heard frames still lie under it and only the
    // spelling distance differs from the case above.
    const std::vector<TokenTiming> oneWord = {{"\u2581cubernetes", 1, 1.55, 1.95, 1}, {"\u2581rocks", 3, 2.35, 2.85, 1}};
    EXPECT_EQ(rescorer.rescore("cubernetes rocks", oneWord, heardMatrix(), 0.08, 4.5f, 0.5, 0.52f).text,
              "Kubernetes rocks");
}

// Keeps the order in which the candidates were found, so the comparisons below check order as well
// as content.
std::vector<std::pair<std::string, std::int64_t>> matched(const std::vector<R::CandidateMatch>& candidates) {
    std::vector<std::pair<std::string, std::int64_t>> found;
    for (const auto& candidate : candidates) found.emplace_back(candidate.term.text, candidate.spanLength);
    return found;
}

TEST(VocabularyRescorerStrategies, WordCentricCandidatesAndTheirSearchRadius) {
    auto rescorer = testing::matrixRescorer(testing::vocabularyOf({kubernetes()}));
    // The second argument holds the words that follow. "cooper" alone is too far from the term, so
    // the match comes from gluing on "netis".
    const auto glued = rescorer.findCandidates("cooper", {"netis"}, std::nullopt, 0.5f);
    ASSERT_EQ(glued.size(), 1u);
    EXPECT_EQ(glued[0].spanLength, 2);
    // "coopernetis" is 5 edits away over 11 characters, about 0.545. The square root of the length
    // ratio 10 to 11 lowers that to about 0.520, still just above the 0.5 floor.
    EXPECT_NEAR(glued[0].similarity, (1 - 5.0f / 11) * std::sqrt(10.0f / 11), 1e-4);
    const auto alone = rescorer.findCandidates("cubernetes", {}, std::nullopt, 0.5f);
    ASSERT_EQ(alone.size(), 1u);
    // Equal lengths make the length factor 1, so one edit in ten characters gives a plain 0.9.
    EXPECT_FLOAT_EQ(alone[0].similarity, 0.9f);

    // With the tree, distance 3 and a floor of 0.5: a four-letter word searches within 2 edits,
    // a ten-letter one within 3 (terms of their own floor 0 show every term the search finds).
    auto open = [](const char* text) {
        return CustomVocabularyTerm(text, 10.0f, std::nullopt, std::nullopt, std::vector<int>{1}, 0.0f);
    };
    // From "abcd", "abxy" is 2 edits away and "axyz" 3. From "abcdefghij", "abcdefgxyz" is 3 away
    // and "abcdefwxyz" 4. Each pair thus has one term just inside the radius and one just outside.
    rescorer.vocabulary = testing::vocabularyOf({open("abxy"), open("axyz"), open("abcdefgxyz"), open("abcdefwxyz")});
    rescorer.useBKTree = true;
    // The tree is built from the terms, so it has to be made again after the vocabulary is
    // replaced.
    rescorer.bkTree = BKTree(rescorer.vocabulary.terms);
    EXPECT_EQ(matched(rescorer.findCandidates("abcd", {}, std::nullopt, 0.5f)),
              (std::vector<std::pair<std::string, std::int64_t>>{{"abxy", 1}}));
    // Half of ten letters would allow 5 edits; the distance limit of 3 is what keeps the second
    // term out.
    EXPECT_EQ(matched(rescorer.findCandidates("abcdefghij", {}, std::nullopt, 0.5f)),
              (std::vector<std::pair<std::string, std::int64_t>>{{"abcdefgxyz", 1}}));
}

// Pins both conditions for the rescue: the vocabulary size limit, which includes 10, and the
// configuration switch.
TEST(VocabularyRescorerStrategies, TheSpotterRescueRunsForSmallVocabulariesOnly) {
    struct Row {
        const char* name;
        std::size_t fillers;
        bool rescueEnabled;
        bool rescued;
    };
    // The filler counts are one less than the totals because the real term is added to them: 9 + 1
    // = 10 and 10 + 1 = 11.
    const Row rows[] = {{"10 terms", 9, true, true}, {"11 terms", 10, true, false}, {"switched off", 9, false, false}};
    for (const auto& row : rows) {
        auto terms = fillers(row.fillers);
        terms.insert(terms.begin(), kubernetes());
        auto rescorer = testing::matrixRescorer(testing::vocabularyOf(terms));
        testhub::ScopedEnvironment environment;
        // The variable must be set before the configuration is read from the environment on the
        // next line; a later change would not reach this rescorer.
        environment.set("ORVEL_SPOTTER_RESCUE", row.rescueEnabled ? "on" : "off");
        rescorer.config = R::Config::defaultsFromEnvironment();
        const auto evidence =
            rescorer.rescoreWithEvidence("cooper netes rocks", heardTokens(), heardMatrix(), 0.08, 4.5f, 0.5, 0.52f);
        // Looks only for the rescue's own record, since the term-centric search can find the same
        // words in every row.
        EXPECT_EQ(withOrigin(evidence, R::CandidateOrigin::spotterRescue) != nullptr, row.rescued) << row.name;
    }
}

// Covers the mapping from detection times to words: overlap, unusable input, a neighbour near
// enough, one too far away, and a detection over too many words.
TEST(VocabularyRescorerStrategies, DetectionsMapToTheWordsUnderThem) {
    testing::LogCapture log("VocabularyRescorer");
    auto rescorer = testing::matrixRescorer();
    rescorer.debugMode = true;
    const std::vector<R::WordTiming> words = {{"a", 0.9, 1.1, {}}, {"b", 1.1, 1.6, {}}, {"c", 1.7, 2.0, {}}};
    // "a" ends after 1.0 and "b" starts before 1.4, so both count; "c" starts at 1.7 and ends the
    // search.
    EXPECT_EQ(rescorer.detectionWordIndices(words, 1.0, 1.4, 0.5), (R::WordIndices{0, 1}));
    EXPECT_EQ(rescorer.detectionWordIndices(words, 1.4, 1.0, 0.5), R::WordIndices{});
    EXPECT_EQ(rescorer.detectionWordIndices({}, 1.0, 1.4, 0.5), R::WordIndices{});
    // The middle of the detection is 1.2. "near" has its middle at 0.8, so it is 0.40 away and
    // within the 0.5 limit.
    const std::vector<R::WordTiming> apart = {{"near", 0.7, 0.9, {}}, {"far", 2.0, 2.2, {}}};
    EXPECT_EQ(rescorer.detectionWordIndices(apart, 1.0, 1.4, 0.5), (R::WordIndices{0}));
    // "before" has its middle at 0.6, which is 0.60 from 1.2 and over the limit, so no word is
    // used.
    const std::vector<R::WordTiming> pause = {{"before", 0.5, 0.7, {}}, {"after", 2.0, 2.2, {}}};
    EXPECT_EQ(rescorer.detectionWordIndices(pause, 1.0, 1.4, 0.5), R::WordIndices{});
    // Comparing the whole list also shows that the overlapping, reversed and empty cases logged
    // nothing.
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{
                  "  [SPOTTER-RESCUE] detection 1.00\u20131.40s overlaps no word; using nearest 'near' (0.40s away)",
                  "  [SPOTTER-RESCUE] detection 1.00\u20131.40s overlaps no word; nearest 'before' is 0.60s away "
                  "(> 0.50s), skipped"}));

    // A detection over five words is not rescued.
    rescorer.vocabulary = testing::vocabularyOf({kubernetes()});
    std::vector<R::WordTiming> five;
    // Five words of 0.06 s each run from 1.60 to 1.90 s, so all of them fall under the heard
    // frames, one more than the rescue accepts.
    for (int i = 0; i < 5; ++i) five.push_back({"w" + std::to_string(i), 1.6 + 0.06 * i, 1.66 + 0.06 * i, {}});
    std::vector<R::PendingReplacement> pending;
    R::EvidenceCollector evidence;
    rescorer.spotterRescue(heardMatrix(), five, 0.08, 4.5f, 0.5, rescorer.allVocabularyForms(), pending, &evidence);
    EXPECT_TRUE(pending.empty());
    // No evidence either: the detection is dropped before it is proposed, so it never counts as a
    // compared candidate.
    EXPECT_TRUE(evidence.candidates.empty());
}

}  // namespace
}  // namespace velomir
