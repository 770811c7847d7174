#include "Velomir/VAD/Fsmn/FsmnVadModels.hpp"

#include "Platform/CoreML/MLModel.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/CompiledModelLocation.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <system_error>

namespace velomir {
namespace {

namespace fs = std::filesystem;

const AppLogger& logger() {
    static const AppLogger instance("FsmnVadModels");
    return instance;
}

fs::path modelFolder() { return FsmnVadModels::defaultCacheDirectory() / folderName(Repo::fsmnVad); }

}  // namespace

fs::path FsmnVadModels::defaultCacheDirectory() {
    const fs::path support = foundation::Folders::applicationSupport();
    const fs::path base = support.empty() ? foundation::Folders::temporary() : support;
    return base / "Velomir" / "Models";
}

bool FsmnVadModels::modelsExist(const fs::path& folder) {
    std::error_code error;
    return fs::exists(folder / ModelNames::FsmnVad::preprocessorFile, error) &&
           fs::exists(folder / ModelNames::FsmnVad::modelFile, error);
}

fs::path FsmnVadModels::download(bool force, DownloadProgressHandler progressHandler,
                                 const RepoDownloader& downloader) {
    const fs::path folder = modelFolder();
    if (force) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    } else if (modelsExist(folder)) {
        logger().info("FSMN-VAD models already present at: " + folder.string());
        return folder;
    }
    logger().info("Downloading FSMN-VAD models from HuggingFace...");
    ModelHub::LoadRequest request;
    request.repo = Repo::fsmnVad;
    request.directory = defaultCacheDirectory();
    request.progressHandler = std::move(progressHandler);
    downloader(request);
    return folder;
}

std::shared_ptr<coreml::MLModel> FsmnVadModels::loadModel(
    const std::string& name, const fs::path& folder,
    const coreml::MLModelConfiguration& configuration) {
    // A package is compiled to a fresh folder at every load, used where it is.
    const auto located = locateCompiledModel(folder, name + ".mlmodelc", name + ".mlpackage",
                                             PackageCompilation::compileEachTime, logger());
    if (!located) throw ASRError::processingFailed("FSMN-VAD model not found: " + name);
    return coreml::MLModel::load(located->compiledFolder, configuration);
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
