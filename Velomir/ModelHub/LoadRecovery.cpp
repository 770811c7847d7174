/*
 * Judges a failed model load and, when loading keeps failing, logs what the file sizes say about
 * it. shouldRecoverFromLoadFailure only answers and logs; deleting the cache and retrying are up
 * to the caller. diagnoseLoadFailure asks the hub for the requested files, compares sizes on disk
 * and reports through the log alone, so it changes neither the cache nor the outcome.
 */
#include "Velomir/ModelHub/LoadRecovery.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/DownloadLog.hpp"
#include "Velomir/ModelHub/ErrorChain.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/HubTreeLister.hpp"
#include "Velomir/ModelHub/LegacyFolder.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/ModelHub/RepoFileFilters.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"

#include <set>
#include <vector>

namespace velomir::ModelHub {
namespace fs = std::filesystem;

bool isUnsupportedModelError(const std::exception_ptr& error) {
    // The whole chain is searched because the Core ML error may be wrapped in another; domain and
    // code must both match, as codes are unique only within a domain.
    return anyErrorInChain(error, [](const foundation::Error& e) {
        return e.is(coreml::kMLModelErrorDomain,
                    static_cast<long>(coreml::MLModelError::Code::unsupported));
    });
}

bool shouldRecoverFromLoadFailure(const std::exception_ptr& error) {
    const AppLogger& log = downloadLogger();
    std::string description = describeError(error);
    // Each test below returns false and keeps the cache; only an error that passes them all leads
    // to deletion. Offline comes first because nothing could replace a deleted cache then,
    // whatever the error.
    if (offlineMode()) {
        log.warning("Offline mode: load failed and re-download blocked. " + description);
        return false;
    }
    if (RetryPolicy::isCancellation(error)) {
        log.info("Load cancelled; preserving model cache. " + description);
        return false;
    }
    if (RetryPolicy::isTransient(error)) {
        log.warning("Load failed with transient network error; preserving model cache for resume. " +
                    description);
        return false;
    }
    // A whole bundle that needs what this build lacks would fail the same after every download.
    if (isUnsupportedModelError(error)) {
        log.warning("Load failed because this machine cannot run the model; preserving model cache. " +
                    description);
        return false;
    }
    log.warning("First load failed: " + description);
    log.info("Deleting cache and re-downloading\u2026");
    return true;
}

void diagnoseLoadFailure(Repo repo, const fs::path& directory, const ModelNames::NameSet& names) {
    if (offlineMode()) return;
    const fs::path folder = directory / folderName(repo);
    const auto& sub = subPath(repo);
    std::set<std::string> wanted;
    // Names are relative to the sub-folder while the listing is matched on repository paths: with
    // sub-folder "4bit", "A.mlmodelc" is wanted as "4bit/A.mlmodelc".
    for (const auto& name : names) wanted.insert(sub ? *sub + "/" + name : name);
    std::vector<RemoteFile> listed;
    try {
        listed = listTree(
            remotePath(repo), repoRevision(repo), sub.value_or(""),
            [&](const std::string& path, bool isFolder) {
                return matchesRequestedPath(path, isFolder, wanted);
            },
            hubSession());
    } catch (...) {
        downloadLogger().warning("Load-failure size diagnosis unavailable: " +
                                 describeError(std::current_exception()));
        return;
    }
    std::set<std::string> notes;  // ordered: the line lists them sorted
    for (const auto& file : listed) {
        if (file.size <= 0) continue;
        // The local folder has no sub-folder level, so the prefix comes off before the path is
        // joined to it.
        std::string relative = relativeToSubFolder(file.path, sub);
        std::error_code error;
        auto size = fs::file_size(folder / relative, error);
        // A missing or unreadable file counts as 0 bytes, as file_size returns the largest
        // unsigned value on error. An absent file of 500 bytes is therefore noted as "(0/500
        // bytes)", and one cut off at 300 as "(300/500 bytes)".
        int64_t local = error ? 0 : static_cast<int64_t>(size);
        if (local < file.size)
            notes.insert(relative + " (" + std::to_string(local) + "/" + std::to_string(file.size) +
                         " bytes)");
    }
    const std::string& name = folderName(repo);
    if (!notes.empty()) {
        std::string joined;
        for (const auto& note : notes) joined += (joined.empty() ? "" : ", ") + note;
        downloadLogger().error("Load still failing and " + std::to_string(notes.size()) + " " + name +
                               " file(s) are smaller than their published HuggingFace size \u2014 the "
                               "cache is truncated; clear it (ModelHub::clearCache) and download again: " +
                               joined);
        return;
    }
    downloadLogger().error(
        "Load still failing but all " + std::to_string(listed.size()) + " required " + name +
        " files match their published HuggingFace sizes \u2014 the download is intact and "
        "downloading again cannot fix this. The model likely cannot run on this computer; try a different "
        "precision or variant.");
}

}  // namespace velomir::ModelHub
