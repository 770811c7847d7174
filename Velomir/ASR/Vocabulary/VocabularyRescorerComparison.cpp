// What every proposed replacement goes through: the similarity gates, then the CTC head scoring
// the term and the recognized words inside the same frames.
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ASR/Vocabulary/ContextBiasingConstants.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"

#include <cmath>
#include <limits>

namespace velomir {
namespace {

std::string twoDecimals(double value) { return foundation::fixedDecimal(value, 2); }

// Turns infinities and NaN into none, so the optional score fields of a result hold finite numbers
// only.
std::optional<float> finite(float value) {
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// The words of the single-word list up to "could" (54), then its pronouns and question words.
constexpr const char* leadingStopwords[] = {
    "a", "an", "the", "some", "any", "no", "every", "each", "all", "and", "or", "but", "so", "if",
    "then", "than", "as", "in", "on", "at", "to", "for", "of", "with", "by", "from", "up", "down",
    "out", "about", "into", "over", "after", "before", "between", "under", "is", "are", "was", "were",
    "be", "been", "being", "am", "have", "has", "had", "do", "does", "did", "will", "would", "can", "could"};
constexpr const char* verbStopwords[] = {"go", "goes", "went", "come", "comes", "came", "get", "got",
                                         "take", "took", "make", "made", "say", "said", "see", "saw",
                                         "know", "knew", "think", "thought"};
constexpr const char* pronounStopwords[] = {"i", "you", "he", "she", "it", "we", "they", "me", "him", "her",
                                            "us", "them", "my", "your", "his", "its", "our", "their", "this",
                                            "that", "these", "those", "who", "what", "which", "where",
                                            "when", "how", "why"};
constexpr const char* trailingStopwords[] = {"just", "also", "only", "even", "still", "now", "here", "there",
                                             "very", "well", "back", "way", "own", "new", "old", "good",
                                             "great", "first", "last"};

// The window score's best value, minus infinity when the window cannot hold the tokens.
float windowScore(const CtcKeywordSpotter& spotter, const CtcDPAlgorithm::Matrix& logProbs,
                  const std::vector<int>& tokens, std::int64_t lo, std::int64_t hi) {
    // An empty or reversed window, such as a span that starts past the last frame, is answered
    // here without asking the spotter.
    if (hi <= lo) return -std::numeric_limits<float>::infinity();
    return spotter.scoreWindow(logProbs, tokens, lo, hi).score;
}

}  // namespace

// Built on the first call and then shared; C++ makes the initialization of a local static
// thread-safe, so concurrent runs may call this. Lookups are exact, so words must come in lower
// case.
const std::unordered_set<std::string>& VocabularyRescorer::singleWordStopwords() {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> made(std::begin(leadingStopwords), std::end(leadingStopwords));
        made.insert(std::begin(verbStopwords), std::end(verbStopwords));
        made.insert(std::begin(pronounStopwords), std::end(pronounStopwords));
        made.insert(std::begin(trailingStopwords), std::end(trailingStopwords));
        return made;
    }();
    return words;
}

// Leaves out the verb and trailing lists of the single-word set: "take" or "new" alone is a stop
// word, but inside a longer span it does not raise the threshold.
const std::unordered_set<std::string>& VocabularyRescorer::spanStopwords() {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> made(std::begin(leadingStopwords), std::end(leadingStopwords));
        made.insert(std::begin(pronounStopwords), std::end(pronounStopwords));
        return made;
    }();
    return words;
}

// Lengths count characters, not bytes. Both conditions must hold: a word of 5 characters keeps its
// threshold however long the term is, and a word of 3 against a term of 12 has ratio 0.25, which
// is then tested against the limit. An empty term gives infinity or NaN, and the negated test
// leaves the threshold alone for both.
float VocabularyRescorer::shortWordThreshold(const std::string& word, const std::string& term, float similarity,
                                             float threshold) const {
    const auto wordLength = unicode::characterCount(word);
    const float ratio = float(wordLength) / float(unicode::characterCount(term));
    if (!(ratio < ContextBiasingConstants::shortWordLengthRatio) || wordLength > 4) return threshold;
    // The maximum means a caller's stricter threshold is never lowered.
    const float raised = std::max(threshold, ContextBiasingConstants::shortWordMinSimilarity);
    // Logged only when the similarity met the old threshold, where the raise can change the
    // outcome.
    if (debugMode && similarity >= threshold)
        logger.debug("    [LENGTH] '" + word + "' too short (ratio=" + twoDecimals(ratio) +
                     "), raising threshold to " + twoDecimals(raised));
    return raised;
}

// Takes no account of similarity: a listed word is dropped however close it is to the term.
bool VocabularyRescorer::isDroppedStopword(const std::string& word, const std::string& term) const {
    if (!singleWordStopwords().count(word)) return false;
    if (debugMode) logger.debug("    [STOPWORD] '" + word + "' is a stopword, skipping replacement with '" + term + "'");
    return true;
}

// One stop word is enough, and further ones raise nothing more, since the first hit returns.
// Without a hit, or with an empty list, the threshold comes back unchanged.
float VocabularyRescorer::spanStopwordThreshold(const std::vector<std::string>& normalizedWords,
                                                float threshold) const {
    for (const auto& word : normalizedWords) {
        if (!spanStopwords().count(word)) continue;
        const float raised = std::max(threshold, ContextBiasingConstants::stopwordSpanMinSimilarity);
        if (debugMode)
            logger.debug("    [STOPWORD] span '" + unicode::joined(normalizedWords, " ") +
                         "' contains stopword, raising threshold to " + twoDecimals(raised));
        return raised;
    }
    return threshold;
}

// Turns the span's times into a frame window, scores the term there in up to two tokenizations,
// scores the recognized words in the same window, and adds the boost to the term's side only. Each
// early return comes before comparisonWasPerformed is set and leaves its cause in `reason`.
VocabularyRescorer::CTCMatchResult VocabularyRescorer::compareWithCTC(const CTCMatchCandidate& candidate,
                                                                      const CtcDPAlgorithm::Matrix& logProbs,
                                                                      double frameDuration, float cbw,
                                                                      double marginSeconds) const {
    constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
    CTCMatchResult result;
    // Stays at minus infinity on every early return, because the recognized words are scored last.
    result.originalScore = minusInfinity;
    result.replacement = candidate.vocabTerm;
    // Frame positions must be finite and fit 64 bits; anything else cannot be compared.
    const double limit = 9.0e18;
    const double startFrames = candidate.spanStartTime / frameDuration;
    const double endFrames = candidate.spanEndTime / frameDuration;
    const double marginFrames = marginSeconds / frameDuration;
    // The comparisons are negated so that NaN fails them as well: a start of 0 over a frame
    // duration of 0 is NaN, and NaN < limit is false. The limit lies below the 64-bit maximum of
    // about 9.22e18, since casting a larger double to an integer is undefined.
    if (!(frameDuration > 0) || !(std::abs(startFrames) < limit) || !(std::abs(endFrames) < limit) ||
        !(std::abs(marginFrames) < limit)) {
        result.boostedVocabScore = minusInfinity;
        result.reason = "Invalid frame window";
        if (debugMode) logger.debug("  [WARN] Invalid frame window for '" + candidate.originalPhrase + "' - skipping");
        return result;
    }
    const auto frames = std::int64_t(logProbs.size());
    const auto margin = std::int64_t(marginFrames);
    // The casts cut off fractions. With frames of 0.04 s, a span from 1.02 to 1.50 s and a margin
    // of 0.5 s, they give 25, 37 and 12, so the window runs from 13 to 49; a matrix of 40 frames
    // clamps it to 13 to 40.
    const std::int64_t lo = std::max<std::int64_t>(std::int64_t(startFrames) - margin, 0);
    const std::int64_t hi = std::min<std::int64_t>(std::int64_t(endFrames) + margin, frames);

    // Scored before the tokenizer check, so a result without a tokenizer still carries the term's
    // raw, unboosted score.
    float termScore = windowScore(spotter, logProbs, candidate.vocabTokens, lo, hi);
    result.boostedVocabScore = termScore;
    result.rawVocabularyCTCScore = finite(termScore);
    if (!ctcTokenizer) {
        result.reason = "No tokenizer available";
        if (debugMode)
            logger.debug("  [WARN] No tokenizer - skipping CTC comparison for '" + candidate.originalPhrase + "'");
        return result;
    }
    std::vector<int> chosen = candidate.vocabTokens;
    bool boundary = true;
    // Tries the term a second way, encoded without the prefix. An encoding equal to the
    // candidate's own tokens is skipped, as it would only repeat the same score.
    const auto alternative = ctcTokenizer->encodeWithoutPrefix(candidate.vocabTerm);
    if (!alternative.empty() && alternative != candidate.vocabTokens) {
        const float alternativeScore = windowScore(spotter, logProbs, alternative, lo, hi);
        // A tie keeps the candidate's own tokens. `chosen` must change together with the score,
        // because the boost below depends on the number of tokens that were really scored.
        if (alternativeScore > termScore) {
            termScore = alternativeScore;
            chosen = alternative;
            boundary = false;
        }
    }
    result.boostedVocabScore = termScore;
    result.rawVocabularyCTCScore = finite(termScore);
    const auto originalTokens = ctcTokenizer->encode(candidate.originalPhrase);
    // Without tokens for the recognized words there is nothing to compare against, so the result
    // ends with the term's score and no decision.
    if (originalTokens.empty()) {
        result.reason = "Empty tokens for original phrase";
        if (debugMode) logger.debug("  [WARN] Empty tokens for '" + candidate.originalPhrase + "' - skipping");
        return result;
    }
    // Uses the same bounds as the term; scores from different windows would not be comparable.
    const float originalScore = windowScore(spotter, logProbs, originalTokens, lo, hi);
    const float boost = config.effectiveBoost(std::int64_t(chosen.size()), cbw);
    const float boosted = termScore + boost;

    result.comparisonWasPerformed = true;
    // Strict, so a tie keeps the recognized words. A term at -5.0 with a boost of 3.0 reaches
    // -2.0: it replaces words at -2.5 but not words at -2.0. If both scores are minus infinity, a
    // finite boost changes nothing and the words stay.
    result.shouldReplace = originalScore < boosted;
    result.originalScore = originalScore;
    result.boostedVocabScore = boosted;
    // The raw fields become none for a score that is not finite, so a comparison can count as
    // performed and still lack one of them.
    result.rawOriginalCTCScore = finite(originalScore);
    result.effectiveBoost = finite(boost);
    // Only the first recognized word decides the capital: "Blue tooth" against the term
    // "bluetooth" gives "Bluetooth". A phrase of nothing but blanks has no pieces and is passed
    // whole.
    const auto pieces = unicode::splitOmittingEmpty(candidate.originalPhrase, ' ');
    result.replacement = matchCapitalization(pieces.empty() ? candidate.originalPhrase : pieces.front(),
                                             candidate.vocabTerm);
    const bool multiWord = candidate.spanLength >= 2;
    // evidenceReason recognizes this text by its " > " or " <= " with the blanks around it, so the
    // two must change together.
    result.reason = std::string(multiWord ? "CTC-vs-CTC (multi-word)" : "CTC-vs-CTC") + ": '" + candidate.vocabTerm +
                    "'=" + twoDecimals(boosted) + " " + (result.shouldReplace ? ">" : "<=") + " '" +
                    candidate.originalPhrase + "'=" + twoDecimals(originalScore);

    if (debugMode) {
        logger.debug(std::string(multiWord ? "  [MULTI] '" : "  '") + candidate.originalPhrase + "' vs '" +
                     candidate.vocabTerm + "' (sim=" + twoDecimals(candidate.similarity) +
                     ", span=" + std::to_string(candidate.spanLength) + ")");
        logger.debug("    TDT span: [" + twoDecimals(candidate.spanStartTime) + "-" +
                     twoDecimals(candidate.spanEndTime) + "s]");
        logger.debug("    CTC('" + candidate.originalPhrase + "'): " + twoDecimals(originalScore));
        const std::string boostText =
            config.useAdaptiveThresholds ? "adaptive=" + twoDecimals(boost) + " (base=" + numberDescription(cbw) +
                                               ", tokens=" + std::to_string(chosen.size()) + ")"
                                         : twoDecimals(cbw);
        // Shows the term's score before the boost, then the boost and the sum, so the decision can
        // be recomputed from the log.
        logger.debug("    CTC('" + candidate.vocabTerm + "' [" + (boundary ? "boundary" : "no-bound") +
                     "]): " + twoDecimals(termScore) + " + cbw=" + boostText + " = " + twoDecimals(boosted));
        logger.debug(result.shouldReplace ? "    -> REPLACE (vocab > original)" : "    -> KEEP (vocab <= original)");
    }
    return result;
}

// Replaces a reason that quotes two scores, which would mislead when one of them is missing.
// Reasons from early returns, such as "No tokenizer available", contain neither sign and pass
// through unchanged.
std::string VocabularyRescorer::evidenceReason(const std::string& reason, bool performed, bool passed) {
    if (reason.find(" > ") == std::string::npos && reason.find(" <= ") == std::string::npos) return reason;
    // Tested first, because `passed` has no meaning when no comparison took place.
    if (!performed) return "CTC comparison unavailable: required finite score evidence was missing";
    return passed ? "CTC comparison passed: one or more finite diagnostic scores were unavailable"
                  : "CTC comparison rejected: one or more finite diagnostic scores were unavailable";
}

}  // namespace velomir
