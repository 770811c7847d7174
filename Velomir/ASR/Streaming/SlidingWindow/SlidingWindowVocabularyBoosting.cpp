// The stream's vocabulary boosting: a boosting session over the CTC models as the windows'
// rescorer.
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.hpp"

#include "Velomir/ASR/Vocabulary/VocabularyBoostingSession.hpp"

namespace velomir {

void SlidingWindowAsrManager::configureVocabularyBoosting(CustomVocabularyContext vocabulary, CtcModels ctcModels,
                                                          std::optional<VocabularyRescorerConfig> config) {
    const std::size_t terms = vocabulary.terms.size();
    auto session = VocabularyBoostingSession::create(std::move(vocabulary), std::move(ctcModels), config);
    setVocabularyBoosting(makeSessionRescorer(std::move(session)));
    logger_.info("Vocabulary boosting configured with " + std::to_string(terms) +
                 " terms (isLargeVocab: " + (terms > 10 ? "true" : "false") + ")");
}

}  // namespace velomir
