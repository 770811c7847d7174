/*
 * Loads compiled models from the cache, fetching them first when they are missing and, in the
 * recovering variants, once more when loading fails. Control runs in two steps, one that ensures
 * the files and one that loads them; runWithRecovery takes both as callables and may run each
 * twice. The request carries the repository, folder, variant and progress handler through every
 * step. Offline mode turns a needed download into an error that lists the missing names, while
 * complete files still load.
 */
#include "Velomir/ModelHub/ModelLoading.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/SystemInfo.hpp"
#include "Velomir/Foundation/SystemInfoReporter.hpp"
#include "Velomir/ModelHub/DamagedModel.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/DownloadLog.hpp"
#include "Velomir/ModelHub/LoadRecovery.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelCache.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"

#include <chrono>

namespace velomir::ModelHub {
namespace fs = std::filesystem;
namespace {

// Gives ["a", "b"] for the names a and b, and [] for none.
std::string bracketed(const std::vector<std::string>& names) {
    std::string text = "[";
    for (size_t i = 0; i < names.size(); ++i) text += (i ? ", \"" : "\"") + names[i] + "\"";
    return text + "]";
}

fs::path repoFolder(const LoadRequest& request) {
    return request.directory / folderName(request.repo);
}

// The names `names` holds beyond the repository's own required set.
ModelNames::NameSet additionalFiles(const LoadRequest& request, const ModelNames::NameSet& names) {
    // The download is told the repository and variant and gets names beyond their required set
    // separately, so just the difference is passed on.
    ModelNames::NameSet required = ModelNames::requiredModels(request.repo, request.variant);
    ModelNames::NameSet extra;
    for (const auto& name : names)
        if (!required.count(name)) extra.insert(name);
    return extra;
}

void download(const LoadRequest& request, const ModelNames::NameSet& names) {
    downloadRepo(request.repo, request.directory, request.variant, additionalFiles(request, names),
                 request.config, request.progressHandler);
}

[[noreturn]] void failOffline(const LoadRequest& request, const std::string& linePrefix,
                              const std::vector<std::string>& missing) {
    // The folder is appended directly, so `linePrefix` has to bring its own trailing space.
    downloadLogger().error(linePrefix + repoFolder(request).string() + ": " + bracketed(missing));
    throw DownloadError::modelMissing(folderName(request.repo), missing);
}

// Missing names, sorted; every one when the download would empty the folder for its revision.
std::vector<std::string> missingNames(const LoadRequest& request, const ModelNames::NameSet& names,
                                      bool (*isMissing)(const std::string&, const fs::path&)) {
    fs::path folder = repoFolder(request);
    // Asked once for the whole folder: if the revision does not match, the download would empty
    // it, so files that exist now are of no use.
    bool current = revisionFolderIsCurrent(folder, repoRevision(request.repo));
    std::vector<std::string> missing;
    for (const auto& name : names)
        if (!current || isMissing(name, folder)) missing.push_back(name);
    return missing;
}

// Uses the strict test, so a bundle without coremldata.bin or with a partial file inside is
// downloaded again before any load is tried.
void ensureCached(const LoadRequest& request, const ModelNames::NameSet& names) {
    auto missing = missingNames(request, names, &isModelMissing);
    if (missing.empty()) {
        downloadLogger().info("Found " + folderName(request.repo) + " locally, no download needed");
        return;
    }
    // Comes after the check for an empty list, so a complete cache works offline.
    if (offlineMode())
        failOffline(request, "Offline mode: required models missing or incomplete at ", missing);
    downloadLogger().info("Models missing or incomplete in cache at " + repoFolder(request).string() +
                          ": " + bracketed(missing));
    download(request, names);
}

void report(const LoadRequest& request, double fraction, DownloadPhase phase) {
    if (request.progressHandler) request.progressHandler({fraction, std::move(phase)});
}

// Includes the repository's required names even when the caller loads fewer, so the presence check
// covers the full set.
ModelNames::NameSet allNames(const LoadRequest& request, const std::vector<std::string>& modelNames) {
    ModelNames::NameSet names = ModelNames::requiredModels(request.repo, request.variant);
    names.insert(modelNames.begin(), modelNames.end());
    return names;
}

// Loads the bundles `modelNames` in order from the repository folder, whose files are all there.
LoadedModels loadCachedModels(const LoadRequest& request, const std::vector<std::string>& modelNames,
                              coreml::MLComputeUnits computeUnits) {
    const fs::path folder = repoFolder(request);
    auto configuration = MLModelConfigurationUtils::defaultConfiguration(computeUnits);
    LoadedModels models;
    const size_t n = modelNames.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string& name = modelNames[i];
        // Checked before progress is reported and the load starts, so an absent or hollow bundle
        // fails with a file error that names it.
        validateModelBundle(folder / name, name);
        // Loading fills the second half of the progress range. With four models the reports are
        // 0.5, 0.625, 0.75 and 0.875, followed by 1.0 after the loop. With no models the loop is
        // skipped, so there is no division by zero.
        report(request, 0.5 + 0.5 * static_cast<double>(i) / static_cast<double>(n),
               DownloadPhase::compiling(name));
        auto started = std::chrono::steady_clock::now();
        models[name] = coreml::MLModel::load(folder / name, configuration);
        double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        downloadLogger().info("Compiled model " + name + " in " + foundation::fixedDecimal(milliseconds, 2) + " ms :: " +
                              SystemInfo::summary());
    }
    report(request, 1.0, DownloadPhase::compiling(""));
    return models;
}

// Downloads the repository when one of `names` is absent (the models folder made first).
void ensureFilesPresent(const LoadRequest& request, const ModelNames::NameSet& names) {
    std::error_code error;
    fs::create_directories(request.directory, error);
    if (error) throw foundation::Error::posix(error.value(), "Cannot create the folder", request.directory);
    // Uses the lenient test, under which a damaged bundle that exists counts as present. Such
    // damage comes to light in loadCachedModels, and the recovery deals with it if the caller
    // asked for one.
    auto missing = missingNames(request, names, &isFileMissing);
    if (missing.empty()) {
        downloadLogger().info("Found " + folderName(request.repo) + " locally, no download needed");
        // With nothing to download, progress goes straight to the half at which loading begins.
        report(request, 0.5, DownloadPhase::downloading(0, 0));
        return;
    }
    if (offlineMode()) failOffline(request, "Offline mode: required models missing at ", missing);
    downloadLogger().info("Models not found in cache at " + repoFolder(request).string());
    download(request, names);
}

// A failure that lies with the files themselves, which a fresh download would mend: not a
// cancellation, a network failure or a model this machine cannot run.
bool isDamageOfTheFiles(const std::exception_ptr& failure) {
    return !RetryPolicy::isCancellation(failure) && !RetryPolicy::isTransient(failure) &&
           !isUnsupportedModelError(failure);
}

// `ensure` brings the files, `load` loads them; a failed first `ensure` is passed up as it is.
// After a failed load the recovery policy decides once: the folder is deleted, `ensure` and
// `load` run again. A folder that is damaged but cannot be mended (offline, or the download
// after the deletion failed) fails with DamagedModelError.
void runWithRecovery(const LoadRequest& request, const ModelNames::NameSet& names, const std::function<void()>& ensure,
                     const std::function<void()>& load) {
    // Stands outside the try block: if the files could not be brought in the first place, there is
    // no damaged folder to delete.
    ensure();
    std::exception_ptr loadFailure;
    try {
        load();
        return;
    } catch (...) {
        // Kept beyond the handler because the decision, the deletion and a failing second download
        // all still need the original reason.
        loadFailure = std::current_exception();
    }
    if (!shouldRecoverFromLoadFailure(loadFailure)) {
        // Offline there is no download to mend the files, so the damage is reported as such. No
        // second attempt has run, hence the null where the later throw passes the download's
        // failure.
        if (offlineMode() && isDamageOfTheFiles(loadFailure))
            throw DamagedModelError(repoFolder(request), loadFailure, nullptr, false);
        // Everything else reaches the caller as the exception that `load` threw, with its type
        // unchanged.
        std::rethrow_exception(loadFailure);
    }
    // Has to happen before `ensure` runs again. A presence test would find the damaged files still
    // there and skip the download.
    deleteCorruptedCache(repoFolder(request));
    try {
        ensure();
    } catch (...) {
        // The damage is the reason; the download that was to mend it is what failed after it.
        if (RetryPolicy::isCancellation(std::current_exception())) throw;
        throw DamagedModelError(repoFolder(request), loadFailure, std::current_exception(), true);
    }
    try {
        // The second and last attempt; a failure here is not followed by another deletion.
        load();
    } catch (...) {
        // A cancelled load says nothing about the files, so it is passed on without a diagnosis.
        // In both cases the caller gets the second failure, not the first.
        if (!RetryPolicy::isCancellation(std::current_exception()))
            diagnoseLoadFailure(request.repo, request.directory, names);
        throw;
    }
}

}  // namespace

// Since the load may run a second time after the folder was deleted and fetched again, `load` must
// be repeatable and must not count on state left by a failed first run.
void loadWithRecoveryRunning(const LoadRequest& request, const ModelNames::NameSet& requiredNames,
                             const std::function<void()>& load) {
    logSystemInfoOnce(downloadLogger());
    runWithRecovery(request, requiredNames, [&] { ensureCached(request, requiredNames); }, load);
}

// The caller's `ensure` decides what is present and what to fetch; `requiredNames` serves only the
// diagnosis after a second failed load. `ensure` must bring the files back after the folder has
// been deleted.
void loadWithRecoveryEnsuring(const LoadRequest& request, const ModelNames::NameSet& requiredNames,
                              const std::function<void()>& ensure, const std::function<void()>& load) {
    logSystemInfoOnce(downloadLogger());
    runWithRecovery(request, requiredNames, ensure, load);
}

// Has no recovery: a failed load goes straight to the caller and the folder stays as it is.
LoadedModels loadModels(const LoadRequest& request, const std::vector<std::string>& modelNames,
                        coreml::MLComputeUnits computeUnits) {
    logSystemInfoOnce(downloadLogger());
    ensureFilesPresent(request, allNames(request, modelNames));
    return loadCachedModels(request, modelNames, computeUnits);
}

LoadedModels loadModelsWithRecovery(const LoadRequest& request,
                                    const std::vector<std::string>& modelNames,
                                    coreml::MLComputeUnits computeUnits) {
    logSystemInfoOnce(downloadLogger());
    const ModelNames::NameSet names = allNames(request, modelNames);
    // Assigned only when a load pass returns in full, so models loaded before a failure in the
    // first pass never mix with those of the second.
    LoadedModels models;
    runWithRecovery(request, names, [&] { ensureFilesPresent(request, names); },
                    [&] { models = loadCachedModels(request, modelNames, computeUnits); });
    return models;
}

}  // namespace velomir::ModelHub
