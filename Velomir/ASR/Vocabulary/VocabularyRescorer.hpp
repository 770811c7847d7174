#pragma once
// Re-checks a finished transcript against a custom vocabulary with the CTC head: recognized
// words that resemble a term (by the matching text rules below) become candidates; a candidate
// replaces its words only when the term, plus a context-biasing boost, scores better on the CTC
// frames of those words than the words themselves. Overlapping winners are settled by
// similarity, and every compared candidate can be kept as evidence.
//
// The pieces of one run, each in its own file:
//   VocabularyRescorerMatching   the matching text: normalization, similarity, term forms
//   VocabularyRescorerWords      token timings to words, spans, words found again in the text
//   VocabularyRescorerComparison the similarity gates and the constrained CTC comparison
//   VocabularyRescorerSelection  evidence records, the non-overlapping selection, application
//   VocabularyRescorerTermCentric / WordCentric / SpotterRescue  the two candidate searches
//     (term by term, the one every shipped construction uses; word by word, with the term tree
//     when useBKTree is on) and the rescue from the spotter's detections for small vocabularies
//   VocabularyRescorerEntry      rescore and rescoreWithEvidence
//
// A plain value: immutable once built, its copies share the models and the tokenizer, and any
// number of runs may go on at once. Diagnostic lines (debugMode) go to the "VocabularyRescorer"
// log at debug level; numbers in them print in the C locale.
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/Vocabulary/BKTree.hpp"
#include "Velomir/ASR/Vocabulary/CtcKeywordSpotter.hpp"
#include "Velomir/ASR/Vocabulary/CtcTokenizer.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"
#include "Velomir/ASR/Vocabulary/VocabularyRescorerConfig.hpp"
#include "Velomir/ASR/Vocabulary/VocabularyRescorerRecords.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velomir {

struct VocabularyRescorer {
    using Config = VocabularyRescorerConfig;
    using IndexRange = rescoring::IndexRange;
    using CandidateOrigin = rescoring::CandidateOrigin;
    using LegacyApplicationOutcome = rescoring::LegacyApplicationOutcome;
    using WordTiming = rescoring::WordTiming;
    using NormalizedForm = rescoring::NormalizedForm;
    using CandidateMatch = rescoring::CandidateMatch;
    using CTCMatchCandidate = rescoring::CTCMatchCandidate;
    using CTCMatchResult = rescoring::CTCMatchResult;
    using PendingReplacement = rescoring::PendingReplacement;
    using RescoringResult = rescoring::RescoringResult;
    using RescoreOutput = rescoring::RescoreOutput;
    using CandidateEvidence = rescoring::CandidateEvidence;
    using CandidateEvidenceOutput = rescoring::CandidateEvidenceOutput;
    using EvidenceCollector = rescoring::EvidenceCollector;
    using WordIndices = std::vector<std::int64_t>;

    AppLogger logger{"VocabularyRescorer"};
    CtcKeywordSpotter spotter;
    CustomVocabularyContext vocabulary;
    std::shared_ptr<const CtcTokenizer> ctcTokenizer;  // none: no comparison can run
    bool debugMode = false;
    bool useBKTree = false;  // the word-centric strategy instead of the term-centric one
    std::optional<BKTree> bkTree;
    std::int64_t bkTreeMaxDistance = 3;
    Config config;

    VocabularyRescorer(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
                       std::shared_ptr<const CtcTokenizer> ctcTokenizer, Config config)
        : spotter(std::move(spotter)), vocabulary(std::move(vocabulary)), ctcTokenizer(std::move(ctcTokenizer)),
          config(config) {}

    // Loads the CTC tokenizer from `ctcModelDirectory`, or from the default folder of the
    // spotter's own model variant, so the term ids always belong to the matrix being scored.
    // Throws CtcTokenizer::Error.
    static VocabularyRescorer create(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary, Config config,
                                     const std::optional<std::filesystem::path>& ctcModelDirectory = std::nullopt);

    // --- Matching text ---------------------------------------------------------------------
    // Lower-cased; letters, marks, digits, "'" and "-" kept; tab, line feed and blank collapse
    // to one space; everything else (punctuation, other spaces) dropped, joining its neighbours.
    static std::string normalizeForMatching(std::string_view text);
    // 1 - (edit distance over characters) / (longer length), both lower-cased; 1 for two empty.
    static float stringSimilarity(std::string_view a, std::string_view b);
    // The same over texts already lower-cased and split into characters (unicode::characters),
    // for searches that compare one text with many.
    static float characterSimilarity(const std::vector<std::string>& a, const std::vector<std::string>& b);
    // unicode::characters of the lower-cased text: what characterSimilarity compares.
    static std::vector<std::string> similarityCharacters(std::string_view text);
    // The canonical text, then each alias; empty and repeated normalizations dropped.
    static std::vector<NormalizedForm> makeNormalizedForms(const std::string& text,
                                                           const std::vector<std::string>& aliases);
    // The term's forms with the aliases of every vocabulary entry of the same lower-cased text.
    std::vector<NormalizedForm> normalizedForms(const CustomVocabularyTerm& term) const;
    // Every term text and alias of the vocabulary, normalized.
    std::unordered_set<std::string> allVocabularyForms() const;
    // Whether `a` or `b` is at least 0.9 similar to one of the forms.
    static bool matchesAnyForm(const std::vector<NormalizedForm>& forms, std::string_view a, std::string_view b);
    // The replacement with a capital first letter when the original has one and it has none.
    static std::string matchCapitalization(std::string_view original, std::string_view replacement);

    // --- Words -------------------------------------------------------------------------------
    // Token pieces to words: a piece with the word mark (or a blank) in front opens a word.
    static std::vector<WordTiming> makeWordTimings(const std::vector<TokenTiming>& tokenTimings);
    // The words at the indices, which must all be valid.
    static std::vector<std::string> spanWords(const std::vector<WordTiming>& words, const WordIndices& indices);
    // The token range of consecutive words whose token ranges follow each other, else none.
    static std::optional<IndexRange> tokenRange(const std::vector<WordTiming>& words, const WordIndices& span);
    // The word whose midpoint is nearest to `time` (the earlier on a tie) and its distance.
    static std::optional<std::pair<std::int64_t, double>> nearestWordIndex(const std::vector<WordTiming>& words,
                                                                           double time);
    // Letters, numbers, the joiners (# . @ % & * / \ _ - ` ' ’ ^) and math or currency symbols.
    static bool isWordCharacter(std::string_view character);
    // The byte range of text[lower, upper) without opening quotes in front and closing quotes or
    // trailing punctuation behind; none unless it then begins and ends with a word character.
    // Both bounds are character boundaries.
    static std::optional<IndexRange> coreUTF8Range(std::size_t lower, std::size_t upper, std::string_view text);
    // Each word's byte range in the text when the words occur in it exactly one way, in order,
    // with nothing but non-letters and non-digits around them; else every entry is none.
    static std::vector<std::optional<IndexRange>> alignWordsToBaseText(std::string_view text,
                                                                      const std::vector<std::string>& words);

    // --- Gates and comparison ----------------------------------------------------------------
    // The least similarity of a span of two or more words.
    static constexpr float multiWordMinSimilarity = 0.55f;
    static const std::unordered_set<std::string>& singleWordStopwords();
    static const std::unordered_set<std::string>& spanStopwords();
    // The threshold raised to the short-word floor for a short word against a longer term.
    float shortWordThreshold(const std::string& word, const std::string& term, float similarity,
                             float threshold) const;
    // Whether the single-word stop-word rule drops the (normalized) word; logs why.
    bool isDroppedStopword(const std::string& word, const std::string& term) const;
    // The threshold of a span of two or more normalized words after the span stop-word rule.
    float spanStopwordThreshold(const std::vector<std::string>& normalizedWords, float threshold) const;
    // The boosted term against the recognized words inside the span's frames widened by the
    // margin. Never fails: missing prerequisites give a result not performed.
    CTCMatchResult compareWithCTC(const CTCMatchCandidate& candidate, const CtcDPAlgorithm::Matrix& logProbs,
                                  double frameDuration, float cbw, double marginSeconds) const;
    // The reason an evidence record keeps when one of its scores is missing.
    static std::string evidenceReason(const std::string& reason, bool performed, bool passed);

    // --- Evidence, selection and application -------------------------------------------------
    // Appends the candidate's record; its identifier, or none without a collector.
    static std::optional<std::int64_t> recordEvidence(const CTCMatchCandidate& candidate, const CTCMatchResult& result,
                                                      EvidenceCollector* evidence);
    // The replacements to apply, in priority order, and the identifiers of those dropped for
    // overlapping a claimed or an earlier kept one.
    static std::pair<std::vector<PendingReplacement>, std::set<std::int64_t>> selectNonOverlapping(
        std::vector<PendingReplacement> pending, const std::set<std::int64_t>& claimed);
    static void markLegacyOutcomes(std::vector<CandidateEvidence>& candidates, const std::set<std::int64_t>& applied);
    // Writes the selected replacements into the words and rejoins them with single spaces.
    RescoreOutput applyReplacements(const std::vector<PendingReplacement>& pending, std::vector<WordTiming>& words,
                                    std::set<std::int64_t>& claimed, std::vector<RescoringResult>& replacements,
                                    EvidenceCollector* evidence) const;

    // --- Strategies ----------------------------------------------------------------------------
    // The term's CTC ids (its tokenIds when it has none); nothing when both are absent or empty.
    static const std::vector<int>* termTokens(const CustomVocabularyTerm& term);
    struct BestForm {
        float similarity = 0;
        std::optional<std::string> alias;
    };
    // The form most similar to the normalized phrase (the earlier on a tie; never one of 0).
    static BestForm bestForm(const std::string& normalizedPhrase, const std::vector<NormalizedForm>& forms);
    // Compares the candidate, records its evidence and, when the term wins, appends it.
    void propose(const CTCMatchCandidate& candidate, const CtcDPAlgorithm::Matrix& logProbs, double frameDuration,
                 float cbw, double marginSeconds, std::vector<PendingReplacement>& pending,
                 EvidenceCollector* evidence) const;
    // The candidate over words [first, first + count) of the list.
    static CTCMatchCandidate spanCandidate(CandidateOrigin origin, const std::vector<WordTiming>& words,
                                           std::int64_t first, std::int64_t count, const CustomVocabularyTerm& term,
                                           std::optional<std::string> alias, const std::vector<int>& tokens,
                                           float similarity);
    // Both return the transcript untouched for no words or no frames, else the words rejoined
    // with the selected replacements written in.
    RescoreOutput rescoreTermCentric(const std::string& transcript, const std::vector<WordTiming>& wordTimings,
                                     const CtcDPAlgorithm::Matrix& logProbs, EvidenceCollector* evidence,
                                     double frameDuration, float cbw, double marginSeconds, float minSimilarity) const;
    RescoreOutput rescoreWordCentric(const std::string& transcript, const std::vector<WordTiming>& wordTimings,
                                     const CtcDPAlgorithm::Matrix& logProbs, EvidenceCollector* evidence,
                                     double frameDuration, float cbw, double marginSeconds, float minSimilarity) const;
    // The terms a normalized word (alone, glued to the next ones, or as a phrase's start)
    // resembles, most similar first, longer spans first among equals.
    std::vector<CandidateMatch> findCandidates(const std::string& word, const std::vector<std::string>& followingWords,
                                               std::optional<float> minTermSimilarity, float minSimilarity) const;
    // Candidates from the spotter's detections over the matrix, appended to `pending`.
    void spotterRescue(const CtcDPAlgorithm::Matrix& logProbs, const std::vector<WordTiming>& wordTimings,
                       double frameDuration, float cbw, double marginSeconds,
                       const std::unordered_set<std::string>& vocabularyForms, std::vector<PendingReplacement>& pending,
                       EvidenceCollector* evidence) const;
    // The leading run of consecutive words under [startTime, endTime], else the nearest word
    // when it is at most `maxGap` away, else none.
    WordIndices detectionWordIndices(const std::vector<WordTiming>& wordTimings, double startTime, double endTime,
                                     double maxGap) const;

    // --- Entry operations ----------------------------------------------------------------------
    RescoreOutput rescore(const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
                          const CtcDPAlgorithm::Matrix& logProbs, double frameDuration, float cbw,
                          double marginSeconds, float minSimilarity) const;
    // The evidence of every compared candidate; the rescored text itself is not returned.
    CandidateEvidenceOutput rescoreWithEvidence(const std::string& transcript,
                                                const std::vector<TokenTiming>& tokenTimings,
                                                const CtcDPAlgorithm::Matrix& logProbs, double frameDuration,
                                                float cbw, double marginSeconds, float minSimilarity) const;
};

}  // namespace velomir
