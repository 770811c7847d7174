/*
 * Lists a remote folder, works out where each file belongs locally and fetches the absent ones on
 * a few threads. Both public download functions only build the remote and local paths and hand
 * over to downloadFolder. That function adopts or prepares the local folder, fixes destinations
 * and counts files already present, all on the calling thread, before runInOrder starts any
 * worker. The workers share a progress object and one cancellation token, so the first failure
 * stops the others and reaches the caller after all have ended.
 */
#include "Velomir/ModelHub/SubfolderDownload.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/DownloadLog.hpp"
#include "Velomir/ModelHub/LegacyFolder.hpp"
#include "Velomir/ModelHub/ModelCache.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/ModelHub/RepoFetch.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace velomir::ModelHub {
namespace fs = std::filesystem;
namespace {

// Runs job(0) ... job(n - 1) in order on `width` threads under one token that the caller's
// cancellation reaches, with the caller's own hub base; the first failure cancels the rest and
// is rethrown once all ended.
void runInOrder(int n, int width, const std::function<void(int)>& job) {
    // Read on the calling thread, because the base belongs to a thread and a new worker would not
    // have it; each worker installs this copy for its lifetime.
    const std::optional<std::string> callerBase = ModelRegistry::threadBaseURL();
    foundation::CancellationToken caller = foundation::CancellationToken::current();
    // Separate from the caller's token, so a failed job can stop its siblings without cancelling
    // the caller's other work.
    foundation::CancellationToken group;
    uint64_t forward = caller.onCancel([group] { group.cancel(); });
    std::atomic<int> next{0};
    std::mutex mutex;
    std::exception_ptr firstFailure;
    auto worker = [&] {
        foundation::CancellationScope scope(group);
        ModelRegistry::ScopedBaseURL base(callerBase);
        // The atomic counter hands each index to one worker. Jobs start in ascending order but may
        // finish in any order.
        for (int i = next++; i < n; i = next++) {
            try {
                group.throwIfCancelled();
                job(i);
            } catch (...) {
                std::lock_guard lock(mutex);
                // Only the first failure is kept: cancelling the group makes other jobs fail with
                // cancellation errors, which would hide the cause.
                if (!firstFailure) firstFailure = std::current_exception();
                group.cancel();
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    // A width of 0 starts no thread, and the function returns without running a job.
    for (int k = 0; k < width; ++k) threads.emplace_back(worker);
    for (auto& thread : threads) thread.join();
    caller.removeOnCancel(forward);
    if (firstFailure) std::rethrow_exception(firstFailure);
}

// Every file listed below `remoteFolder` (a repository path) into `localFolder`, its path
// relative to `remoteFolder` kept; `label` names the folder in the log lines and the offline
// error.
void downloadFolder(Repo repo, const std::string& remoteFolder, const fs::path& localFolder, const std::string& label,
                    const DownloadConfig& config, const DownloadProgressHandler& progressHandler,
                    const ExcludePredicate& exclude,
                    const std::optional<network::SessionConfiguration>& sessionConfiguration) {
    const std::string& folderName = velomir::folderName(repo);
    if (offlineMode()) throw DownloadError::networkDisabled("download(" + folderName + "/" + label + ")");
    ListingSession session(sessionConfiguration);
    const std::string& hubId = remotePath(repo);
    const std::string revision = repoRevision(repo);

    if (progressHandler) progressHandler({0.0, DownloadPhase::listing()});
    auto selection = listTree(
        hubId, revision, remoteFolder,
        [&](const std::string& path, bool) { return !exclude || !exclude(path); }, session.get());
    // Noted before the selection is moved from. Entries that listLegacyEntries returns beyond
    // these take part in the adoption and are erased before the download, so they are neither
    // counted nor fetched.
    std::set<std::string> listedPaths;
    for (const auto& entry : selection) listedPaths.insert(entry.path);
    auto files = listLegacyEntries(std::move(selection), localFolder, repo, revision, remoteFolder, false,
                                   session.get());
    adoptLegacyFolder(localFolder, revision, files, remoteFolder);
    prepareRevisionFolder(localFolder, revision);
    std::erase_if(files, [&](const RemoteFile& e) { return !listedPaths.count(e.path); });

    const int n = static_cast<int>(files.size());
    downloadLogger().info("Found " + std::to_string(n) + " files in " + label);
    int64_t totalBytes = 0;
    // A negative size counts as 0, so it cannot lower the total.
    for (const auto& entry : files) totalBytes += std::max<int64_t>(entry.size, 0);
    if (progressHandler)
        progressHandler({n == 0 ? 1.0 : 0.0, DownloadPhase::downloading(0, n), 0, totalBytes});
    ConcurrentProgress progress(ProgressReporter{progressHandler, 1.0}, totalBytes, n);
    // Where each file lands; a cache path must never leave its folder (the listing guards this too).
    std::vector<std::optional<fs::path>> destinations;
    // Files already on disk count as done before the first transfer, so the reported bytes grow
    // only with bytes that arrive.
    std::vector<bool> onDisk;
    // Both vectors are complete before the workers start and are only read after that, so the jobs
    // need no lock for them.
    for (int i = 0; i < n; ++i) {
        destinations.push_back(pathInside(localFolder, relativeToSubFolder(files[i].path, remoteFolder)));
        std::error_code error;
        // Presence alone decides; the size is not compared. If the check itself fails, the file
        // counts as absent and is fetched.
        onDisk.push_back(destinations.back() && fs::exists(*destinations.back(), error));
        if (onDisk.back()) progress.completeFile(i, files[i].size);
    }

    auto fetch = [&](int i) {
        const RemoteFile& entry = files[i];
        const auto& destination = destinations[i];
        // The refusal waits until the file's turn, so files before it in the list may already have
        // been fetched.
        if (!destination) throw DownloadError::invalidArtifact(entry.path, "path leaves the repository folder");
        DownloadProgressCallback onProgress;
        if (entry.size >= 1 && progressHandler)
            onProgress = [&progress, i](int64_t written, int64_t) {
                progress.updateInFlight(written, i);
            };
        // Already counted as complete above; going on would count the file twice.
        if (onDisk[i]) return;
        std::error_code error;
        fs::create_directories(destination->parent_path(), error);
        throwIfFileError(error, "Cannot create the folder", destination->parent_path());
        // An empty file needs no request. A negative size does not match here and goes through
        // fetchRepoFile, without in-flight progress.
        if (entry.size == 0)
            foundation::writeFileAtomically(*destination, std::string_view());
        else
            fetchRepoFile(entry, *destination, hubId, revision, config, sessionConfiguration,
                          onProgress);
        // With 12 files, all absent at first, the log gets a line at 5, 10 and 12.
        int completed = progress.completeFile(i, entry.size);
        if (completed % 5 == 0 || completed == n)
            downloadLogger().info("Downloaded " + std::to_string(completed) + "/" +
                                  std::to_string(n) + " " + label + " files");
    };
    // Three files with a limit of 8 use 3 threads, a limit of 0 or less gives 1, and no files give
    // 0.
    int width = n == 0 ? 0 : config.maxConcurrentFiles > 0 ? std::min(n, config.maxConcurrentFiles) : 1;
    // The job refers to this function's locals, which is sound because runInOrder joins its
    // threads before it returns or throws.
    runInOrder(n, width, fetch);
    downloadLogger().info("Downloaded " + label + " from " + folderName);
}

}  // namespace

void downloadSubfolder(Repo repo, const std::string& subfolder, const fs::path& directory,
                       const DownloadConfig& config, const DownloadProgressHandler& progressHandler,
                       const ExcludePredicate& exclude,
                       const std::optional<network::SessionConfiguration>& sessionConfiguration) {
    // The subfolder is part of both paths: for "a/b", the repository file "a/b/c.bin" lands at
    // directory/a/b/c.bin.
    downloadFolder(repo, subfolder, directory / subfolder, subfolder, config, progressHandler, exclude,
                   sessionConfiguration);
}

void downloadModel(Repo repo, const std::string& name, const fs::path& destination, const DownloadConfig& config,
                   const DownloadProgressHandler& progressHandler) {
    const auto& sub = subPath(repo);
    const auto local = pathInside(destination, name);
    // The empty name has its own test because it would otherwise select the whole repository or
    // sub-path instead of one model.
    if (name.empty() || !local) throw DownloadError::invalidArtifact(name, "not a model folder of the repository");
    // The sub-path is used for the remote side only: with a sub-path "s", the model "X.mlmodelc"
    // is read from "s/X.mlmodelc" and stored at destination/X.mlmodelc.
    downloadFolder(repo, sub ? *sub + "/" + name : name, *local, name, config, progressHandler, {}, std::nullopt);
}

bool subfolderIsCached(const fs::path& directory, const ModelNames::NameSet& required) {
    // Stops at the first missing name; an empty set counts as cached.
    return std::none_of(required.begin(), required.end(),
                        [&](const std::string& name) { return isModelMissing(name, directory); });
}

}  // namespace velomir::ModelHub
