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
    const std::optional<std::string> callerBase = ModelRegistry::threadBaseURL();
    foundation::CancellationToken caller = foundation::CancellationToken::current();
    foundation::CancellationToken group;
    uint64_t forward = caller.onCancel([group] { group.cancel(); });
    std::atomic<int> next{0};
    std::mutex mutex;
    std::exception_ptr firstFailure;
    auto worker = [&] {
        foundation::CancellationScope scope(group);
        ModelRegistry::ScopedBaseURL base(callerBase);
        for (int i = next++; i < n; i = next++) {
            try {
                group.throwIfCancelled();
                job(i);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!firstFailure) firstFailure = std::current_exception();
                group.cancel();
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < width; ++k) threads.emplace_back(worker);
    for (auto& thread : threads) thread.join();
    caller.removeOnCancel(forward);
    if (firstFailure) std::rethrow_exception(firstFailure);
}

}  // namespace

void downloadSubfolder(Repo repo, const std::string& subfolder, const fs::path& directory,
                       const DownloadConfig& config, const DownloadProgressHandler& progressHandler,
                       const ExcludePredicate& exclude,
                       const std::optional<network::SessionConfiguration>& sessionConfiguration) {
    const std::string& folderName = velomir::folderName(repo);
    if (offlineMode())
        throw DownloadError::networkDisabled("download(" + folderName + "/" + subfolder + ")");
    ListingSession session(sessionConfiguration);
    const fs::path subfolderPath = directory / subfolder;
    const std::string& hubId = remotePath(repo);
    const std::string revision = repoRevision(repo);

    if (progressHandler) progressHandler({0.0, DownloadPhase::listing()});
    auto selection = listTree(
        hubId, revision, subfolder,
        [&](const std::string& path, bool) { return !exclude || !exclude(path); }, session.get());
    std::set<std::string> listedPaths;
    for (const auto& entry : selection) listedPaths.insert(entry.path);
    auto files = listLegacyEntries(std::move(selection), subfolderPath, repo, revision, subfolder,
                                   false, session.get());
    adoptLegacyFolder(subfolderPath, revision, files, subfolder);
    prepareRevisionFolder(subfolderPath, revision);
    std::erase_if(files, [&](const RemoteFile& e) { return !listedPaths.count(e.path); });

    const int n = static_cast<int>(files.size());
    downloadLogger().info("Found " + std::to_string(n) + " files in " + subfolder);
    int64_t totalBytes = 0;
    for (const auto& entry : files) totalBytes += std::max<int64_t>(entry.size, 0);
    if (progressHandler)
        progressHandler({n == 0 ? 1.0 : 0.0, DownloadPhase::downloading(0, n), 0, totalBytes});
    ConcurrentProgress progress(ProgressReporter{progressHandler, 1.0}, totalBytes, n);
    // Files already on disk count as done before the first transfer, so the reported bytes grow
    // only with bytes that arrive.
    std::vector<bool> onDisk;
    for (int i = 0; i < n; ++i) {
        onDisk.push_back(!isFileMissing(files[i].path, directory));
        if (onDisk.back()) progress.completeFile(i, files[i].size);
    }

    auto fetch = [&](int i) {
        const RemoteFile& entry = files[i];
        auto destination = pathInside(directory, entry.path);
        if (!destination)  // the listing guards this too; a cache path must never leave its folder
            throw DownloadError::invalidArtifact(entry.path, "path leaves the repository folder");
        DownloadProgressCallback onProgress;
        if (entry.size >= 1 && progressHandler)
            onProgress = [&progress, i](int64_t written, int64_t) {
                progress.updateInFlight(written, i);
            };
        if (onDisk[i]) return;
        std::error_code error;
        fs::create_directories(destination->parent_path(), error);
        throwIfFileError(error, "Cannot create the folder", destination->parent_path());
        if (entry.size == 0)
            foundation::writeFileAtomically(*destination, std::string_view());
        else
            fetchRepoFile(entry, *destination, hubId, revision, config, sessionConfiguration,
                          onProgress);
        int completed = progress.completeFile(i, entry.size);
        if (completed % 5 == 0 || completed == n)
            downloadLogger().info("Downloaded " + std::to_string(completed) + "/" +
                                  std::to_string(n) + " " + subfolder + " files");
    };
    int width = n == 0 ? 0 : config.maxConcurrentFiles > 0 ? std::min(n, config.maxConcurrentFiles) : 1;
    runInOrder(n, width, fetch);
    downloadLogger().info("Downloaded " + subfolder + " from " + folderName);
}

bool subfolderIsCached(const fs::path& directory, const ModelNames::NameSet& required) {
    return std::none_of(required.begin(), required.end(),
                        [&](const std::string& name) { return isModelMissing(name, directory); });
}

}  // namespace velomir::ModelHub
