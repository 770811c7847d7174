// The Unified offline recognizer's models: fetched through the model cache, loaded, installed
// together; and its vocabulary boosting session.
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManager.hpp"

#include "Velomir/ASR/Streaming/Unified/UnifiedMelExtractor.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedModels.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedRnntDecoder.hpp"
#include "Velomir/ASR/Streaming/WindowRescorer.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

namespace velomir {

void UnifiedAsrManager::loadModels(const std::filesystem::path& from) {
    logger_.info("Loading Parakeet Unified offline CoreML models from " + from.string() + "...");
    // The set is loaded completely before the overload that installs it is entered. If the load
    // throws, neither the install nor the closing log line is reached.
    loadModels(UnifiedModels::load(from, ModelNames::ParakeetUnified::encoderFile(encoderPrecision_), encoderPrecision_,
                                mlConfiguration(), config_, logger_));
    logger_.info("Parakeet Unified offline models loaded (15 s window, 2 s overlap).");
}

void UnifiedAsrManager::downloadAndLoadModels(const std::optional<std::filesystem::path>& to,
                                              const std::optional<coreml::MLModelConfiguration>& configuration,
                                              DownloadProgressHandler progressHandler) {
    // Has to come before the fetch, because loadModels(folder) reads mlConfiguration() when it
    // runs. Without an argument the configuration set earlier stays in force.
    if (configuration) setMlConfiguration(*configuration);
    // The variant and the encoder file name both follow encoderPrecision_, so the download and the
    // later load agree on the encoder.
    const std::string variant = encoderPrecision_ == UnifiedEncoderPrecision::fp16 ? "offline-fp16" : "offline";
    UnifiedModels::fetchAndLoad(to, variant, ModelNames::ParakeetUnified::encoderFile(encoderPrecision_),
                                std::move(progressHandler), [&](const std::filesystem::path& folder) { loadModels(folder); });
}

void UnifiedAsrManager::loadModels() { downloadAndLoadModels(); }

void UnifiedAsrManager::setVocabularyBoosting(std::shared_ptr<const WindowRescorer> rescorer) {
    // The closure moves from a parameter it holds by reference, so it must have run by the time
    // this method returns.
    calls_.run([&] { vocabularyBoosting_ = std::move(rescorer); });
}

}  // namespace velomir
