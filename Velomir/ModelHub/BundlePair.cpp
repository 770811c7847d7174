/*
 * Finds, fetches and loads a model kept as two bundles in one cache folder. The folder's path is
 * derived from the pair's repository alone, so the presence check, the download and the caller
 * agree on it without shared state. A caller runs `downloadPair` first and gives the folder it
 * returns, with a bundle's name, to `loadPairBundle`.
 */
#include "Velomir/ModelHub/BundlePair.hpp"

#include "Platform/CoreML/MLModel.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"

#include <system_error>

namespace velomir {

namespace fs = std::filesystem;

// The returned function captures nothing, so it can be kept and copied freely.
RepoDownloader hubRepoDownloader() {
    return [](const ModelHub::LoadRequest& request) {
        ModelHub::downloadRepo(request.repo, request.directory, request.variant, {}, request.config,
                               request.progressHandler);
    };
}

namespace ModelHub {

// Only builds the path; nothing is created here.
fs::path pairModelsDirectory() {
    const fs::path support = foundation::Folders::applicationSupport();
    const fs::path base = support.empty() ? foundation::Folders::temporary() : support;
    return base / "Velomir" / "Models";
}

fs::path pairFolder(const BundlePair& pair) { return pairModelsDirectory() / folderName(pair.repo); }

// The names are used as they stand, extension included, while loadPairBundle adds the extension
// itself. An error while looking counts as absent, so downloadPair then fetches.
bool pairExists(const BundlePair& pair, const fs::path& folder) {
    std::error_code error;
    return fs::exists(folder / pair.firstBundle, error) && fs::exists(folder / pair.secondBundle, error);
}

fs::path downloadPair(const BundlePair& pair, const AppLogger& logger, bool force,
                      DownloadProgressHandler progressHandler, const RepoDownloader& downloader) {
    const fs::path folder = pairFolder(pair);
    const std::string engine(pair.engineName);
    if (force) {
        // A folder that cannot be removed does not stop the call: the downloader still runs, over
        // whatever is left.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    } else if (pairExists(pair, folder)) {
        logger.info(engine + " models already present at: " + folder.string());
        return folder;
    }
    logger.info("Downloading " + engine + " models from HuggingFace...");
    LoadRequest request;
    request.repo = pair.repo;
    // The parent of the pair's folder, because the downloader adds the repository's own folder
    // below it. Passing `folder` here would put the files one level too deep.
    request.directory = pairModelsDirectory();
    request.progressHandler = std::move(progressHandler);
    // An empty function throws std::bad_function_call here, but goes unnoticed when the pair is
    // already present.
    downloader(request);
    return folder;
}

std::shared_ptr<coreml::MLModel> loadPairBundle(const BundlePair& pair, const std::string& name,
                                                const fs::path& folder,
                                                const coreml::MLModelConfiguration& configuration) {
    const fs::path compiled = folder / (name + ".mlmodelc");
    const fs::path package = folder / (name + ".mlpackage");
    std::error_code error;
    fs::path location;
    // The compiled form is preferred because it loads without a compile. With only the package
    // there, each call compiles it again, as the result is not put back into `folder`.
    if (fs::exists(compiled, error))
        location = compiled;
    else if (fs::exists(package, error))
        location = coreml::MLModel::compileModel(package);  // a fresh compiled folder, used where it is
    else
        throw ASRError::processingFailed(std::string(pair.engineName) + " model not found: " + name);
    return coreml::MLModel::load(location, configuration);
}

}  // namespace ModelHub
}  // namespace velomir
