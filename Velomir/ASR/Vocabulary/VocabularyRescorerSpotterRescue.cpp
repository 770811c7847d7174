// The rescue from the audio side: where the keyword spotter heard a term, the words under the
// detection become a candidate when they resemble the term up to the rescue's floor.
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>

namespace velomir {

// Maps the times of keyword detections to transcript words and proposes the detected term as a
// replacement for them. spotterRescue takes the detections from strongest to weakest, gets the
// word run for each from detectionWordIndices, and filters out repeats, other vocabulary forms,
// stop words and weak resemblances. What remains goes to propose, which shares the pending list
// and evidence with the caller's other searches. The words are only read here; overlaps with other
// proposals are left to the later selection.
VocabularyRescorer::WordIndices VocabularyRescorer::detectionWordIndices(const std::vector<WordTiming>& wordTimings,
                                                                          double startTime, double endTime,
                                                                          double maxGap) const {
    // Written as a negated comparison so that a NaN time is refused along with an empty or
    // reversed interval.
    if (wordTimings.empty() || !(startTime < endTime)) return {};
    WordIndices collected;
    for (std::size_t i = 0; i < wordTimings.size(); ++i) {
        // Words that merely touch the interval count as under it. Stopping at the first word that
        // starts after the end relies on the words being in order of start time.
        if (wordTimings[i].endTime < startTime) continue;
        if (wordTimings[i].startTime > endTime) break;
        collected.push_back(std::int64_t(i));
    }
    if (!collected.empty()) {
        // An earlier word with a late end time can leave a hole in the indices. Only the leading
        // unbroken run is kept, because the candidate is later built from a first index and a
        // count.
        WordIndices run{collected.front()};
        for (std::size_t k = 1; k < collected.size() && collected[k] == run.back() + 1; ++k) run.push_back(collected[k]);
        return run;
    }
    // Nothing overlaps, so the middle of the detection is used to look for a neighbour: 1.0 to 1.4
    // asks for the word nearest 1.2.
    const auto nearest = nearestWordIndex(wordTimings, (startTime + endTime) / 2);
    if (!nearest) return {};
    const auto& [index, distance] = *nearest;
    const std::string span = foundation::fixedDecimal(startTime, 2) + "\u2013" + foundation::fixedDecimal(endTime, 2) + "s";
    const std::string& word = wordTimings[std::size_t(index)].word;
    if (distance <= maxGap) {
        if (debugMode)
            logger.debug("  [SPOTTER-RESCUE] detection " + span + " overlaps no word; using nearest '" + word + "' (" +
                         foundation::fixedDecimal(distance, 2) + "s away)");
        return {index};
    }
    if (debugMode)
        logger.debug("  [SPOTTER-RESCUE] detection " + span + " overlaps no word; nearest '" + word + "' is " +
                     foundation::fixedDecimal(distance, 2) + "s away (> " + foundation::fixedDecimal(maxGap, 2) + "s), skipped");
    return {};
}

void VocabularyRescorer::spotterRescue(const CtcDPAlgorithm::Matrix& logProbs,
                                       const std::vector<WordTiming>& wordTimings, double frameDuration, float cbw,
                                       double marginSeconds, const std::unordered_set<std::string>& vocabularyForms,
                                       std::vector<PendingReplacement>& pending, EvidenceCollector* evidence) const {
    auto detections = spotter.spotKeywordsFromLogProbs(logProbs, frameDuration, vocabulary, -10.0f).detections;
    // Strongest first, so when detections of one term land on the same words, the best-scored one
    // is the one that gets through.
    std::stable_sort(detections.begin(), detections.end(),
                     [](const KeywordDetection& a, const KeywordDetection& b) { return a.score > b.score; });
    std::set<std::string> seen;
    for (const auto& detection : detections) {
        const auto& term = detection.term;
        if (std::int64_t(unicode::characterCount(term.text)) < vocabulary.minTermLength) continue;
        const auto indices = detectionWordIndices(wordTimings, detection.startTime, detection.endTime, 0.5);
        // No word near enough, or a detection spread over more than four words, gives no
        // candidate.
        if (indices.empty() || indices.size() > 4) continue;
        // The run is unbroken, so its first index and length identify it: "kubernetes:0:2" is that
        // term over words 0 and 1. The key is stored before the later filters, so a repeat is
        // dropped even if the first was turned down.
        const std::string key =
            term.textLowercased + ":" + std::to_string(indices.front()) + ":" + std::to_string(indices.size());
        if (!seen.insert(key).second) continue;

        const std::string phrase = unicode::joined(spanWords(wordTimings, indices), " ");
        const std::string normalizedPhrase = normalizeForMatching(phrase);
        const auto forms = normalizedForms(term);
        std::unordered_set<std::string> ownForms;
        for (const auto& form : forms) ownForms.insert(form.normalized);
        // The words already spell a different vocabulary entry, which must not be overwritten by
        // this term.
        if (vocabularyForms.count(normalizedPhrase) && !ownForms.count(normalizedPhrase)) continue;
        // Here the term's aliases count as already right too, whereas the term-centric passes stop
        // only at the term itself and still compare an alias.
        if (normalizedPhrase == normalizeForMatching(term.text) || ownForms.count(normalizedPhrase)) continue;
        const auto* tokens = termTokens(term);
        if (!tokens) continue;

        std::size_t stopwords = 0;
        for (const auto index : indices)
            stopwords += singleWordStopwords().count(normalizeForMatching(wordTimings[std::size_t(index)].word));
        // A span with at least one other word goes on: one stop word out of two is not a reason to
        // skip.
        if (stopwords == indices.size()) continue;  // one stop word, or a span of nothing else

        const auto best = bestForm(normalizedPhrase, forms);
        const bool oneWord = indices.size() == 1;
        // The term's own minimum can raise the configured floor but not lower it. A term minimum
        // of 0 leaves the configured value in force.
        const float floor = std::max(term.minSimilarity.value_or(0.0f), oneWord
                                                                            ? config.spotterRescueMinSimilarity
                                                                            : config.spotterRescueMultiWordMinSimilarity);
        if (best.similarity < floor) {
            if (debugMode)
                logger.debug("  [SPOTTER-RESCUE] Skipping '" + term.text + "' over '" + phrase + "': similarity " +
                             foundation::fixedDecimal(best.similarity, 2) + " < floor " + foundation::fixedDecimal(floor, 2) +
                             " (span=" + std::to_string(indices.size()) + ")");
            continue;
        }
        const auto candidate = spanCandidate(CandidateOrigin::spotterRescue, wordTimings, indices.front(),
                                             std::int64_t(indices.size()), term, best.alias, *tokens, best.similarity);
        // The size is noted first because growth of the pending list is what shows that the
        // proposal was queued.
        const auto before = pending.size();
        propose(candidate, logProbs, frameDuration, cbw, marginSeconds, pending, evidence);
        if (debugMode && pending.size() > before)
            logger.debug("  [SPOTTER-RESCUE] '" + phrase + "' \u2192 '" + term.text + "' spotter=" +
                         foundation::fixedDecimal(detection.score, 2) + ", sim=" + foundation::fixedDecimal(best.similarity, 2));
    }
}

}  // namespace velomir
