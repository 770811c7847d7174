// The rescorer's two entry operations: the word list from the token timings, then the strategy
// the rescorer is built for.
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

namespace velomir {

// The null collector tells either strategy to record no evidence; the strategy's own output is
// returned as it is.
VocabularyRescorer::RescoreOutput VocabularyRescorer::rescore(const std::string& transcript,
                                                              const std::vector<TokenTiming>& tokenTimings,
                                                              const CtcDPAlgorithm::Matrix& logProbs,
                                                              double frameDuration, float cbw, double marginSeconds,
                                                              float minSimilarity) const {
    const auto words = makeWordTimings(tokenTimings);
    return useBKTree ? rescoreWordCentric(transcript, words, logProbs, nullptr, frameDuration, cbw, marginSeconds,
                                          minSimilarity)
                     : rescoreTermCentric(transcript, words, logProbs, nullptr, frameDuration, cbw, marginSeconds,
                                          minSimilarity);
}

// Runs the same strategy as rescore() for its side effect on the collector. The rescored text is
// dropped, and the caller gets the unchanged transcript with the candidates.
VocabularyRescorer::CandidateEvidenceOutput VocabularyRescorer::rescoreWithEvidence(
    const std::string& transcript, const std::vector<TokenTiming>& tokenTimings, const CtcDPAlgorithm::Matrix& logProbs,
    double frameDuration, float cbw, double marginSeconds, float minSimilarity) const {
    const auto words = makeWordTimings(tokenTimings);
    EvidenceCollector evidence;
    evidence.baseText = transcript;
    // Keeps the word order, so a word index in a candidate is valid for this list too.
    for (const auto& word : words) evidence.baseWords.push_back(word.word);
    // Must be filled before the strategy runs, because the byte range of a candidate is worked out
    // from these ranges when it is recorded.
    evidence.wordUTF8Ranges = alignWordsToBaseText(transcript, evidence.baseWords);
    if (useBKTree)
        rescoreWordCentric(transcript, words, logProbs, &evidence, frameDuration, cbw, marginSeconds, minSimilarity);
    else
        rescoreTermCentric(transcript, words, logProbs, &evidence, frameDuration, cbw, marginSeconds, minSimilarity);
    // The collector is local and finished with, so its lists are moved out and not copied.
    return {transcript, std::move(evidence.baseWords), std::move(evidence.candidates)};
}

}  // namespace velomir
