#include "Velomir/ASR/Offline/Paraformer/ParaformerModels.hpp"

#include "Platform/CoreML/MLModel.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/RawValues.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/ModelHub/Repo.hpp"

namespace velomir {
namespace {

namespace fs = std::filesystem;
namespace Names = ModelNames::ParaformerZh;

const AppLogger& paraformerModelsLogger() {
    static const AppLogger instance("ParaformerModels");
    return instance;
}

}  // namespace

ModelNames::NameSet ParaformerModels::requiredModels(ParaformerPrecision precision) {
    return Names::requiredModels(precision);
}

fs::path ParaformerModels::defaultCacheDirectory() { return MLModelConfigurationUtils::defaultModelsDirectory(); }

bool ParaformerModels::modelsExist(const fs::path& folder, ParaformerPrecision precision) {
    return OfflineModelSet::allCached(folder, requiredModels(precision));
}

std::shared_ptr<coreml::MLModel> ParaformerModels::loadModel(const std::string& name, const fs::path& folder,
                                                             const coreml::MLModelConfiguration& configuration) {
    return OfflineModelSet::loadModel("Paraformer", name, folder, configuration);
}

TokenVocabulary ParaformerModels::loadVocabulary(const fs::path& folder) {
    return readTokenVocabulary(folder / Names::vocabularyFile);
}

ParaformerModels ParaformerModels::load(const fs::path& folder, ParaformerPrecision precision) {
    const auto cpuOnly = OfflineModelSet::runningOn(coreml::MLComputeUnits::cpuOnly);
    const auto cpuAndNeuralEngine = OfflineModelSet::runningOn(coreml::MLComputeUnits::cpuAndNeuralEngine);
    ParaformerModels models;
    models.preprocessor = loadModel(std::string(Names::preprocessor), folder, cpuOnly);
    models.encoder = loadModel(std::string(Names::encoderName(precision)), folder, cpuAndNeuralEngine);
    models.cifAlphas = loadModel(std::string(Names::cifAlphas), folder, cpuAndNeuralEngine);
    models.decoder = loadModel(std::string(Names::decoderName(precision)), folder, cpuAndNeuralEngine);
    models.vocabulary = loadVocabulary(folder);
    paraformerModelsLogger().info("Loaded Paraformer (encoder/decoder: " + std::string(rawValue(precision)) +
                                  ", vocab: " + std::to_string(models.vocabulary.size()) + ")");
    return models;
}

fs::path ParaformerModels::download(ParaformerPrecision precision, bool force, DownloadProgressHandler progressHandler,
                                    const RepoDownloader& downloader) {
    return OfflineModelSet::download(
        {.family = "Paraformer", .repo = Repo::paraformerLargeZh, .variant = std::nullopt,
         .downloadingLine = "Downloading Paraformer models from HuggingFace...",
         .finishedLine = "Successfully downloaded Paraformer models"},
        force, [precision](const fs::path& folder) { return modelsExist(folder, precision); },
        std::move(progressHandler), paraformerModelsLogger(), downloader);
}

ParaformerModels ParaformerModels::downloadAndLoad(ParaformerPrecision precision,
                                                   DownloadProgressHandler progressHandler) {
    return OfflineModelSet::loadWithRecovery(Repo::paraformerLargeZh, std::nullopt, requiredModels(precision),
                                             std::move(progressHandler),
                                             [precision](const fs::path& folder) { return load(folder, precision); });
}

}  // namespace velomir
