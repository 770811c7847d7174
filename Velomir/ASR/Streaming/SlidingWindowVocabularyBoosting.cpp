// The stream's vocabulary boosting: a boosting session over the CTC models as the windows'
// rescorer.
#include "Velomir/ASR/Streaming/SlidingWindowAsrManager.hpp"

#include "Velomir/ASR/Vocabulary/VocabularyBoostingSession.hpp"

namespace velomir {
namespace {

// Adapts a boosting session, which it owns, to the rescorer interface the windows call,
// translating the session's result into the interface's own type.
class SessionWindowRescorer final : public WindowRescorer {
public:
    explicit SessionWindowRescorer(VocabularyBoostingSession session) : session_(std::move(session)) {}

    std::optional<Output> apply(const std::string& text, const std::vector<TokenTiming>& timings,
                                std::span<const float> samples) const override {
        const auto rescored = session_.apply(text, timings, samples);
        // No result stays no result, distinct from an output whose replacement list is empty.
        if (!rescored) return std::nullopt;
        Output output{rescored->text, rescored->detectedTerms, {}};
        // Copies every replacement, also those with shouldReplace false; the flag travels along
        // for the receiver to judge.
        for (const auto& replacement : rescored->replacements)
            output.replacements.push_back(
                {replacement.originalWord, replacement.replacementWord, replacement.shouldReplace});
        return output;
    }

private:
    VocabularyBoostingSession session_;
};

}  // namespace

void SlidingWindowAsrManager::configureVocabularyBoosting(CustomVocabularyContext vocabulary, CtcModels ctcModels,
                                                          std::optional<VocabularyRescorerConfig> config) {
    // Counted first, because the vocabulary is moved into the session on the next line.
    const std::size_t terms = vocabulary.terms.size();
    auto session = VocabularyBoostingSession::create(std::move(vocabulary), std::move(ctcModels), config);
    // Installed only once the session exists: if create throws, this call has not touched the
    // manager's boosting.
    setVocabularyBoosting(std::make_shared<const SessionWindowRescorer>(std::move(session)));
    // The flag affects only this message: 10 terms log false, 11 log true.
    logger_.info("Vocabulary boosting configured with " + std::to_string(terms) +
                 " terms (isLargeVocab: " + (terms > 10 ? "true" : "false") + ")");
}

}  // namespace velomir
