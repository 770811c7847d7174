/*
 * Spots vocabulary terms by computing one log-probability matrix for the audio and aligning the
 * tokens of each term against it with CtcDPAlgorithm. The matrix comes from a single model window
 * or from several joined ones, depending on the length of the audio. Callers that already hold a
 * matrix can enter at spotKeywordsFromLogProbs and skip the models.
 */
#include "Velomir/ASR/Vocabulary/CtcKeywordSpotter.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace velomir {

float CtcKeywordSpotter::threshold(std::optional<float> minScore, std::size_t tokenCount) {
    if (!minScore) return -15.0f;
    // Longer terms get a lower bar: with a minimum of -10, five tokens need -12. The comparison
    // keeps the unsigned subtraction from wrapping for terms of three tokens or fewer.
    return *minScore - float(tokenCount > 3 ? tokenCount - 3 : 0);
}

SpotKeywordsResult CtcKeywordSpotter::spotKeywordsFromLogProbs(const CtcDPAlgorithm::Matrix& logProbs,
                                                               double frameDuration,
                                                               const CustomVocabularyContext& vocabulary,
                                                               std::optional<float> minScore) const {
    if (logProbs.empty()) return {};
    // The matrix is copied into the result, so it outlives the caller's.
    SpotKeywordsResult result{{}, logProbs, frameDuration, std::int64_t(logProbs.size())};
    for (const auto& term : vocabulary.terms) {
        const auto length = unicode::characterCount(term.text);
        if (std::int64_t(length) < vocabulary.minTermLength) {
            if (debugMode)
                logger.debug("  Skipping '" + term.text + "': too short (" + std::to_string(length) + " < " +
                             std::to_string(vocabulary.minTermLength) + " chars)");
            continue;
        }
        // The CTC ids win whenever they are set, even if empty; the term is then skipped without
        // trying tokenIds.
        const auto& ids = term.ctcTokenIds ? term.ctcTokenIds : term.tokenIds;
        if (!ids || ids->empty()) continue;
        for (const auto& found : CtcDPAlgorithm::findDetections(logProbs, *ids, true, blankId,
                                                                threshold(minScore, ids->size())))
            result.detections.push_back({term, found.score, result.totalFrames, found.startFrame, found.endFrame,
                                         double(found.startFrame) * frameDuration,
                                         double(found.endFrame) * frameDuration});
    }
    return result;
}

SpotKeywordsResult CtcKeywordSpotter::spotKeywords(std::span<const float> audioSamples,
                                                   const CustomVocabularyContext& vocabulary,
                                                   std::optional<float> minScore) const {
    const auto computed = computeLogProbs(audioSamples);
    if (computed.logProbs.empty()) return {};
    return spotKeywordsFromLogProbs(computed.logProbs, computed.frameDuration, vocabulary, minScore);
}

CtcLogProbResult CtcKeywordSpotter::computeLogProbs(std::span<const float> samples) const {
    if (samples.empty()) return {};
    // Audio of exactly maxModelSamples still fits one window; one sample more takes the chunked
    // path.
    return std::int64_t(samples.size()) > maxModelSamples ? computeLogProbsChunked(samples)
                                                          : computeLogProbsSinglePass(samples);
}

CtcDPAlgorithm::Detection CtcKeywordSpotter::scoreWindow(const CtcDPAlgorithm::Matrix& logProbs,
                                                         const std::vector<int>& tokenIds, std::int64_t startFrame,
                                                         std::int64_t endFrame) const {
    return CtcDPAlgorithm::scoreWindow(logProbs, tokenIds, startFrame, endFrame, blankId);
}

}  // namespace velomir
