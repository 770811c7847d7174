#pragma once
// The records a rescoring run of the vocabulary rescorer passes around: proposed replacements
// and their CTC comparison, the replacements waiting for selection, the output, the rescorer's
// own word list, and the evidence of every candidate that reached the comparison. Ranges of
// words, tokens and bytes are half-open; byte ranges point into the transcript's UTF-8 text.
// VocabularyRescorer names each of them as its own (VocabularyRescorer::WordTiming, ...).
#include "Velomir/ASR/Vocabulary/CustomVocabularyTerm.hpp"
#include "Velomir/Foundation/RawValues.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velomir::rescoring {

struct IndexRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;  // one past the last
    bool isEmpty() const noexcept { return upperBound <= lowerBound; }
    bool operator==(const IndexRange&) const = default;
};

enum class CandidateOrigin { wordCentric, termCentricSingleWord, termCentricMultiWord, spotterRescue };
constexpr RawValueTable<CandidateOrigin, 4> rawValueTable(CandidateOrigin) {
    return {{{{CandidateOrigin::wordCentric, "wordCentric"},
              {CandidateOrigin::termCentricSingleWord, "termCentricSingleWord"},
              {CandidateOrigin::termCentricMultiWord, "termCentricMultiWord"},
              {CandidateOrigin::spotterRescue, "spotterRescue"}}}};
}

// What became of a candidate: the step that applied it, the comparison that refused it, a
// comparison that could not run, or an overlapping candidate that was preferred.
enum class LegacyApplicationOutcome { applied, rejectedByComparison, unavailableEvidence, supersededByOverlap };
constexpr RawValueTable<LegacyApplicationOutcome, 4> rawValueTable(LegacyApplicationOutcome) {
    return {{{{LegacyApplicationOutcome::applied, "applied"},
              {LegacyApplicationOutcome::rejectedByComparison, "rejectedByComparison"},
              {LegacyApplicationOutcome::unavailableEvidence, "unavailableEvidence"},
              {LegacyApplicationOutcome::supersededByOverlap, "supersededByOverlap"}}}};
}

// One recognized word of the rescorer's word list; tokenRange indexes the recognizer's token
// timings and is absent when the word's tokens are not contiguous there.
struct WordTiming {
    std::string word;
    double startTime = 0;
    double endTime = 0;
    std::optional<IndexRange> tokenRange;
    bool operator==(const WordTiming&) const = default;
};

// A term text or alias as the matching rules see it.
struct NormalizedForm {
    std::string normalized;  // never empty
    std::int64_t wordCount = 0;
    std::optional<std::string> matchedAlias;  // absent for the canonical text
    bool operator==(const NormalizedForm&) const = default;
};

struct CandidateMatch {
    CustomVocabularyTerm term;
    float similarity = 0;
    std::int64_t spanLength = 0;
};

struct CTCMatchCandidate {
    CandidateOrigin origin = CandidateOrigin::wordCentric;
    std::string originalPhrase;  // the covered words joined by single spaces
    std::string vocabTerm;       // the term's canonical text
    std::optional<std::string> matchedAlias;
    std::vector<int> vocabTokens;  // the term's CTC token ids
    float similarity = 0;
    std::int64_t spanLength = 0;
    std::vector<std::int64_t> spanIndices;  // word indices, ascending
    std::optional<IndexRange> tokenRange;
    double spanStartTime = 0;
    double spanEndTime = 0;
};

struct CTCMatchResult {
    bool shouldReplace = false;
    bool comparisonWasPerformed = false;
    float originalScore = 0;
    float boostedVocabScore = 0;
    std::optional<float> rawVocabularyCTCScore;
    std::optional<float> rawOriginalCTCScore;
    std::optional<float> effectiveBoost;
    std::string replacement;
    std::string reason;
};

struct PendingReplacement {
    std::optional<std::int64_t> candidateID;  // its evidence record, when evidence is collected
    CTCMatchCandidate candidate;
    CTCMatchResult result;
    float similarity = 0;
};

struct RescoringResult {
    std::string originalWord;
    float originalScore = 0;
    std::optional<std::string> replacementWord;
    std::optional<float> replacementScore;
    bool shouldReplace = false;
    std::string reason;
};

struct RescoreOutput {
    std::string text;
    std::vector<RescoringResult> replacements;
    bool wasModified = false;
    std::vector<std::string> detectedTerms;  // filled by the boosting session
};

// Equality compares every field: texts as canonically equivalent, floats numerically (a NaN
// equals nothing).
struct CandidateEvidence {
    std::int64_t candidateID = 0;  // its index in the evidence list
    CandidateOrigin origin = CandidateOrigin::wordCentric;
    std::string basePhrase;
    std::string canonicalTerm;
    std::optional<std::string> matchedAlias;
    float similarity = 0;
    std::optional<float> rawVocabularyCTCScore;  // only finite values
    std::optional<float> rawOriginalCTCScore;
    std::optional<float> effectiveBoost;
    IndexRange wordRange;  // empty when the covered words are not consecutive
    std::optional<IndexRange> tokenRange;
    std::optional<IndexRange> baseTextUTF8Range;
    std::optional<double> startTime;
    std::optional<double> endTime;
    bool comparisonPassed = false;
    LegacyApplicationOutcome legacyOutcome = LegacyApplicationOutcome::unavailableEvidence;
    std::string reason;
    bool operator==(const CandidateEvidence& other) const;
};

struct CandidateEvidenceOutput {
    std::string baseText;
    std::vector<std::string> baseWords;
    std::vector<CandidateEvidence> candidates;
    bool operator==(const CandidateEvidenceOutput& other) const;
};

// Filled through one evidence run; wordUTF8Ranges holds each base word's place in baseText.
struct EvidenceCollector {
    std::string baseText;
    std::vector<std::string> baseWords;
    std::vector<std::optional<IndexRange>> wordUTF8Ranges;
    std::vector<CandidateEvidence> candidates;
};

}  // namespace velomir::rescoring
