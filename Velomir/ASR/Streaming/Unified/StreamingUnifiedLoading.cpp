// The Unified streaming recognizer's models: fetched through the model cache, loaded, installed
// together; and its vocabulary boosting session.
#include "Velomir/ASR/Streaming/Unified/StreamingUnifiedAsrManager.hpp"

#include "Velomir/ASR/Streaming/Unified/UnifiedMelExtractor.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedModels.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedRnntDecoder.hpp"
#include "Velomir/ASR/Streaming/WindowRescorer.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/ASR/Vocabulary/VocabularyBoostingSession.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"

#include "Platform/CoreML/MLModel.hpp"

namespace velomir {

void StreamingUnifiedAsrManager::loadModels(const std::filesystem::path& from) {
    logger_.info("Loading Parakeet Unified CoreML models from " + from.string() + "...");
    const auto encoderFile =
        ModelNames::ParakeetUnified::streamingEncoderFile(encoderPrecision_, config_.encoderVariantTag());
    loadModels(UnifiedModels::load(from, encoderFile, encoderPrecision_, mlConfiguration(), config_, logger_));
    logger_.info("Parakeet Unified models loaded (latency " + std::to_string(config_.latencyMs()) + "ms).");
}

void StreamingUnifiedAsrManager::loadModels(UnifiedModels models) {
    auto melFrontEnd = std::make_shared<UnifiedMelExtractor>(config_.melFeatures, config_.windowSamples());
    calls_.run([&] {
        encoder_ = std::move(models.encoder);
        decoder_ = std::move(models.decoder);
        jointDecision_ = std::move(models.jointDecision);
        tokenizer_ = std::move(models.tokenizer);
        rnntDecoder_ = std::move(models.rnntDecoder);
        melFrontEnd_ = std::move(melFrontEnd);
    });
}

void StreamingUnifiedAsrManager::downloadAndLoadModels(const std::optional<std::filesystem::path>& to,
                                                       const std::optional<coreml::MLModelConfiguration>& configuration,
                                                       DownloadProgressHandler progressHandler) {
    if (configuration) setMlConfiguration(*configuration);
    namespace names = ModelNames::ParakeetUnified;
    ModelHub::LoadRequest request;
    request.repo = Repo::parakeetUnified;
    request.directory = to.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    if (encoderPrecision_ == UnifiedEncoderPrecision::fp16) request.variant = "fp16";
    request.config = DownloadConfig::defaults();
    request.progressHandler = std::move(progressHandler);
    const ModelNames::NameSet required{
        names::streamingEncoderFile(encoderPrecision_, config_.encoderVariantTag()), std::string(names::decoderFile),
        std::string(names::jointDecisionFile), std::string(names::vocabularyFile)};
    const auto folder = request.directory / folderName(request.repo);
    ModelHub::loadWithRecoveryRunning(request, required, [&] { loadModels(folder); });
}

void StreamingUnifiedAsrManager::loadModels() { downloadAndLoadModels(); }

void StreamingUnifiedAsrManager::configureVocabularyBoosting(CustomVocabularyContext vocabulary, CtcModels ctcModels,
                                                             std::optional<VocabularyRescorerConfig> config) {
    const std::size_t terms = vocabulary.terms.size();
    setVocabularyBoosting(
        makeSessionRescorer(VocabularyBoostingSession::create(std::move(vocabulary), std::move(ctcModels), config)));
    logger_.info("Vocabulary boosting configured with " + std::to_string(terms) + " terms");
}

void StreamingUnifiedAsrManager::setVocabularyBoosting(std::shared_ptr<const WindowRescorer> rescorer) {
    calls_.run([&] {
        vocabularyBoosting_ = std::move(rescorer);
        vocabAudio_.clear();
        vocabAudioGlobalStart_ = samplesGlobalStart_ + std::int64_t(samples_.size());
        rescoredTranscript_ += transcriptCache_;
        transcriptCache_.clear();
    });
}

}  // namespace velomir
