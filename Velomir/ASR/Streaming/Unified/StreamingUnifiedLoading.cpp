// The Unified streaming recognizer's models: fetched through the model cache, loaded, installed
// together; and the way its vocabulary boosting session starts.
#include "Velomir/ASR/Streaming/Unified/StreamingUnifiedAsrManager.hpp"

#include "Velomir/ASR/Streaming/Unified/UnifiedMelExtractor.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedModels.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedRnntDecoder.hpp"
#include "Velomir/ASR/Streaming/WindowRescorer.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

namespace velomir {

// Reads a model set from a folder and installs it, fetching it first when asked, and switches a
// running stream over to vocabulary boosting. The download path ends in the folder overload, which
// ends in the base's overload taking a finished UnifiedModels. That set is built completely before
// it is handed over, so a failed load leaves the installed models alone.
void StreamingUnifiedAsrManager::loadModels(const std::filesystem::path& from) {
    logger_.info("Loading Parakeet Unified CoreML models from " + from.string() + "...");
    const auto encoderFile =
        ModelNames::ParakeetUnified::streamingEncoderFile(encoderPrecision_, config_.encoderVariantTag());
    loadModels(UnifiedModels::load(from, encoderFile, encoderPrecision_, mlConfiguration(), config_, logger_));
    logger_.info("Parakeet Unified models loaded (latency " + std::to_string(config_.latencyMs()) + "ms).");
}

void StreamingUnifiedAsrManager::downloadAndLoadModels(const std::optional<std::filesystem::path>& to,
                                                       const std::optional<coreml::MLModelConfiguration>& configuration,
                                                       DownloadProgressHandler progressHandler) {
    // Stored before the fetch, because the folder overload reads it back through mlConfiguration()
    // when it loads the models.
    if (configuration) setMlConfiguration(*configuration);
    // The streaming encoders belong to the repository's default set; "fp16" names the other one.
    std::optional<std::string> variant;
    if (encoderPrecision_ == UnifiedEncoderPrecision::fp16) variant = "fp16";
    // The encoder file is named from the same precision and variant tag as in the folder overload,
    // so the file fetched is the one loaded.
    UnifiedModels::fetchAndLoad(to, variant,
                                ModelNames::ParakeetUnified::streamingEncoderFile(encoderPrecision_, config_.encoderVariantTag()),
                                std::move(progressHandler), [&](const std::filesystem::path& folder) { loadModels(folder); });
}

void StreamingUnifiedAsrManager::loadModels() { downloadAndLoadModels(); }

void StreamingUnifiedAsrManager::setVocabularyBoosting(std::shared_ptr<const WindowRescorer> rescorer) {
    if (!rescorer) return;  // a stream's boosting, once set, is only ever replaced
    calls_.run([&] {
        vocabularyBoosting_ = std::move(rescorer);
        vocabAudio_.clear();
        // The boosting audio starts at the end of what was appended so far: 8000 samples kept from
        // position 16000 on give 24000. Pieces that begin before this point are later committed
        // without rescoring, since their audio is not in vocabAudio_.
        vocabAudioGlobalStart_ = samplesGlobalStart_ + std::int64_t(samples_.size());
        // From here on currentTranscriptLocked reads only the committed text and the waiting
        // pieces, so text left in transcriptCache_ would vanish from the transcript.
        rescoredTranscript_ += transcriptCache_;
        transcriptCache_.clear();
    });
}

}  // namespace velomir
