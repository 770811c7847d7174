// The rescorer's decisions: the similarity gates, the CTC comparison, evidence, the selection of
// non-overlapping replacements and their application.
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include "Velomir/ASR/Vocabulary/testdata/RescorerFixtures.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace velomir {
namespace {
using R = VocabularyRescorer;
using Range = R::IndexRange;
// Stands for the score of an original phrase that could not be scored at all; any finite term
// score beats it.
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

// Debug mode is on because the tests compare the logged lines. Adaptive thresholds are off so that
// the boost applied is exactly the 4.5 passed in, whatever the token count; the one test that
// needs scaling turns them back on.
R rescorer(bool withTokenizer = true) {
    auto made = testing::matrixRescorer({}, withTokenizer);
    made.debugMode = true;
    made.config.useAdaptiveThresholds = false;
    return made;
}

// Each cell is a frame row, a token id and the log-probability put there, so {23, 30, -2} gives
// token 30 a score of -2 at row 23.
CtcDPAlgorithm::Matrix matrix(std::size_t frames, std::initializer_list<std::tuple<std::size_t, int, float>> cells) {
    return testing::ctcMatrix(frames, cells);
}

// The span follows from the phrase: words are counted as spaces plus one, so "Cooper nettis"
// covers words 0 and 1. The times default to 1.00-1.50 s, the span that the row numbers in the
// tests below are chosen for.
R::CTCMatchCandidate candidate(const std::string& phrase, const std::string& term, std::vector<int> tokens,
                               double start = 1.0, double end = 1.5) {
    R::CTCMatchCandidate made;
    made.origin = R::CandidateOrigin::termCentricSingleWord;
    made.originalPhrase = phrase;
    made.vocabTerm = term;
    made.vocabTokens = std::move(tokens);
    made.similarity = 0.7f;
    made.spanLength = std::int64_t(std::count(phrase.begin(), phrase.end(), ' ') + 1);
    for (std::int64_t i = 0; i < made.spanLength; ++i) made.spanIndices.push_back(i);
    made.spanStartTime = start;
    made.spanEndTime = end;
    return made;
}

// Compares whole lines, so the indentation and the two-decimal rounding of a log message are part
// of what the tests pin down.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Checks the window, the boost and the strict comparison together. The raw term score of -2 plus
// 4.5 gives 2.5, which beats -6.4 but not an equal 2.5. In the first row the zeros at rows 5 and
// 24 act as tripwires: a window reaching one row too far on either side would find 0 instead of
// -2, and the raw score check would fail.
TEST(VocabularyRescorerComparison, TheBoostedTermMustBeatTheWordsInsideTheWidenedSpan) {
    struct Row {
        const char* name;
        CtcDPAlgorithm::Matrix logProbs;
        bool replaces;
        std::string reason;
    };
    // Frame 0.08 s, margin 0.5 s, span 1.00-1.50 s: rows 6 ..< 24. The term (▁kub, 30) scores -2
    // inside, 0 just outside at rows 5 and 24; the word "k" (28) scores -6.4 or 2.5 inside.
    const Row rows[] = {
        {"replaced", matrix(40, {{5, 30, 0}, {24, 30, 0}, {23, 30, -2}, {6, 28, -6.4f}}), true,
         "CTC-vs-CTC: 'Kubernetes'=2.50 > 'k'=-6.40"},
        {"a tie keeps", matrix(40, {{23, 30, -2}, {6, 28, 2.5f}}), false, "CTC-vs-CTC: 'Kubernetes'=2.50 <= 'k'=2.50"},
    };
    for (const auto& row : rows) {
        // A fresh capture for each row keeps the lines of one row from satisfying the checks of
        // the next.
        testing::LogCapture log("VocabularyRescorer");
        const auto result = rescorer().compareWithCTC(candidate("k", "Kubernetes", {30}), row.logProbs, 0.08, 4.5f, 0.5);
        EXPECT_TRUE(result.comparisonWasPerformed) << row.name;
        EXPECT_EQ(result.shouldReplace, row.replaces) << row.name;
        EXPECT_EQ(result.reason, row.reason) << row.name;
        EXPECT_FLOAT_EQ(*result.rawVocabularyCTCScore, -2.0f) << row.name;
        EXPECT_FLOAT_EQ(*result.effectiveBoost, 4.5f) << row.name;
        EXPECT_FLOAT_EQ(result.boostedVocabScore, 2.5f) << row.name;
        const auto lines = log.messages();
        EXPECT_TRUE(contains(lines, "  'k' vs 'Kubernetes' (sim=0.70, span=1)")) << row.name;
        EXPECT_TRUE(contains(lines, "    TDT span: [1.00-1.50s]")) << row.name;
        EXPECT_TRUE(contains(lines, "    CTC('Kubernetes' [boundary]): -2.00 + cbw=4.50 = 2.50")) << row.name;
        EXPECT_TRUE(contains(lines, row.replaces ? "    -> REPLACE (vocab > original)" : "    -> KEEP (vocab <= original)"));
    }
}

// Covers three ways a comparison can lack its inputs: no tokenizer for the original words, a time
// window past the end of the matrix, and a frame duration of zero.
TEST(VocabularyRescorerComparison, MissingPrerequisitesAreReportedNotPerformed) {
    testing::LogCapture log("VocabularyRescorer");
    const auto logProbs = matrix(40, {{10, 30, -1}});
    const auto noTokenizer = rescorer(false).compareWithCTC(candidate("cooper", "Kubernetes", {30}), logProbs, 0.08, 4.5f, 0.5);
    EXPECT_FALSE(noTokenizer.comparisonWasPerformed);
    EXPECT_FALSE(noTokenizer.shouldReplace);
    EXPECT_EQ(noTokenizer.reason, "No tokenizer available");
    EXPECT_EQ(noTokenizer.originalScore, minusInfinity);
    // The term's token ids come with the candidate, so it can be scored without a tokenizer, but
    // the result is the raw -1 with no 4.5 boost added.
    EXPECT_FLOAT_EQ(noTokenizer.boostedVocabScore, -1.0f);
    EXPECT_EQ(noTokenizer.replacement, "Kubernetes");
    // Checked before the later calls, because the capture lasts for the whole test and would also
    // hold any lines they log.
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"  [WARN] No tokenizer - skipping CTC comparison for 'cooper'"}));
    // With both flags false the reason passes into the evidence unchanged.
    EXPECT_EQ(R::evidenceReason(noTokenizer.reason, false, false), "No tokenizer available");

    // A span wholly after the last frame: an empty window, nothing scores.
    const auto late = rescorer().compareWithCTC(candidate("k", "Kubernetes", {30}, 9.0, 9.5), logProbs, 0.08, 4.5f, 0.5);
    // At 0.08 s a frame the 40 rows cover 3.2 s, so a span starting at 9.0 s stays outside even
    // when the 0.5 s margin widens it.
    EXPECT_EQ(late.originalScore, minusInfinity);
    EXPECT_EQ(late.rawVocabularyCTCScore, std::nullopt);
    // Times turn into rows through the frame duration, so a duration of zero gives no usable
    // window.
    const auto invalid = rescorer().compareWithCTC(candidate("k", "Kubernetes", {30}), logProbs, 0.0, 4.5f, 0.5);
    EXPECT_FALSE(invalid.comparisonWasPerformed);
}

// A term with a score wins over an original without one. Three rows are too few for the tokens of
// "Cooper nettis", so its side is minus infinity, while the term gets -1 + 4.5 = 3.5. Evidence
// then holds an absent original score, not an infinite one, and its reason says so.
TEST(VocabularyRescorerComparison, AnUnscorableOriginalStillReplacesAndItsEvidenceSaysWhy) {
    // Three frames hold the one-token term but not the many tokens of the recognized words.
    const auto logProbs = matrix(3, {{1, 30, -1}});
    auto proposed = candidate("Cooper nettis", "kubernetes", {30}, 0.0, 0.24);
    const auto result = rescorer().compareWithCTC(proposed, logProbs, 0.08, 4.5f, 0.5);
    EXPECT_TRUE(result.comparisonWasPerformed);
    EXPECT_TRUE(result.shouldReplace);
    EXPECT_EQ(result.rawOriginalCTCScore, std::nullopt);
    // The term is stored as "kubernetes"; the capital is taken over from "Cooper". The reason
    // below keeps the stored spelling.
    EXPECT_EQ(result.replacement, "Kubernetes");
    EXPECT_EQ(result.reason, "CTC-vs-CTC (multi-word): 'kubernetes'=3.50 > 'Cooper nettis'=-inf");

    R::EvidenceCollector evidence{"Cooper nettis", {"Cooper", "nettis"}, {Range{0, 6}, Range{7, 13}}, {}};
    // The return value is the index of the new record, 0 and then 1. Without a collector nothing
    // is recorded and there is no index.
    EXPECT_EQ(R::recordEvidence(proposed, result, &evidence), 0);
    // Words 0 and 2 leave a gap, so the second record can name neither a word range nor one
    // stretch of the transcript.
    proposed.spanIndices = {0, 2};
    EXPECT_EQ(R::recordEvidence(proposed, result, &evidence), 1);
    EXPECT_EQ(R::recordEvidence(proposed, result, nullptr), std::nullopt);
    ASSERT_EQ(evidence.candidates.size(), 2u);
    // Taken only after the last record is added, since growth of the vector would invalidate the
    // reference.
    const auto& first = evidence.candidates[0];
    EXPECT_EQ(first.rawOriginalCTCScore, std::nullopt);
    EXPECT_FLOAT_EQ(*first.rawVocabularyCTCScore, -1.0f);
    EXPECT_EQ(first.reason, "CTC comparison passed: one or more finite diagnostic scores were unavailable");
    EXPECT_EQ(first.wordRange, (Range{0, 2}));
    // Runs from the start of the first word to the end of the last, with the space between them
    // included: 6 + 1 + 6 = 13 bytes.
    EXPECT_EQ(first.baseTextUTF8Range, (Range{0, 13}));
    EXPECT_EQ(first.legacyOutcome, R::LegacyApplicationOutcome::applied);
    EXPECT_EQ(evidence.candidates[1].wordRange, (Range{0, 0}));  // not consecutive
    EXPECT_EQ(evidence.candidates[1].baseTextUTF8Range, std::nullopt);
}

// The candidate's own four tokens can do no better than a path that includes token 30 at -2, while
// the five tokens without the word mark sit at 0 in rows 12 to 16 in spoken order. The second
// spelling therefore wins, and the log marks it [no-bound].
TEST(VocabularyRescorerComparison, TheAlternativeTermTokensWinOnlyWhenStrictlyBetter) {
    // "kubernetes" without the word mark: k ub er ne tes (12, 29, 31, 32, 34).
    const auto logProbs = matrix(40, {{8, 30, -2}, {9, 31, -2}, {10, 32, -2}, {11, 34, -2},
                                      {12, 12, 0}, {13, 29, 0}, {14, 31, 0}, {15, 32, 0}, {16, 34, 0}});
    testing::LogCapture log("VocabularyRescorer");
    auto made = rescorer();
    made.config.useAdaptiveThresholds = true;
    // The boost must follow the five tokens of the winning spelling, not the four passed in: 4.5 *
    // (1 + 0.3 * log2(5/3)) is about 5.49, whereas four tokens would give about 5.06.
    const auto result = made.compareWithCTC(candidate("k", "kubernetes", {30, 31, 32, 34}), logProbs, 0.08, 4.5f, 0.5);
    EXPECT_NEAR(*result.rawVocabularyCTCScore, 0.0f, 1e-4);
    EXPECT_TRUE(contains(log.messages(), "    CTC('kubernetes' [no-bound]): 0.00 + cbw=adaptive=5.49 (base=4.5, tokens=5) = 5.49"));
}

// The length ratio decides the first gate: "abcd" against "abcdef" is 4/6 = 0.67 and raises the
// threshold to 0.8, while "catal" against "catalog" is 5/7 = 0.71 and leaves it at 0.52. The log
// check at the end is exact, so it also proves which calls stay silent.
TEST(VocabularyRescorerGates, ThresholdsRiseForShortWordsAndStopwords) {
    testing::LogCapture log("VocabularyRescorer");
    const auto made = rescorer();
    EXPECT_FLOAT_EQ(made.shortWordThreshold("abcd", "abcdef", 0.6f, 0.52f), 0.8f);
    EXPECT_FLOAT_EQ(made.shortWordThreshold("cat", "catalog", 0.4f, 0.52f), 0.8f);  // raised without a line
    EXPECT_FLOAT_EQ(made.shortWordThreshold("catal", "catalog", 0.7f, 0.52f), 0.52f);
    EXPECT_FLOAT_EQ(made.shortWordThreshold("cab", "cat", 0.7f, 0.52f), 0.52f);  // ratio 1
    EXPECT_TRUE(made.isDroppedStopword("was", "Wasm"));
    // The recognized word itself has to be a stopword; "wasm" is none, although it differs from
    // "was" by one letter.
    EXPECT_FALSE(made.isDroppedStopword("wasm", "Wasm"));
    // One stopword in the span is enough to raise the threshold for the whole span.
    EXPECT_FLOAT_EQ(made.spanStopwordThreshold({"was", "ter"}, 0.55f), 0.85f);
    EXPECT_FLOAT_EQ(made.spanStopwordThreshold({"go", "there"}, 0.55f), 0.55f);
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"    [LENGTH] 'abcd' too short (ratio=0.67), raising threshold to 0.80",
                                        "    [STOPWORD] 'was' is a stopword, skipping replacement with 'Wasm'",
                                        "    [STOPWORD] span 'was ter' contains stopword, raising threshold to 0.85"}));
    // The sizes are pinned, so adding or removing a stopword means changing the number here too.
    EXPECT_EQ(R::singleWordStopwords().size(), 122u);
    EXPECT_EQ(R::spanStopwords().size(), 83u);
}

// Builds a replacement that has already won its comparison. The similarity is set both on the
// replacement and on its candidate, so the two agree whichever one the code under test reads.
R::PendingReplacement pending(std::int64_t id, float similarity, std::vector<std::int64_t> span,
                              std::string replacement = "Kubernetes") {
    R::PendingReplacement made;
    made.candidateID = id;
    made.similarity = similarity;
    made.candidate.similarity = similarity;
    made.candidate.spanLength = std::int64_t(span.size());
    made.candidate.spanIndices = std::move(span);
    made.candidate.originalPhrase = "phrase " + std::to_string(id);
    made.result.shouldReplace = true;
    made.result.comparisonWasPerformed = true;
    made.result.replacement = std::move(replacement);
    made.result.reason = "reason " + std::to_string(id);
    return made;
}

// Reads the ids in the order kept. Each replacement must carry an id, as those from pending() do,
// because the optional is dereferenced unchecked.
std::vector<std::int64_t> order(const std::vector<R::PendingReplacement>& kept) {
    std::vector<std::int64_t> ids;
    for (const auto& replacement : kept) ids.push_back(*replacement.candidateID);
    return ids;
}

// Selection walks the replacements by priority and keeps one only if none of its words is taken.
// The kept list comes back in priority order, not in word order, which is why the first three rows
// expect {1, 0}.
TEST(VocabularyRescorerSelection, PriorityIsBucketThenShorterSpanThenSimilarity) {
    struct Row {
        const char* name;
        std::vector<R::PendingReplacement> pending;
        std::set<std::int64_t> claimed;
        std::vector<std::int64_t> kept;
        std::set<std::int64_t> superseded;
    };
    // The first three rows use disjoint spans, so both entries survive and only the order is
    // tested. 0.91 and 0.90 share a bucket, which lets span length decide between them; 0.93 and
    // 0.91 do not. In the fourth row everything ties, so the earlier entry wins word 2 and the
    // later one is superseded.
    const Row rows[] = {
        {"0.93 before 0.91 over a longer span", {pending(0, 0.91f, {0}), pending(1, 0.93f, {2, 3})}, {}, {1, 0}, {}},
        {"one bucket: the shorter span first", {pending(0, 0.91f, {0, 1}), pending(1, 0.90f, {3})}, {}, {1, 0}, {}},
        {"equal spans: the higher similarity", {pending(0, 0.90f, {0}), pending(1, 0.91f, {3})}, {}, {1, 0}, {}},
        {"an overlap is superseded", {pending(0, 0.8f, {1, 2}), pending(1, 0.8f, {2, 3})}, {}, {0}, {1}},
        {"claimed words block", {pending(0, 0.8f, {1}), pending(1, 0.8f, {2})}, {2}, {0}, {1}},
    };
    for (const auto& row : rows) {
        // Words claimed by an earlier step count like an overlap: the blocked id is returned as
        // superseded too.
        const auto [kept, superseded] = R::selectNonOverlapping(row.pending, row.claimed);
        EXPECT_EQ(order(kept), row.kept) << row.name;
        EXPECT_EQ(superseded, row.superseded) << row.name;
    }
}

// Gives each word half a second, the first starting at 0. Braced initializers are evaluated left
// to right, so the start time is read before the increment and the end time after it.
std::vector<R::WordTiming> words(std::initializer_list<const char*> texts) {
    std::vector<R::WordTiming> made;
    double at = 0;
    for (const char* text : texts) made.push_back({text, at, at += 0.5, std::nullopt});
    return made;
}

// Follows the word list, the claimed indices, the output and the evidence through three calls: a
// two-word replacement, two winners that overlap, and an empty list.
TEST(VocabularyRescorerSelection, AppliedReplacementsRewriteTheWords) {
    testing::LogCapture log("VocabularyRescorer");
    const auto made = rescorer();
    auto list = words({"cooper", "nettis", "rocks"});
    std::set<std::int64_t> claimed;
    std::vector<R::RescoringResult> results;
    auto replacement = pending(0, 0.64f, {0, 1});
    replacement.candidate.originalPhrase = "cooper nettis";
    const auto output = made.applyReplacements({replacement}, list, claimed, results, nullptr);
    EXPECT_EQ(output.text, "Kubernetes rocks");
    EXPECT_TRUE(output.wasModified);
    ASSERT_EQ(output.replacements.size(), 1u);
    EXPECT_EQ(output.replacements[0].originalWord, "cooper nettis");
    EXPECT_EQ(output.replacements[0].replacementWord, "Kubernetes");
    // The claimed set is updated by the call: both words under the replacement are now taken.
    EXPECT_EQ(claimed, (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Final: Kubernetes rocks", "Replacements: 1",
                                                        std::string(43, '=')}));

    // Two overlapping winners: the evidence tells which was applied and which lost.
    R::EvidenceCollector evidence;
    // Candidate ids index this list, so the three records must exist, with ids 0 to 2, before the
    // replacements that refer to them are applied.
    evidence.candidates.resize(3);
    for (std::int64_t id = 0; id < 3; ++id) evidence.candidates[std::size_t(id)].candidateID = id;
    // Records 0 and 1 passed their comparison and differ only in selection. Record 2 was already
    // refused, and applying the others must leave its outcome alone.
    evidence.candidates[0].comparisonPassed = evidence.candidates[1].comparisonPassed = true;
    evidence.candidates[2].legacyOutcome = R::LegacyApplicationOutcome::rejectedByComparison;
    auto four = words({"a", "b", "c", "d"});
    // Words 0 and 1 are still claimed from the first call and would block the replacement over
    // words 1 and 2.
    claimed.clear();
    results.clear();
    const auto overlapping =
        made.applyReplacements({pending(0, 0.8f, {1, 2}, "X"), pending(1, 0.8f, {2, 3}, "Y")}, four, claimed, results, &evidence);
    // X takes the words b and c. Y also needs c, so it loses, and d stays as recognized.
    EXPECT_EQ(overlapping.text, "a X d");
    EXPECT_EQ(evidence.candidates[0].legacyOutcome, R::LegacyApplicationOutcome::applied);
    EXPECT_EQ(evidence.candidates[1].legacyOutcome, R::LegacyApplicationOutcome::supersededByOverlap);
    EXPECT_EQ(evidence.candidates[2].legacyOutcome, R::LegacyApplicationOutcome::rejectedByComparison);

    // Nothing to apply: the words come back joined by single spaces.
    auto spaced = R::makeWordTimings({{"\u2581a ", 0, 0, 1, 1}, {"\u2581 b", 0, 1, 2, 1}});
    claimed.clear();
    results.clear();
    const auto untouched = made.applyReplacements({}, spaced, claimed, results, nullptr);
    // The pieces carry stray spaces, one trailing and one leading, and neither may show up in the
    // joined text.
    EXPECT_EQ(untouched.text, "a b");
    EXPECT_FALSE(untouched.wasModified);
}

}  // namespace
}  // namespace velomir
