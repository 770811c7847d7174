#include "Velomir/VAD/Fsmn/FsmnVadModels.hpp"

#include "Platform/CoreML/MLModel.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"

namespace velomir {
namespace {

namespace fs = std::filesystem;

const AppLogger& logger() {
    static const AppLogger instance("FsmnVadModels");
    return instance;
}

constexpr ModelHub::BundlePair fsmnPair{Repo::fsmnVad, "FSMN-VAD", ModelNames::FsmnVad::preprocessorFile,
                                        ModelNames::FsmnVad::modelFile};

}  // namespace

fs::path FsmnVadModels::defaultCacheDirectory() { return ModelHub::pairModelsDirectory(); }

bool FsmnVadModels::modelsExist(const fs::path& folder) { return ModelHub::pairExists(fsmnPair, folder); }

fs::path FsmnVadModels::download(bool force, DownloadProgressHandler progressHandler,
                                 const RepoDownloader& downloader) {
    return ModelHub::downloadPair(fsmnPair, logger(), force, std::move(progressHandler), downloader);
}

std::shared_ptr<coreml::MLModel> FsmnVadModels::loadModel(
    const std::string& name, const fs::path& folder,
    const coreml::MLModelConfiguration& configuration) {
    return ModelHub::loadPairBundle(fsmnPair, name, folder, configuration);
}

FsmnVadModels FsmnVadModels::load(const fs::path& folder) {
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

FsmnVadModels FsmnVadModels::downloadAndLoad(DownloadProgressHandler progressHandler,
                                             const RepoDownloader& downloader) {
    return load(download(false, std::move(progressHandler), downloader));
}

}  // namespace velomir
