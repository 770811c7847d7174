#pragma once
// One custom vocabulary bound to a loaded CTC model set, for a recognizer to correct its
// finished transcripts with: at creation every term gets CTC token ids (terms that get none are
// dropped, with a warning), and a keyword spotter and a rescorer are built over the same
// vocabulary; each apply runs the CTC models over the audio, rescores the transcript term by
// term (word by word when the rescorer's term tree is switched on) and reports the corrected
// text, its replacements and the terms the spotter heard. A plain value, immutable once made;
// copies share the models and the tokenizer. Logs to "VocabBoosting".
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/Vocabulary/ContextBiasingConstants.hpp"
#include "Velomir/ASR/Vocabulary/CtcModels.hpp"
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

struct VocabularyBoostingSession {
    AppLogger logger{"VocabBoosting"};
    CustomVocabularyContext vocabulary;  // only terms with CTC token ids
    CtcKeywordSpotter spotter;
    VocabularyRescorer rescorer;
    ContextBiasingConstants::VocabSizeConfig vocabSizeConfig;

    // Where the session's tokenizer comes from and how it encodes a term (the CTC tokenizer of
    // the models' folder and its word encoding with the word mark, unless a caller says other).
    struct TokenizerSource {
        std::function<std::shared_ptr<const CtcTokenizer>(const std::filesystem::path&)> load;
        std::function<std::vector<int>(const CtcTokenizer&, std::string_view)> encodeTerm;
        static TokenizerSource standard();
    };

    // The tokenizer of the models' default folder (CtcModels::defaultCacheDirectory of their
    // variant). Throws CtcTokenizer::Error; blocks while it loads.
    static VocabularyBoostingSession create(CustomVocabularyContext vocabulary, CtcModels models,
                                            std::optional<VocabularyRescorer::Config> config = std::nullopt,
                                            const TokenizerSource& tokenizers = TokenizerSource::standard());

    // The rescored transcript, or none: for no timings or no audio, when the models give no
    // frames or fail (one warning), or when nothing was replaced and no term was heard. Never
    // throws; blocks while the models run.
    std::optional<VocabularyRescorer::RescoreOutput> apply(const std::string& transcript,
                                                           const std::vector<TokenTiming>& tokenTimings,
                                                           std::span<const float> audioSamples) const;

    // The similarity floor of this session: the vocabulary's, raised to its size class's.
    float similarityFloor() const;

private:
    // apply's work, which may throw.
    std::optional<VocabularyRescorer::RescoreOutput> rescore(const std::string& transcript,
                                                             const std::vector<TokenTiming>& tokenTimings,
                                                             std::span<const float> audioSamples) const;
    VocabularyBoostingSession(CustomVocabularyContext vocabulary, CtcKeywordSpotter spotter, VocabularyRescorer rescorer,
                              ContextBiasingConstants::VocabSizeConfig vocabSizeConfig)
        : vocabulary(std::move(vocabulary)), spotter(std::move(spotter)), rescorer(std::move(rescorer)),
          vocabSizeConfig(vocabSizeConfig) {}
};

}  // namespace velomir
