/*
 * Keeps the configuration, models, callback and boosting rescorer that a recognizer works with,
 * and replaces them without disturbing a call in progress. Simple reads and writes take
 * calls_.lock(), while installing and releasing models go through calls_.run. Boosting is built
 * here but installed through the virtual setVocabularyBoosting, and cleanup relies on the virtual
 * resetLocked, so a derived class decides what both involve.
 */
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManagerBase.hpp"

#include "Velomir/ASR/Streaming/Unified/UnifiedMelExtractor.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedRnntDecoder.hpp"
#include "Velomir/ASR/Streaming/WindowRescorer.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/ASR/Vocabulary/VocabularyBoostingSession.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

namespace velomir {

UnifiedAsrManagerBase::UnifiedAsrManagerBase(std::optional<coreml::MLModelConfiguration> mlConfiguration,
                                             UnifiedConfig config, UnifiedEncoderPrecision encoderPrecision,
                                             std::string name, std::string logCategory, std::int64_t melWindowSamples)
    : logger_(std::move(logCategory)),
      config_(config),
      encoderPrecision_(encoderPrecision),
      name_(std::move(name)),
      melWindowSamples_(melWindowSamples),
      mlConfiguration_(mlConfiguration.value_or(
          MLModelConfigurationUtils::defaultConfiguration(coreml::MLComputeUnits::cpuAndNeuralEngine))) {}

UnifiedAsrManagerBase::~UnifiedAsrManagerBase() = default;

// The copy is made before the lock is released, so a concurrent setMlConfiguration cannot change
// it halfway through.
coreml::MLModelConfiguration UnifiedAsrManagerBase::mlConfiguration() const {
    const auto lock = calls_.lock();
    return mlConfiguration_;
}

// Replaces the stored value only; whatever is already in models_ is left as it is.
void UnifiedAsrManagerBase::setMlConfiguration(coreml::MLModelConfiguration configuration) {
    const auto lock = calls_.lock();
    mlConfiguration_ = std::move(configuration);
}

void UnifiedAsrManagerBase::loadModels(UnifiedModels models) {
    // Built before entering calls_, so a failed construction leaves the installed models and front
    // end untouched. The two are then replaced together, since the features must fit the encoder
    // they feed.
    auto melFrontEnd = std::make_shared<UnifiedMelExtractor>(config_.melFeatures, melWindowSamples_);
    calls_.run([&] {
        models_ = std::move(models);
        melFrontEnd_ = std::move(melFrontEnd);
    });
}

void UnifiedAsrManagerBase::configureVocabularyBoosting(CustomVocabularyContext vocabulary, CtcModels ctcModels,
                                                        std::optional<VocabularyRescorerConfig> config) {
    // Counted first because the vocabulary is moved into the session on the next statement.
    const std::size_t terms = vocabulary.terms.size();
    setVocabularyBoosting(
        makeSessionRescorer(VocabularyBoostingSession::create(std::move(vocabulary), std::move(ctcModels), config)));
    logger_.info("Vocabulary boosting configured with " + std::to_string(terms) + " terms");
}

void UnifiedAsrManagerBase::setPartialCallback(StreamingTranscriptCallback callback) {
    const auto lock = calls_.lock();
    partialCallback_ = std::move(callback);
}

void UnifiedAsrManagerBase::cleanup() {
    calls_.run([&] {
        try {
            resetLocked();
        } catch (const std::exception&) {
            // The models are released all the same.
        }
        models_ = {};
        melFrontEnd_.reset();
    });
    logger_.info(name_ + " resources cleaned up");
}

}  // namespace velomir
