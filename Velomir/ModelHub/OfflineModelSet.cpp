#include "Velomir/ModelHub/OfflineModelSet.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/CompiledModelLocation.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelCache.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"

#include <system_error>

namespace velomir {

namespace fs = std::filesystem;

RepoDownloader hubRepoDownloader() {
    return [](const ModelHub::LoadRequest& request) {
        ModelHub::downloadRepo(request.repo, request.directory, request.variant, {}, request.config,
                               request.progressHandler);
    };
}

namespace OfflineModelSet {

bool allPresent(const fs::path& folder, const ModelNames::NameSet& names) {
    std::error_code error;
    for (const auto& name : names)
        if (!fs::exists(folder / name, error)) return false;
    return true;
}

bool allCached(const fs::path& folder, const ModelNames::NameSet& names) {
    for (const auto& name : names)
        if (ModelHub::isModelMissing(name, folder)) return false;
    return true;
}

ModelHub::LoadRequest hubRequest(Repo repo, const std::optional<std::string>& variant,
                                 DownloadProgressHandler progressHandler) {
    ModelHub::LoadRequest request;
    request.repo = repo;
    request.directory = MLModelConfigurationUtils::defaultModelsDirectory();
    request.variant = variant;
    request.progressHandler = std::move(progressHandler);
    return request;
}

ModelNames::NameSet cachedNames(const ModelHub::LoadRequest& request, const ModelNames::NameSet& extra) {
    ModelNames::NameSet names = ModelNames::requiredModels(request.repo, request.variant);
    names.insert(extra.begin(), extra.end());
    return names;
}

coreml::MLModelConfiguration runningOn(coreml::MLComputeUnits units) {
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = units;
    return configuration;
}

std::shared_ptr<coreml::MLModel> loadModel(const std::string& family, const std::string& name,
                                           const fs::path& folder,
                                           const coreml::MLModelConfiguration& configuration) {
    // A package is compiled to a fresh folder at every load, removed once loaded.
    const auto located =
        locateCompiledModel(folder, name + ".mlmodelc", name + ".mlpackage", PackageCompilation::compileEachTime);
    if (!located) throw ASRError::processingFailed(family + " model not found: " + name);
    return loadLocatedModel(*located, configuration);
}

fs::path download(const Download& what, bool force, const std::function<bool(const fs::path&)>& present,
                  DownloadProgressHandler progressHandler, const AppLogger& logger,
                  const RepoDownloader& downloader) {
    const fs::path root = MLModelConfigurationUtils::defaultModelsDirectory();
    const fs::path folder = root / folderName(what.repo);
    if (force) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    } else if (present(folder)) {
        logger.info(what.family + " models already present at: " + folder.string());
        return folder;
    }
    logger.info(what.downloadingLine);
    ModelHub::LoadRequest request;
    request.repo = what.repo;
    request.directory = root;
    request.variant = what.variant;
    request.progressHandler = std::move(progressHandler);
    downloader(request);
    if (!what.finishedLine.empty()) logger.info(what.finishedLine);
    return folder;
}

}  // namespace OfflineModelSet
}  // namespace velomir
