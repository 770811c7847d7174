// The word-centric search: each recognized word, alone, glued to the words after it or as the
// start of a phrase, against the vocabulary (through the term tree when there is one).
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {
namespace {

// Lengths are counted in characters, not bytes, so an accented letter weighs the same as a plain
// one in the ratios and search radii below.
std::int64_t length(const std::string& text) { return std::int64_t(unicode::characterCount(text)); }

// The similarity of a glued text, scaled down by how much its length differs from the term's.
float gluedSimilarity(const std::string& glued, const std::string& text) {
    const double a = double(length(glued)), b = double(length(text));
    const double longer = std::max(a, b);
    // Lengths of 4 and 9 give a ratio of 4 / 9 and a factor of 2 / 3, so a glued text much longer
    // or shorter than the term loses score beyond its edits. Two empty texts take ratio 1 instead
    // of dividing by zero.
    const double ratio = longer == 0 ? 1.0 : std::min(a, b) / longer;
    return VocabularyRescorer::stringSimilarity(glued, text) * float(std::sqrt(ratio));
}

// The count must not exceed the size of the list, as the index is not checked; a count of 0
// returns the word alone.
std::string joinedWords(const std::string& word, const std::vector<std::string>& following, std::size_t count) {
    std::string phrase = word;
    for (std::size_t k = 0; k < count; ++k) phrase += " " + following[k];
    return phrase;
}

}  // namespace

// The word and its followers are expected in normalized form, since they are compared with
// normalized term texts. One term can come back several times with different span lengths, where a
// span counts the word itself plus the followers used.
std::vector<VocabularyRescorer::CandidateMatch> VocabularyRescorer::findCandidates(
    const std::string& word, const std::vector<std::string>& followingWords, std::optional<float> minTermSimilarity,
    float minSimilarity) const {
    std::vector<CandidateMatch> found;
    // A term's own minimum replaces the general one, even when it is lower.
    const auto keep = [&](const CustomVocabularyTerm& term, float similarity, std::int64_t span) {
        if (similarity >= term.minSimilarity.value_or(minSimilarity)) found.push_back({term, similarity, span});
    };
    const auto& f = followingWords;
    if (useBKTree && bkTree) {
        // The radius follows the loosest minimum in play, so that the tree does not hide a term
        // whose own minimum is lower than the general one. With 0.6 and 0.45, r is 0.55 and a
        // ten-character query may differ by 5 edits, unless the limit is smaller. The tree only
        // preselects; keep still applies the exact minimum.
        const double r = 1.0 - double(std::min(minSimilarity, minTermSimilarity.value_or(minSimilarity)));
        const std::int64_t D = bkTreeMaxDistance;
        const auto radius = [&](std::int64_t limit, std::int64_t characters) {
            return int(std::min<std::int64_t>(limit, std::int64_t(r * double(characters))));
        };
        const auto search = [&](const std::string& query, int within, std::int64_t span, bool glued) {
            for (const auto& result : bkTree->search(query, within))
                keep(result.term,
                     glued ? gluedSimilarity(query, result.normalizedText)
                           : stringSimilarity(query, result.normalizedText),
                     span);
        };
        // Very short words are treated as three characters long. With r at 0.5 a one-letter word
        // would otherwise get radius 0 and find exact matches only; this way it gets 1.
        search(word, radius(D, std::max<std::int64_t>(length(word), 3)), 1, false);
        if (!f.empty()) {
            // Gluing catches a single term that was recognized as two words: "cooper" and "nettis"
            // are searched as "coopernettis".
            const std::string glued = word + f[0];
            search(glued, radius(D, std::max<std::int64_t>(length(glued), 3)), 2, true);
        }
        if (f.size() >= 2) {
            const std::string glued = word + f[0] + f[1];
            // Three glued words need at least six characters together, which keeps out runs of
            // tiny words; the linear scan below applies the same floor.
            if (length(glued) >= 6) search(glued, radius(D, length(glued)), 3, true);
        }
        // Here k counts all words of the phrase, from two up to four, and with no followers the
        // loop does not run. Phrases are allowed one edit more than the other queries because of
        // the larger limit.
        for (std::size_t k = 2; k <= std::min<std::size_t>(f.size(), 3) + 1; ++k) {
            const std::string phrase = joinedWords(word, f, k - 1);
            search(phrase, radius(D + 1, std::max<std::int64_t>(length(phrase), 3)), std::int64_t(k), false);
        }
    } else {
        for (const auto& term : vocabulary.terms) {
            const std::string text = normalizeForMatching(term.text);
            if (text.empty()) continue;
            // The scan chooses its comparisons by the term: a one-word term meets the word and the
            // glued texts, a longer term meets only spaced phrases. The tree branch instead runs
            // each query without regard to the number of words in a term.
            if (unicode::splitOmittingEmpty(text, ' ').size() == 1) {
                keep(term, stringSimilarity(word, text), 1);
                if (!f.empty()) keep(term, gluedSimilarity(word + f[0], text), 2);
                if (f.size() >= 2 && length(word + f[0] + f[1]) >= 6)
                    keep(term, gluedSimilarity(word + f[0] + f[1], text), 3);
            } else {
                // In this loop k counts the followers, so the span is k + 1, and a word without
                // followers is never compared with a multi-word term.
                for (std::size_t k = 1; k <= std::min<std::size_t>(f.size(), 3); ++k)
                    keep(term, stringSimilarity(joinedWords(word, f, k), text), std::int64_t(k + 1));
            }
        }
    }
    // The best similarity comes first and a tie goes to the longer span; whatever is still equal
    // keeps the order in which it was found.
    std::stable_sort(found.begin(), found.end(), [](const CandidateMatch& a, const CandidateMatch& b) {
        if (a.similarity != b.similarity) return a.similarity > b.similarity;
        return a.spanLength > b.spanLength;
    });
    return found;
}

VocabularyRescorer::RescoreOutput VocabularyRescorer::rescoreWordCentric(
    const std::string& transcript, const std::vector<WordTiming>& wordTimings, const CtcDPAlgorithm::Matrix& logProbs,
    EvidenceCollector* evidence, double frameDuration, float cbw, double marginSeconds, float minSimilarity) const {
    // Without words or acoustic frames there is nothing to compare, so the transcript is returned
    // unchanged with no replacements.
    if (wordTimings.empty() || logProbs.empty()) return {transcript, {}, false, {}};
    if (debugMode) {
        logger.debug("=== VocabularyRescorer (Constrained CTC - Word-Centric) ===");
        logger.debug("Words: " + std::to_string(wordTimings.size()) + ", Frames: " + std::to_string(logProbs.size()) +
                     ", Vocab: " + std::to_string(vocabulary.terms.size()));
        logger.debug("Frame duration: " + foundation::fixedDecimal(frameDuration, 4) + "s");
        logger.debug("CBW: " + numberDescription(cbw) + ", Margin: " + numberDescription(marginSeconds) +
                     "s, MinSimilarity: " + numberDescription(minSimilarity));
        logger.debug(useBKTree ? "Mode: BK-tree O(W \u00D7 log V)" : "Mode: Linear scan O(W \u00D7 V)");
    }
    std::vector<WordTiming> words = wordTimings;
    // This list runs parallel to the words. A word that normalizes to nothing keeps its empty
    // entry, because dropping it would shift the indices used for spans.
    std::vector<std::string> normalized;
    for (const auto& word : words) normalized.push_back(normalizeForMatching(word.word));
    // The lowest minimum of the vocabulary only widens the tree search; the acceptance tests keep
    // using each term's own or the general minimum.
    std::optional<float> minTermSimilarity = minSimilarity;
    for (const auto& term : vocabulary.terms)
        if (term.minSimilarity) minTermSimilarity = std::min(*minTermSimilarity, *term.minSimilarity);
    const auto vocabularyForms = allVocabularyForms();
    // Proposals are gathered over the whole transcript before any is applied, so the spans of
    // later words are still built from the recognized words.
    std::vector<PendingReplacement> pending;

    const auto count = std::int64_t(words.size());
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string& word = normalized[std::size_t(i)];
        if (word.empty()) continue;
        std::vector<std::string> following;
        // The followers stop after three words or at the first one that normalizes to nothing.
        // Because none is skipped, a span of n is exactly the words i to i + n - 1.
        for (std::int64_t k = i + 1; k < count && k <= i + 3 && !normalized[std::size_t(k)].empty(); ++k)
            following.push_back(normalized[std::size_t(k)]);
        const auto candidates = findCandidates(word, following, minTermSimilarity, minSimilarity);
        if (candidates.empty()) continue;
        if (debugMode) {
            std::vector<std::string> shown;
            for (std::size_t k = 0; k < std::min<std::size_t>(candidates.size(), 5); ++k)
                shown.push_back(candidates[k].term.text + "(sim=" +
                                foundation::fixedDecimal(candidates[k].similarity, 2) +
                                ", span=" + std::to_string(candidates[k].spanLength) + ")");
            logger.debug("  '" + words[std::size_t(i)].word + "' -> " + std::to_string(candidates.size()) +
                         " candidates: " + unicode::joined(shown, ", "));
        }
        for (const auto& match : candidates) {
            const auto& term = match.term;
            const std::int64_t span = match.spanLength;
            if (std::int64_t(unicode::characterCount(term.text)) < vocabulary.minTermLength) continue;
            const auto* tokens = termTokens(term);
            // A term without tokens cannot be scored, and the span check has to come before the
            // slice below, which would otherwise run past the end of the list.
            if (!tokens || i + span > count) continue;
            const std::vector<std::string> spanNormalized(normalized.begin() + i, normalized.begin() + i + span);
            const std::string normalizedPhrase = unicode::joined(spanNormalized, " ");
            // The span already reads as the term, so there is nothing to replace.
            if (normalizedPhrase == normalizeForMatching(term.text)) continue;
            // A phrase that is a form of some other term is left alone, so one vocabulary entry
            // does not overwrite another. If the phrase is an alias of this same term, such as
            // "kube" for "Kubernetes", it goes on and may still become the term's text.
            if (vocabularyForms.count(normalizedPhrase)) {
                const auto forms = normalizedForms(term);
                const bool own = std::any_of(forms.begin(), forms.end(),
                                             [&](const NormalizedForm& form) { return form.normalized == normalizedPhrase; });
                if (!own) {
                    if (debugMode) {
                        std::vector<std::string> texts;
                        for (std::int64_t k = i; k < i + span; ++k) texts.push_back(words[std::size_t(k)].word);
                        logger.debug("  Skipping '" + term.text + "': phrase '" + unicode::joined(texts, " ") +
                                     "' matches another vocab term");
                    }
                    continue;
                }
            }
            float threshold = term.minSimilarity.value_or(minSimilarity);
            // Longer spans start from the stricter of two minimums: with 0.5 for the term and 0.6
            // for multiWordMinSimilarity, the stopword rule receives 0.6. A candidate that passed
            // findCandidates can therefore still fall at the comparison below.
            if (span >= 2) {
                threshold = spanStopwordThreshold(spanNormalized, std::max(threshold, multiWordMinSimilarity));
            } else {
                threshold = shortWordThreshold(word, term.text, match.similarity, threshold);
                if (isDroppedStopword(word, term.text)) continue;
            }
            if (match.similarity < threshold) continue;
            // Several candidates with overlapping spans may be handed over for the same word; this
            // loop does not choose between them.
            propose(spanCandidate(CandidateOrigin::wordCentric, words, i, span, term, std::nullopt, *tokens,
                                  match.similarity),
                    logProbs, frameDuration, cbw, marginSeconds, pending, evidence);
        }
    }
    // Both collections start empty, so applyReplacements begins with no word claimed and no
    // earlier result.
    std::set<std::int64_t> claimed;
    std::vector<RescoringResult> replacements;
    return applyReplacements(pending, words, claimed, replacements, evidence);
}

}  // namespace velomir
