#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceModels.hpp"

#include "Platform/CoreML/MLModel.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/RawValues.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/ModelHub/Repo.hpp"

namespace velomir {
namespace {

namespace fs = std::filesystem;
namespace Names = ModelNames::SenseVoice;

const AppLogger& senseVoiceModelsLogger() {
    static const AppLogger instance("SenseVoiceModels");
    return instance;
}

}  // namespace

ModelNames::NameSet SenseVoiceModels::requiredModels(SenseVoiceEncoderPrecision precision) {
    return Names::requiredModels(precision);
}

fs::path SenseVoiceModels::defaultCacheDirectory() { return MLModelConfigurationUtils::defaultModelsDirectory(); }

bool SenseVoiceModels::modelsExist(const fs::path& folder, SenseVoiceEncoderPrecision precision) {
    return OfflineModelSet::allCached(folder, requiredModels(precision));
}

std::shared_ptr<coreml::MLModel> SenseVoiceModels::loadModel(const std::string& name, const fs::path& folder,
                                                             const coreml::MLModelConfiguration& configuration) {
    return OfflineModelSet::loadModel("SenseVoice", name, folder, configuration);
}

TokenVocabulary SenseVoiceModels::loadVocabulary(const fs::path& folder) {
    return readTokenVocabulary(folder / Names::vocabularyFile);
}

SenseVoiceModels SenseVoiceModels::load(const fs::path& folder, SenseVoiceEncoderPrecision precision) {
    SenseVoiceModels models;
    models.preprocessor = loadModel(std::string(Names::preprocessor), folder,
                                    OfflineModelSet::runningOn(coreml::MLComputeUnits::cpuOnly));
    models.encoder = loadModel(std::string(Names::encoderName(precision)), folder,
                               OfflineModelSet::runningOn(encoderComputeUnits(precision)));
    models.vocabulary = loadVocabulary(folder);
    senseVoiceModelsLogger().info("Loaded SenseVoice (encoder: " + std::string(rawValue(precision)) +
                                  ", vocab: " + std::to_string(models.vocabulary.size()) + ")");
    return models;
}

fs::path SenseVoiceModels::download(SenseVoiceEncoderPrecision precision, bool force,
                                    DownloadProgressHandler progressHandler, const RepoDownloader& downloader) {
    return OfflineModelSet::download(
        {.family = "SenseVoice", .repo = Repo::senseVoiceSmall, .variant = std::string(rawValue(precision)),
         .downloadingLine = "Downloading SenseVoice models from HuggingFace...",
         .finishedLine = "Successfully downloaded SenseVoice models"},
        force, [precision](const fs::path& folder) { return modelsExist(folder, precision); },
        std::move(progressHandler), senseVoiceModelsLogger(), downloader);
}

SenseVoiceModels SenseVoiceModels::downloadAndLoad(SenseVoiceEncoderPrecision precision,
                                                   DownloadProgressHandler progressHandler) {
    return OfflineModelSet::loadWithRecovery(Repo::senseVoiceSmall, std::string(rawValue(precision)),
                                             requiredModels(precision), std::move(progressHandler),
                                             [precision](const fs::path& folder) { return load(folder, precision); });
}

}  // namespace velomir
