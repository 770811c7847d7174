/*
 * Turns a folder of model bundles into a loaded pair of models. A presence check on the two bundle
 * files decides whether a folder is complete, the download step hands that check to the shared
 * offline-model code, and loading opens each bundle with its own compute units. Apart from a
 * shared logger, nothing is kept between calls.
 */
#include "Velomir/VAD/Fsmn/FsmnVadModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/OfflineModelSet.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/ModelHub/Repo.hpp"

namespace velomir {
namespace {

namespace fs = std::filesystem;

const AppLogger& logger() {
    static const AppLogger instance("FsmnVadModels");
    return instance;
}

}  // namespace

fs::path FsmnVadModels::defaultCacheDirectory() { return MLModelConfigurationUtils::defaultModelsDirectory(); }

bool FsmnVadModels::modelsExist(const fs::path& folder) {
    return OfflineModelSet::allPresent(folder, {std::string(ModelNames::FsmnVad::preprocessorFile),
                                                std::string(ModelNames::FsmnVad::modelFile)});
}

// Passes modelsExist on as the completeness test, so a further bundle opened by load must be
// listed there too.
fs::path FsmnVadModels::download(bool force, DownloadProgressHandler progressHandler,
                                 const RepoDownloader& downloader) {
    return OfflineModelSet::download({.family = "FSMN-VAD", .repo = Repo::fsmnVad, .variant = std::nullopt,
                                      .downloadingLine = "Downloading FSMN-VAD models from HuggingFace...",
                                      .finishedLine = {}},
                                     force, modelsExist, std::move(progressHandler), logger(), downloader);
}

std::shared_ptr<coreml::MLModel> FsmnVadModels::loadModel(
    const std::string& name, const fs::path& folder,
    const coreml::MLModelConfiguration& configuration) {
    return OfflineModelSet::loadModel("FSMN-VAD", name, folder, configuration);
}

FsmnVadModels FsmnVadModels::load(const fs::path& folder) {
    // One configuration per model, since the two run on different units. If either loadModel
    // throws, the function leaves before its return, so no half-filled pair reaches the caller.
    coreml::MLModelConfiguration cpuOnly;
    cpuOnly.computeUnits = coreml::MLComputeUnits::cpuOnly;
    coreml::MLModelConfiguration cpuAndNeuralEngine;
    cpuAndNeuralEngine.computeUnits = coreml::MLComputeUnits::cpuAndNeuralEngine;
    FsmnVadModels models;
    models.preprocessor =
        loadModel(std::string(ModelNames::FsmnVad::preprocessor), folder, cpuOnly);
    models.scorer = loadModel(std::string(ModelNames::FsmnVad::model), folder, cpuAndNeuralEngine);
    logger().info("Loaded FSMN-VAD models");
    return models;
}

// The folder that download returns goes straight into load; errors of either step pass through.
FsmnVadModels FsmnVadModels::downloadAndLoad(DownloadProgressHandler progressHandler,
                                             const RepoDownloader& downloader) {
    return load(download(false, std::move(progressHandler), downloader));
}

}  // namespace velomir
