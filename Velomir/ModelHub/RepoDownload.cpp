/*
 * Runs a repository download as one sequence: list the hub, bring the local folder in line with
 * the revision, fetch the files that are missing, then check the required names. The listing comes
 * first because later steps may change the folder, so a listing that fails leaves local files
 * alone. What is already on disk decides what is skipped, which lets a repeated call continue
 * after an interrupted one, file by file.
 */
#include "Velomir/ModelHub/RepoDownload.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/DownloadLog.hpp"
#include "Velomir/ModelHub/LegacyFolder.hpp"
#include "Velomir/ModelHub/ModelCache.hpp"
#include "Velomir/ModelHub/ModelNames.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/RepoFetch.hpp"
#include "Velomir/ModelHub/RepoFileFilters.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace velomir::ModelHub {
namespace fs = std::filesystem;
namespace {

constexpr double kDownloadWeight = 0.5;

// "ANE/vocab.json" gives "vocab.json"; a path without a slash is returned whole.
std::string lastComponent(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Required plain files that a repository with a sub-path keeps at its root instead.
std::vector<RemoteFile> rootFiles(const std::vector<RemoteFile>& selection,
                                  const ModelNames::NameSet& required, const std::string& hubId,
                                  const std::string& revision, const network::HTTPSession& session) {
    // Selected paths carry the sub-path while required names do not, so both are compared by their
    // last component: "micro/vocab.json" covers "vocab.json".
    std::set<std::string> names;
    for (const auto& entry : selection) names.insert(lastComponent(entry.path));
    std::set<std::string> missing;
    // Bundles are folders and the search below accepts files alone, so a missing bundle is left
    // for the final check to report.
    for (const auto& name : required)
        if (!name.ends_with(".mlmodelc") && !name.ends_with(".mlpackage") &&
            !names.count(lastComponent(name)))
            missing.insert(name);
    // Saves a second listing of the hub when the sub-path already holds everything.
    if (missing.empty()) return {};
    return listTree(
        hubId, revision, "",
        [&](const std::string& path, bool isFolder) {
            return !isFolder && missing.count(lastComponent(path)) > 0;
        },
        session);
}

void createEmptyFile(const fs::path& file) {
    foundation::writeFileAtomically(file, std::string_view());
}

}  // namespace

std::string repoRevision(Repo repo) {
    return ModelRegistry::revision(remotePath(repo), revision(repo));
}

void downloadRepo(Repo repo, const fs::path& directory, const std::optional<std::string>& variant,
                  const ModelNames::NameSet& additionalFiles, const DownloadConfig& config,
                  const DownloadProgressHandler& progressHandler,
                  const std::optional<network::SessionConfiguration>& sessionConfiguration) {
    // The qualification is needed: inside its own initialiser the local name already hides the
    // function.
    const std::string& folderName = velomir::folderName(repo);
    // Tested before the session is created, so offline mode sends no request at all.
    if (offlineMode()) throw DownloadError::networkDisabled("download(" + folderName + ")");
    downloadLogger().info("Downloading " + folderName + " from HuggingFace...");
    ListingSession session(sessionConfiguration);
    const fs::path repoFolder = directory / folderName;
    const std::string& hubId = remotePath(repo);
    // Resolved once and passed to every later step, so that listing, folder marker and file
    // contents belong to the same revision.
    const std::string revision = repoRevision(repo);
    ModelNames::NameSet required = ModelNames::requiredModels(repo, variant);
    // Additional files become required names, so they are selected by the filter and also covered
    // by the final check.
    required.insert(additionalFiles.begin(), additionalFiles.end());
    const auto& sub = subPath(repo);
    const auto prefixes = requiredPrefixes(required, sub);
    const ModelNames::NameSet apart = ModelNames::foldersFetchedApart(repo);

    if (progressHandler) progressHandler({0.0, DownloadPhase::listing()});
    auto selection = listTree(
        hubId, revision, sub.value_or(""),
        [&](const std::string& path, bool isFolder) {
            return !insideFolderFetchedApart(path, sub, apart) && requiredFileFilter(path, isFolder, sub, prefixes);
        },
        session.get());
    // The first listing starts inside the sub-path and cannot see files kept at the repository
    // root.
    if (sub) {
        auto root = rootFiles(selection, required, hubId, revision, session.get());
        selection.insert(selection.end(), root.begin(), root.end());
    }
    // The working list below may hold entries beyond this selection, which serve only to adopt an
    // older folder. The recorded paths let them be dropped before anything is counted or fetched.
    std::set<std::string> listedPaths;
    for (const auto& entry : selection) listedPaths.insert(entry.path);

    auto working = listLegacyEntries(selection, repoFolder, repo, revision, sub, true, session.get());
    // Adoption has to come before preparation, which can empty the folder, for instance when its
    // marker names another revision.
    adoptLegacyFolder(repoFolder, revision, working, sub);
    prepareRevisionFolder(repoFolder, revision);
    std::erase_if(working, [&](const RemoteFile& e) { return !listedPaths.count(e.path); });

    const int n = static_cast<int>(working.size());
    downloadLogger().info("Found " + std::to_string(n) + " files to download");
    // Files already on disk count as done before the first transfer, so the reported bytes grow
    // only with bytes that arrive.
    std::vector<std::string> relativePaths;
    // Decided once per file, so exactly the files counted as done here are the ones skipped in the
    // transfer loop.
    std::vector<bool> onDisk;
    int64_t totalBytes = 0, bytesDone = 0;
    for (const auto& entry : working) {
        relativePaths.push_back(relativeToSubFolder(entry.path, sub));
        onDisk.push_back(!isFileMissing(relativePaths.back(), repoFolder));
        // A negative size counts as zero, so it cannot lower the total.
        totalBytes += std::max<int64_t>(entry.size, 0);
        if (onDisk.back()) bytesDone += std::max<int64_t>(entry.size, 0);
    }
    ProgressReporter reporter{progressHandler, kDownloadWeight};
    if (n > 0) reporter.report(bytesDone, totalBytes, 0, n);

    for (int i = 0; i < n; ++i) {
        const RemoteFile& entry = working[i];
        auto destination = pathInside(repoFolder, relativePaths[i]);
        if (!destination)  // the listing guards this too; a cache path must never leave its folder
            throw DownloadError::invalidArtifact(entry.path, "path leaves the repository folder");
        if (onDisk[i]) continue;
        DownloadProgressCallback onProgress;
        if (progressHandler)
            onProgress = [&, i](int64_t written, int64_t expected) {
                reporter.reportBytes(written, expected, bytesDone, totalBytes, i, n);
            };
        ensureDirectory(destination->parent_path(), directory);
        // Nothing has to be transferred, so the file is created locally without a request, and the
        // byte count stays right.
        if (entry.size == 0) {
            createEmptyFile(*destination);
            continue;
        }
        fetchRepoFile(entry, *destination, hubId, revision, config, sessionConfiguration, onProgress);
        bytesDone += std::max<int64_t>(entry.size, 0);
        // With 25 files to fetch, this logs after files 10, 20 and 25. Skipped files never reach
        // this point, so their positions produce no line.
        if ((i + 1) % 10 == 0 || i == n - 1)
            downloadLogger().info("Downloaded " + std::to_string(i + 1) + "/" + std::to_string(n) +
                                  " files");
        reporter.report(bytesDone, totalBytes, i + 1, n);
    }
    // Checks the required names and not the listing, so a name the hub does not offer surfaces
    // here, even when there was nothing to fetch.
    requireFilesPresent(repoFolder, required);
    downloadLogger().info("Downloaded all required models for " + folderName);
}

}  // namespace velomir::ModelHub
