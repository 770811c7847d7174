// The term-centric search: for each term, the runs of words that read like one of its
// multi-word forms, then each word (glued to the one or two after it for long terms) that reads
// like one of its one-word forms; the spotter rescue last for small vocabularies.
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ASR/Vocabulary/ContextBiasingConstants.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"

#include <algorithm>

namespace velomir {
namespace {

using Characters = std::vector<std::string>;

// What the one-word pass compares at each position, split into characters once for all terms:
// the word, the next one, the one after, and the word glued to one and to two next words.
struct PositionCharacters {
    // An empty neighbour stands for the end of the transcript or for a word that normalizes to
    // nothing; the glued texts then simply lack that part.
    Characters word, next, afterNext, gluedTwo, gluedThree;
};

// Bundles what stays the same from term to term. Most members are references to the caller's
// locals, so a run must not outlive that call. The passes take it as const but still add to the
// pending list and evidence through it.
struct TermRun {
    const std::vector<VocabularyRescorer::WordTiming>& words;
    // This list and the next run parallel to the words: one entry per word at the same index.
    const std::vector<std::string>& normalized;  // of every word
    const std::vector<PositionCharacters>& positions;
    const std::unordered_set<std::string>& vocabularyForms;
    const CtcDPAlgorithm::Matrix& logProbs;
    double frameDuration;
    float cbw;
    double marginSeconds;
    float minSimilarity;
    std::vector<VocabularyRescorer::PendingReplacement>& pending;
    VocabularyRescorer::EvidenceCollector* evidence;
};

// Slides windows of several sizes over the words and compares each with the term's multi-word
// forms. Every window that is similar enough is proposed, even if windows overlap; the choice
// among them comes later in selectNonOverlapping.
void multiWordPass(const VocabularyRescorer& rescorer, const TermRun& run, const CustomVocabularyTerm& term,
                   const std::vector<int>& tokens, const std::vector<VocabularyRescorer::NormalizedForm>& forms,
                   const std::unordered_set<std::string>& ownForms, const std::string& normalizedTerm,
                   float threshold) {
    std::vector<VocabularyRescorer::NormalizedForm> multi;
    for (const auto& form : forms)
        if (form.wordCount >= 2) multi.push_back(form);
    if (multi.empty()) return;
    std::int64_t fewest = multi.front().wordCount, most = fewest;
    for (const auto& form : multi) {
        fewest = std::min(fewest, form.wordCount);
        most = std::max(most, form.wordCount);
    }
    // Goes one word beyond the longest form, in case the recognizer split a word, but never past
    // four. Forms of two words try windows of 2 and 3. If the shortest multi-word form has five
    // words, the lower bound exceeds the upper and nothing is tried.
    const std::int64_t lo = std::max<std::int64_t>(fewest, 2), hi = std::min<std::int64_t>(most + 1, 4);
    const auto count = std::int64_t(run.words.size());
    for (std::int64_t size = lo; size <= hi && size <= count; ++size) {
        for (std::int64_t start = 0; start + size <= count; ++start) {
            std::vector<std::string> texts;
            for (std::int64_t i = start; i < start + size; ++i) texts.push_back(run.words[std::size_t(i)].word);
            const std::string phrase = unicode::joined(texts, " ");
            const std::string normalizedPhrase = VocabularyRescorer::normalizeForMatching(phrase);
            // Words that normalize to nothing leave no text to compare.
            if (normalizedPhrase.empty()) continue;
            const auto best = VocabularyRescorer::bestForm(normalizedPhrase, multi);
            // Already the term, so there is nothing to replace. A phrase equal to one of its
            // aliases goes on and can be turned into the term's own spelling.
            if (normalizedPhrase == normalizedTerm) continue;
            if (run.vocabularyForms.count(normalizedPhrase) && !ownForms.count(normalizedPhrase)) {
                if (rescorer.debugMode)
                    rescorer.logger.debug("  [MULTI] Skipping '" + term.text + "': phrase '" + phrase +
                                          "' matches another vocab term");
                continue;
            }
            // A term or run minimum can make this stricter, but a low one can't go below the
            // multi-word minimum.
            if (best.similarity < std::max(threshold, VocabularyRescorer::multiWordMinSimilarity)) continue;
            rescorer.propose(VocabularyRescorer::spanCandidate(VocabularyRescorer::CandidateOrigin::termCentricMultiWord,
                                                               run.words, start, size, term, best.alias, tokens,
                                                               best.similarity),
                             run.logProbs, run.frameDuration, run.cbw, run.marginSeconds, run.pending, run.evidence);
        }
    }
}

// Tries each word alone and, for longer terms, glued to its neighbours, against the term's
// one-word forms. Only the best reading at each position is proposed, at most one per position and
// term.
void oneWordPass(const VocabularyRescorer& rescorer, const TermRun& run, const CustomVocabularyTerm& term,
                 const std::vector<int>& tokens, const std::vector<VocabularyRescorer::NormalizedForm>& forms,
                 const std::unordered_set<std::string>& ownForms, const std::string& normalizedTerm, float threshold) {
    struct Form {
        Characters characters;
        // Points into the caller's list of forms instead of copying, so that list must stay alive
        // and unchanged during the pass.
        const std::optional<std::string>* alias;
    };
    std::vector<Form> single;
    for (const auto& form : forms)
        if (form.wordCount == 1) single.push_back({VocabularyRescorer::similarityCharacters(form.normalized), &form.matchedAlias});
    if (single.empty()) return;
    // Tells whether a neighbour already reads as this term by itself. Such a word gets its own
    // turn in the loop, and gluing it to the word before would swallow that extra word in the
    // replacement.
    const auto similarTo = [&](const Characters& text) {
        return std::any_of(single.begin(), single.end(), [&](const Form& form) {
            return VocabularyRescorer::characterSimilarity(text, form.characters) >= 0.9f;
        });
    };
    const auto termLength = unicode::characterCount(term.text);
    const auto count = std::int64_t(run.words.size());
    for (std::int64_t p = 0; p < count; ++p) {
        const std::string& word = run.normalized[std::size_t(p)];
        if (word.empty() || word == normalizedTerm) continue;
        if (run.vocabularyForms.count(word) && !ownForms.count(word)) {
            if (rescorer.debugMode)
                rescorer.logger.debug("  Skipping '" + term.text + "': word '" + run.words[std::size_t(p)].word +
                                      "' matches another vocab term");
            continue;
        }
        const auto& at = run.positions[std::size_t(p)];
        VocabularyRescorer::BestForm best;
        std::int64_t span = 1;
        const auto consider = [&](const Characters& text, std::int64_t pieces) {
            for (const auto& form : single) {
                const float similarity = VocabularyRescorer::characterSimilarity(text, form.characters);
                // Only a strictly better score replaces the best one, so on a tie the shorter
                // span, tried first, wins, and so does the earlier form.
                if (similarity > best.similarity) {
                    best = {similarity, *form.alias};
                    span = pieces;
                }
            }
        };
        consider(at.word, 1);
        // Besides skipping useless gluing, this keeps the span inside the transcript, because a
        // neighbour past the end is always empty.
        const bool hasNext = !at.next.empty(), hasAfterNext = !at.afterNext.empty();
        // The term needs 4 characters to be compared with two glued words and 8 with three. A
        // ten-letter term tries both, a five-letter one only the pair, and a three-letter one only
        // the word alone.
        if (hasNext && termLength >= 4 && !similarTo(at.next)) consider(at.gluedTwo, 2);
        if (hasNext && hasAfterNext && termLength >= 8 && !similarTo(at.next) && !similarTo(at.afterNext))
            consider(at.gluedThree, 3);

        float needed = threshold;
        if (span >= 2) {
            // The upper end is valid because a span of two or three is chosen only when those
            // following words exist.
            std::vector<std::string> spanWords(run.normalized.begin() + p, run.normalized.begin() + p + span);
            needed = rescorer.spanStopwordThreshold(spanWords, std::max(threshold, VocabularyRescorer::multiWordMinSimilarity));
        } else {
            // A lone word has its threshold set by length and is dropped if it counts as a stop
            // word. A glued span skips both checks and has stop words weighed into its threshold
            // instead, so a stop word may still begin one.
            needed = rescorer.shortWordThreshold(word, term.text, best.similarity, threshold);
            if (rescorer.isDroppedStopword(word, term.text)) continue;
        }
        if (best.similarity < needed) continue;
        rescorer.propose(VocabularyRescorer::spanCandidate(VocabularyRescorer::CandidateOrigin::termCentricSingleWord,
                                                           run.words, p, span, term, best.alias, tokens,
                                                           best.similarity),
                         run.logProbs, run.frameDuration, run.cbw, run.marginSeconds, run.pending, run.evidence);
    }
}

}  // namespace

// Prepares the data shared by all terms, gathers proposals from both passes and perhaps the
// rescue, then applies them in one selection. No word changes until every search has finished, so
// a term's place in the vocabulary doesn't decide which words it sees.
VocabularyRescorer::RescoreOutput VocabularyRescorer::rescoreTermCentric(
    const std::string& transcript, const std::vector<WordTiming>& wordTimings, const CtcDPAlgorithm::Matrix& logProbs,
    EvidenceCollector* evidence, double frameDuration, float cbw, double marginSeconds, float minSimilarity) const {
    // Without words or frames there is nothing to compare. The transcript goes back exactly as
    // given, spacing included.
    if (wordTimings.empty() || logProbs.empty()) return {transcript, {}, false, {}};
    if (debugMode) {
        logger.debug("=== VocabularyRescorer (Constrained CTC - Term-Centric) ===");
        logger.debug("Words: " + std::to_string(wordTimings.size()) + ", Frames: " + std::to_string(logProbs.size()));
        logger.debug("Frame duration: " + foundation::fixedDecimal(frameDuration, 4) + "s");
        logger.debug("CBW: " + numberDescription(cbw) + ", Margin: " + numberDescription(marginSeconds) +
                     "s, MinSimilarity: " + numberDescription(minSimilarity));
    }
    // A copy, because applying the replacements overwrites words and the caller's list must stay
    // as it was.
    std::vector<WordTiming> words = wordTimings;
    std::vector<std::string> normalized;
    for (const auto& word : words) normalized.push_back(normalizeForMatching(word.word));
    std::vector<PositionCharacters> positions;
    for (std::size_t p = 0; p < normalized.size(); ++p) {
        // Past the last word the neighbours are empty strings, which the one-word pass reads as no
        // neighbour to glue.
        const std::string next = p + 1 < normalized.size() ? normalized[p + 1] : std::string();
        const std::string afterNext = p + 2 < normalized.size() ? normalized[p + 2] : std::string();
        positions.push_back({similarityCharacters(normalized[p]), similarityCharacters(next),
                             similarityCharacters(afterNext), similarityCharacters(normalized[p] + next),
                             similarityCharacters(normalized[p] + next + afterNext)});
    }
    const auto vocabularyForms = allVocabularyForms();
    std::vector<PendingReplacement> pending;
    const TermRun run{words, normalized, positions, vocabularyForms, logProbs, frameDuration,
                      cbw,   marginSeconds, minSimilarity, pending, evidence};

    for (const auto& term : vocabulary.terms) {
        const auto length = unicode::characterCount(term.text);
        // Length is counted in characters of the term as written, not in bytes.
        if (std::int64_t(length) < vocabulary.minTermLength) {
            if (debugMode)
                logger.debug("  Skipping '" + term.text + "': too short (" + std::to_string(length) + " < " +
                             std::to_string(vocabulary.minTermLength) + " chars)");
            continue;
        }
        const auto* tokens = termTokens(term);
        // Without token IDs the term can't be scored against the frames, so neither pass runs for
        // it.
        if (!tokens) continue;
        const auto forms = normalizedForms(term);
        if (forms.empty()) continue;
        std::unordered_set<std::string> ownForms;
        for (const auto& form : forms) ownForms.insert(form.normalized);
        const std::string normalizedTerm = normalizeForMatching(term.text);
        // The term's own minimum replaces the run's value in either direction: 0.3 would lower a
        // run minimum of 0.52. Glued and multi-word matches still have their shared lower limit.
        const float threshold = term.minSimilarity.value_or(minSimilarity);
        multiWordPass(*this, run, term, *tokens, forms, ownForms, normalizedTerm, threshold);
        oneWordPass(*this, run, term, *tokens, forms, ownForms, normalizedTerm, threshold);
    }
    // The limit is inclusive. The rescue runs before anything is applied, so it sees the original
    // words and its proposals compete with the others; coming last, they lose complete ties.
    if (config.spotterRescueEnabled && vocabulary.terms.size() <= ContextBiasingConstants::smallVocabularyMaxTerms)
        spotterRescue(logProbs, words, frameDuration, cbw, marginSeconds, vocabularyForms, pending, evidence);

    // No words are claimed yet, so here overlaps arise only among the pending replacements
    // themselves.
    std::set<std::int64_t> claimed;
    std::vector<RescoringResult> replacements;
    return applyReplacements(pending, words, claimed, replacements, evidence);
}

}  // namespace velomir
