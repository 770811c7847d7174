// How a rescoring run ends: each compared candidate's evidence, the choice among overlapping
// winners, and the chosen replacements written into the words.
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {
namespace {

// Turns compared candidates into evidence records and settles which winning replacements reach the
// words. recordEvidence appends a record and returns its ID, and a pending replacement carries
// that ID so its final fate can be written back. applyReplacements passes the pending list to
// selectNonOverlapping, writes the kept ones into the words, then has markLegacyOutcomes correct
// the outcomes that recordEvidence set provisionally. Word indices already claimed go into the
// selection, and the indices written are added to the same set.
std::optional<float> finiteScore(const std::optional<float>& value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// A NaN or infinite time is stored as absent, so readers of the evidence need only test for
// presence.
std::optional<double> finiteTime(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// `text` cut at two byte offsets, when both lie on character boundaries in order.
std::optional<std::string_view> utf8Slice(std::string_view text, std::int64_t from, std::int64_t to) {
    // The sign and order checks come before the casts; a negative offset would otherwise turn into
    // a huge unsigned one. Equal offsets pass and give an empty slice.
    if (from < 0 || to < from || std::size_t(to) > text.size()) return std::nullopt;
    const auto boundaries = unicode::clusterBoundaries(text);
    const auto onBoundary = [&](std::int64_t offset) {
        return std::binary_search(boundaries.begin(), boundaries.end(), std::size_t(offset));
    };
    if (!onBoundary(from) || !onBoundary(to)) return std::nullopt;
    return text.substr(std::size_t(from), std::size_t(to - from));
}

// Finds the bytes of the base text that a run of words came from: from the start of the first word
// to the end of the last, with whatever lies between them. Gives nothing when the range can't be
// confirmed against the phrase.
std::optional<VocabularyRescorer::IndexRange> baseTextRange(const VocabularyRescorer::EvidenceCollector& evidence,
                                                            const VocabularyRescorer::IndexRange& words,
                                                            const std::string& phrase) {
    if (words.isEmpty() || std::size_t(words.upperBound) > evidence.wordUTF8Ranges.size()) return std::nullopt;
    // Inner words need a known range too, although only the outer two supply the bounds.
    for (auto i = words.lowerBound; i < words.upperBound; ++i)
        if (!evidence.wordUTF8Ranges[std::size_t(i)]) return std::nullopt;
    const VocabularyRescorer::IndexRange bytes{evidence.wordUTF8Ranges[std::size_t(words.lowerBound)]->lowerBound,
                                               evidence.wordUTF8Ranges[std::size_t(words.upperBound - 1)]->upperBound};
    const auto cut = utf8Slice(evidence.baseText, bytes.lowerBound, bytes.upperBound);
    // Both sides go through the same normalization, so differences it removes don't matter. Any
    // other mismatch means the bytes don't hold this phrase, and no range is better than a wrong
    // one.
    if (!cut || VocabularyRescorer::normalizeForMatching(*cut) != VocabularyRescorer::normalizeForMatching(phrase))
        return std::nullopt;
    return bytes;
}

// Similarities within one 0.05 step rank together.
long similarityBucket(float similarity) { return std::lround(double(similarity) / 0.05); }

}  // namespace

// Without a collector nothing is recorded and no ID exists, so callers must accept an empty
// result.
std::optional<std::int64_t> VocabularyRescorer::recordEvidence(const CTCMatchCandidate& candidate,
                                                               const CTCMatchResult& result,
                                                               EvidenceCollector* evidence) {
    if (!evidence) return std::nullopt;
    CandidateEvidence record;
    // The ID is the record's position in the list, so the first one is 0. Removing or reordering
    // records would break that match.
    record.candidateID = std::int64_t(evidence->candidates.size());
    const auto& span = candidate.spanIndices;
    // A range can express only an unbroken run. Indices 3, 4, 5 become 3 to 6 with the upper bound
    // excluded; 3, 5 leaves the word range as the record was created.
    bool consecutive = !span.empty();
    for (std::size_t k = 1; consecutive && k < span.size(); ++k) consecutive = span[k] == span[k - 1] + 1;
    if (consecutive) record.wordRange = {span.front(), span.back() + 1};
    // Reads the word range, so it has to follow the lines that set it.
    record.baseTextUTF8Range = baseTextRange(*evidence, record.wordRange, candidate.originalPhrase);
    record.rawVocabularyCTCScore = finiteScore(result.rawVocabularyCTCScore);
    record.rawOriginalCTCScore = finiteScore(result.rawOriginalCTCScore);
    record.effectiveBoost = finiteScore(result.effectiveBoost);
    // A won comparison is marked applied only provisionally: overlap isn't known yet, and
    // markLegacyOutcomes settles it later.
    if (result.comparisonWasPerformed) {
        record.comparisonPassed = result.shouldReplace;
        record.legacyOutcome =
            result.shouldReplace ? LegacyApplicationOutcome::applied : LegacyApplicationOutcome::rejectedByComparison;
    } else {
        // Counting a missing comparison as not passed also keeps markLegacyOutcomes from
        // overwriting the unavailable outcome.
        record.comparisonPassed = false;
        record.legacyOutcome = LegacyApplicationOutcome::unavailableEvidence;
    }
    // One missing or non-finite score is enough to replace the comparison's own reason with one
    // from evidenceReason.
    const bool allScores = record.rawVocabularyCTCScore && record.rawOriginalCTCScore && record.effectiveBoost;
    record.reason = allScores ? result.reason
                              : evidenceReason(result.reason, result.comparisonWasPerformed, record.comparisonPassed);
    record.origin = candidate.origin;
    record.basePhrase = candidate.originalPhrase;
    record.canonicalTerm = candidate.vocabTerm;
    record.matchedAlias = candidate.matchedAlias;
    record.similarity = candidate.similarity;
    record.tokenRange = candidate.tokenRange;
    record.startTime = finiteTime(candidate.spanStartTime);
    record.endTime = finiteTime(candidate.spanEndTime);
    evidence->candidates.push_back(std::move(record));
    return evidence->candidates.back().candidateID;
}

// Picks greedily: best-ranked first, each keeping its words if none is taken. The pending list is
// a copy, since it is sorted and moved from, and the claimed set is left unchanged. Returns the
// kept replacements in rank order and the IDs of the losers.
std::pair<std::vector<VocabularyRescorer::PendingReplacement>, std::set<std::int64_t>>
VocabularyRescorer::selectNonOverlapping(std::vector<PendingReplacement> pending, const std::set<std::int64_t>& claimed) {
    std::stable_sort(pending.begin(), pending.end(), [](const PendingReplacement& a, const PendingReplacement& b) {
        // Rank goes by similarity step, then the shorter span, then exact similarity. 0.83 and
        // 0.87 both round to step 17, so one word at 0.83 beats two words at 0.87; at 0.88 the two
        // words reach step 18 and win. Complete ties keep the order in which they were proposed.
        const long bucketA = similarityBucket(a.similarity), bucketB = similarityBucket(b.similarity);
        if (bucketA != bucketB) return bucketA > bucketB;
        if (a.candidate.spanLength != b.candidate.spanLength) return a.candidate.spanLength < b.candidate.spanLength;
        return a.similarity > b.similarity;
    });
    std::set<std::int64_t> taken = claimed, superseded;
    std::vector<PendingReplacement> kept;
    for (auto& replacement : pending) {
        const auto& span = replacement.candidate.spanIndices;
        // One shared word drops the whole replacement; spans aren't trimmed. After 0, 1 is kept,
        // 1, 2 is dropped, yet a later one on word 2 alone can still win because a dropped span
        // claims nothing.
        if (std::any_of(span.begin(), span.end(), [&](std::int64_t index) { return taken.count(index) > 0; })) {
            if (replacement.candidateID) superseded.insert(*replacement.candidateID);
            continue;
        }
        taken.insert(span.begin(), span.end());
        kept.push_back(std::move(replacement));
    }
    return {std::move(kept), std::move(superseded)};
}

// Visits the whole list, and a passed record whose ID isn't in the set becomes superseded. The set
// must therefore cover every replacement applied for these records. Records that didn't pass keep
// their outcome.
void VocabularyRescorer::markLegacyOutcomes(std::vector<CandidateEvidence>& candidates,
                                            const std::set<std::int64_t>& applied) {
    for (auto& record : candidates)
        if (record.comparisonPassed)
            record.legacyOutcome = applied.count(record.candidateID) ? LegacyApplicationOutcome::applied
                                                                     : LegacyApplicationOutcome::supersededByOverlap;
}

// Writes the winners into the caller's words and adds to the caller's claimed indices and
// replacement list, then builds the text from the result.
VocabularyRescorer::RescoreOutput VocabularyRescorer::applyReplacements(const std::vector<PendingReplacement>& pending,
                                                                        std::vector<WordTiming>& words,
                                                                        std::set<std::int64_t>& claimed,
                                                                        std::vector<RescoringResult>& replacements,
                                                                        EvidenceCollector* evidence) const {
    const auto kept = selectNonOverlapping(pending, claimed).first;
    std::set<std::int64_t> applied;
    for (const auto& replacement : kept) {
        const auto& span = replacement.candidate.spanIndices;
        if (!span.empty()) {
            for (std::size_t k = 0; k < span.size(); ++k) {
                const auto index = span[k];
                if (index < 0 || std::size_t(index) >= words.size()) continue;
                // The first word takes the whole replacement and the others are emptied, not
                // erased, so the indices held by later replacements stay valid. "cooper", "netes",
                // "rocks" becomes "Kubernetes", "", "rocks".
                words[std::size_t(index)].word = k == 0 ? replacement.result.replacement : std::string();
                claimed.insert(index);
            }
            replacements.push_back({replacement.candidate.originalPhrase, replacement.result.originalScore,
                                    replacement.result.replacement, replacement.result.boostedVocabScore, true,
                                    replacement.result.reason});
        }
        if (replacement.candidateID) applied.insert(*replacement.candidateID);
    }
    if (evidence) markLegacyOutcomes(evidence->candidates, applied);

    std::vector<std::string> texts;
    // Leaves out the emptied words, which would otherwise add extra spaces. The text is rebuilt
    // from words even when nothing was replaced, so the transcript's own spacing is not kept.
    for (const auto& word : words)
        if (!word.word.empty()) texts.push_back(word.word);
    RescoreOutput output;
    output.text = unicode::joined(texts, " ");
    if (debugMode) {
        logger.debug("Final: " + output.text);
        logger.debug("Replacements: " + std::to_string(replacements.size()));
        logger.debug(std::string(43, '='));
    }
    output.replacements = replacements;
    // Looks at the whole list passed in, including entries that were there before this call.
    output.wasModified = !replacements.empty();
    return output;
}

}  // namespace velomir
