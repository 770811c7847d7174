/*
 * Makes a repository's folder complete on disk and loads models from it. ensurePresent checks by
 * path alone, never by content, so a damaged auxiliary file shows up only when the caller's reader
 * fails inside loadWithRepair, which replaces the files and reads again. The folder is the only
 * state these functions share, and `logger` must be set because it is dereferenced without a
 * check.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxAssetStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/ModelHub/ResolvedFileFetch.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include <system_error>

namespace velomir::ChatterboxAssetStore {

namespace fs = std::filesystem;

namespace {

// Far above the largest auxiliary file (Nano's tables are about 90 MB in half precision).
constexpr std::uint64_t maximumAuxiliaryBytes = std::uint64_t{1} << 30;

std::shared_ptr<coreml::MLModel> loadBundle(const fs::path& repoDir, std::string_view name) {
    coreml::MLModelConfiguration configuration;
    // Keeps the Neural Engine out for all four models.
    configuration.computeUnits = coreml::MLComputeUnits::cpuAndGPU;
    return coreml::MLModel::load(repoDir / name, configuration);
}

bool allPresent(const ChatterboxRepository& repository, const fs::path& repoDir) {
    // With an error code, exists() returns false instead of throwing, so a path that can't be
    // examined counts as missing.
    std::error_code error;
    for (const auto name : repository.bundles)
        if (!fs::exists(repoDir / name, error)) return false;
    for (const auto file : repository.auxiliaryFiles)
        if (!fs::exists(repoDir / file, error)) return false;
    return true;
}

}  // namespace

fs::path defaultCacheDirectory() {
    return TtsCacheDirectory::ensureModelsFolder();
}

fs::path ensurePresent(const ChatterboxRepository& repository, const fs::path& root,
                       const DownloadProgressHandler& progressHandler) {
    const fs::path repoDir = root / repository.localFolder;
    if (allPresent(repository, repoDir)) {
        repository.logger->info(repository.foundLine + repoDir.string());
        return repoDir;
    }
    repository.logger->info(repository.downloadingLine);
    // Takes `root`, not repoDir, so localFolder has to name the folder this download fills; the
    // auxiliary files are placed there next.
    ModelHub::downloadRepo(repository.repo, root, repository.variant, {}, DownloadConfig::defaults(), progressHandler);
    fetchAuxiliaryFiles(repository, repoDir);
    return repoDir;
}

ChatterboxBundleSet loadBundles(const ChatterboxRepository& repository, const fs::path& repoDir) {
    ChatterboxBundleSet set;
    // Position alone ties a bundle name to its role, so reordering `bundles` would load a model
    // into the wrong slot.
    set.prefill = loadBundle(repoDir, repository.bundles[0]);
    set.decode = loadBundle(repoDir, repository.bundles[1]);
    set.flow = loadBundle(repoDir, repository.bundles[2]);
    set.vocoder = loadBundle(repoDir, repository.bundles[3]);
    return set;
}

void fetchAuxiliaryFiles(const ChatterboxRepository& repository, const fs::path& repoDir) {
    for (const auto file : repository.auxiliaryFiles) {
        const fs::path destination = repoDir / file;
        std::error_code error;
        // Lets a repeated call resume with what is still missing. It is also why loadWithRepair
        // must delete files before fetching them again.
        if (fs::exists(destination, error)) continue;
        // An auxiliary name may contain a subfolder; nothing happens when the parent already
        // exists.
        fs::create_directories(destination.parent_path());
        ModelHub::fetchResolvedFile(repository.repo, std::string(file), destination,
                                    std::string(repository.fetchDescription) + " " + std::string(file),
                                    *repository.logger, maximumAuxiliaryBytes);
    }
}

void loadWithRepair(const ChatterboxRepository& repository, const fs::path& repoDir,
                    const std::function<void()>& load) {
    try {
        load();
        return;
    } catch (const std::exception& error) {
        // Tested before anything is deleted, so offline the files on disk survive a failed load.
        if (ModelHub::offlineMode()) {
            repository.logger->warning(
                std::string("Offline mode: aux assets failed to load and re-fetch blocked. ") + error.what());
            throw;
        }
        // A cancelled load says nothing about the files, so they are kept.
        if (RetryPolicy::isCancellation(std::current_exception())) throw;
        repository.logger->warning(std::string("Aux assets failed to load (") + error.what() + "); re-fetching");
    }
    // `load` doesn't tell which file was at fault, so the whole auxiliary set goes; the bundles
    // stay.
    for (const auto file : repository.auxiliaryFiles) {
        std::error_code ignored;
        fs::remove(repoDir / file, ignored);
    }
    fetchAuxiliaryFiles(repository, repoDir);
    // Outside the try, so a second failure reaches the caller. `load` must therefore tolerate
    // running again after a partial first run.
    load();
}

}  // namespace velomir::ChatterboxAssetStore
