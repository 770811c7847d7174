#pragma once
// What the two Parakeet Unified recognizers (StreamingUnifiedAsrManager, UnifiedAsrManager) hold
// alike: the configuration and encoder precision they were made with, the model configuration
// their loads use, the installed set with the mel front end sized for their encoder's input, the
// partial callback, the vocabulary boosting session, and the clean-up that resets and releases the
// models. Each recognizer adds its own audio handling, loads and reset.
//
// Serialized through calls_: every public call holds it for its whole length.
#include "Velomir/ASR/Streaming/SerializedStreamCalls.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManager.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedModels.hpp"
#include "Velomir/ASR/Vocabulary/CtcModels.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"
#include "Velomir/ASR/Vocabulary/VocabularyRescorerConfig.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/UnifiedEncoderPrecision.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velomir {

class UnifiedMelExtractor;
class WindowRescorer;

class UnifiedAsrManagerBase : public StreamingAsrManager {
public:
    ~UnifiedAsrManagerBase() override;

    const UnifiedConfig& config() const noexcept { return config_; }
    UnifiedEncoderPrecision encoderPrecision() const noexcept { return encoderPrecision_; }
    coreml::MLModelConfiguration mlConfiguration() const;
    void setMlConfiguration(coreml::MLModelConfiguration configuration);

    // Installs a set loaded elsewhere (its models, tokenizer and decoder together).
    void loadModels(UnifiedModels models);
    using StreamingAsrManager::loadModels;  // the default set, as each manager loads it

    // A boosting session over `vocabulary` and the CTC models, installed by setVocabularyBoosting;
    // logs "Vocabulary boosting configured with <n> terms". Throws the session's error, and
    // nothing changes then.
    void configureVocabularyBoosting(CustomVocabularyContext vocabulary, CtcModels ctcModels,
                                     std::optional<VocabularyRescorerConfig> config = std::nullopt);
    virtual void setVocabularyBoosting(std::shared_ptr<const WindowRescorer> rescorer) = 0;

    void setPartialCallback(StreamingTranscriptCallback callback) override;
    // Resets (ignoring its error), then releases the models; logs "<name> resources cleaned up".
    void cleanup() override;

protected:
    // Loads nothing. Without a configuration: CPU and Neural Engine, low-precision accumulation
    // on the GPU allowed. The mel front end takes melWindowSamples, the encoder's input length.
    UnifiedAsrManagerBase(std::optional<coreml::MLModelConfiguration> mlConfiguration, UnifiedConfig config,
                          UnifiedEncoderPrecision encoderPrecision, std::string name, std::string logCategory,
                          std::int64_t melWindowSamples);

    virtual void resetLocked() = 0;

    const AppLogger logger_;
    const AudioConverter audioConverter_;
    const UnifiedConfig config_;
    const UnifiedEncoderPrecision encoderPrecision_;

    SerializedStreamCalls calls_;
    UnifiedModels models_;  // empty until a load
    std::shared_ptr<UnifiedMelExtractor> melFrontEnd_;
    StreamingTranscriptCallback partialCallback_;
    std::shared_ptr<const WindowRescorer> vocabularyBoosting_;

private:
    const std::string name_;
    const std::int64_t melWindowSamples_;
    coreml::MLModelConfiguration mlConfiguration_;
};

}  // namespace velomir
