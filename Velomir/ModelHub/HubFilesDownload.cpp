/*
 * Downloads a named set of repository files in stages: the names are checked, the tree is listed,
 * each name is matched to its listed entry, and only then are folders made. A first pass marks the
 * files whose content already matches, and a second pass fetches the others one at a time. Both
 * passes walk the same entries by index, so the present flags, the progress counts and the
 * returned order all follow the order of the names.
 */
#include "Velomir/ModelHub/HubFilesDownload.hpp"

#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/ContentIdentity.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/DownloadLog.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelCache.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/RepoFetch.hpp"

#include <algorithm>
#include <set>

namespace velomir::ModelHub {
namespace fs = std::filesystem;

std::vector<RemoteFile> downloadHubFiles(const HubFiles& files, const fs::path& folder, const DownloadConfig& config,
                                         const ProgressReporter& reporter) {
    // The names are joined to the folder further down, so one that climbs out of it has to be
    // stopped here.
    for (const auto& name : files.names)
        if (!isSafeRepositoryPath(name)) throw DownloadError::invalidArtifact(name, "not a path inside the repository");
    if (offlineMode()) throw DownloadError::networkDisabled("download(" + files.repoId + ")");
    if (reporter.handler) reporter.handler({0.0, DownloadPhase::listing()});
    const std::set<std::string> wanted(files.names.begin(), files.names.end());
    const auto leadsToWanted = [&](const std::string& path) {
        // The added slash makes the match stop at a folder boundary: for "onnx/model.onnx" the
        // folder "onnx" passes and "on" does not.
        return std::any_of(wanted.begin(), wanted.end(),
                           [&](const std::string& name) { return name.starts_with(path + "/"); });
    };
    const auto listed = listTree(
        files.repoId, files.revision, "",
        [&](const std::string& path, bool isFolder) { return isFolder ? leadsToWanted(path) : wanted.count(path) > 0; },
        hubSession());
    std::vector<RemoteFile> entries;
    // A name given twice yields two entries, and both add to the total.
    for (const auto& name : files.names) {
        const auto entry = std::find_if(listed.begin(), listed.end(), [&](const RemoteFile& e) { return e.path == name; });
        if (entry == listed.end()) throw DownloadError::modelNotFound(files.repoId + "/" + name);
        entries.push_back(*entry);
    }
    ensureDirectory(folder, folder.parent_path());
    // A file already here counts as done from the start, so the bytes reported grow only with
    // bytes that arrive.
    const int n = static_cast<int>(entries.size());
    std::vector<bool> present;
    int64_t totalBytes = 0, bytesDone = 0;
    for (const auto& entry : entries) {
        present.push_back(contentMatches(entry.size, entry.contentID, folder / entry.path));
        // A negative size counts as zero bytes, so it cannot pull the totals down.
        totalBytes += std::max<int64_t>(entry.size, 0);
        if (present.back()) bytesDone += std::max<int64_t>(entry.size, 0);
    }
    reporter.report(bytesDone, totalBytes, 0, n);
    for (int i = 0; i < n; ++i) {
        // Skipped files keep their place in the count: with three files and only the first
        // present, the first fetch ends by reporting 2 of 3.
        if (present[i]) continue;
        const RemoteFile& entry = entries[i];
        const fs::path destination = folder / entry.path;
        std::error_code error;
        fs::create_directories(destination.parent_path(), error);
        throwIfFileError(error, "Cannot create the folder", destination.parent_path());
        DownloadProgressCallback onProgress;
        // Without a handler the callback stays empty. bytesDone is captured by reference and
        // raised only after the fetch returns, so during a transfer it holds the bytes finished
        // before this file, present files later in the list included.
        if (reporter.handler)
            onProgress = [&, i](int64_t written, int64_t expected) {
                reporter.reportBytes(written, expected, bytesDone, totalBytes, i, n);
            };
        fetchRepoFile(entry, destination, files.repoId, files.revision, config, std::nullopt, onProgress);
        bytesDone += std::max<int64_t>(entry.size, 0);
        reporter.report(bytesDone, totalBytes, i + 1, n);
    }
    downloadLogger().info("Downloaded " + std::to_string(n) + " files of " + files.repoId + " into " + folder.string());
    return entries;
}

}  // namespace velomir::ModelHub
