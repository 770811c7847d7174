/*
 * Extends a hub listing with what a legacy folder holds and brings one listed file into its place
 * on disk. Listings run over a session such as the one ListingSession hands out, and the entries
 * that listLegacyEntries returns have the form fetchRepoFile takes one at a time. The fetch
 * downloads under temporary names beside the destination, compares the content with the listed
 * identity, and touches the old destination only once a complete file is there. Failures leave as
 * exceptions.
 */
#include "Velomir/ModelHub/RepoFetch.hpp"

#include "Platform/Network/URL.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/ContentIdentity.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/DownloadLog.hpp"
#include "Velomir/ModelHub/FileDownloader.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/LegacyFolder.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/PartialFile.hpp"
#include "Velomir/ModelHub/RepoFileFilters.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"

#include <memory>
#include <set>

namespace velomir::ModelHub {
namespace fs = std::filesystem;

// Exactly one of the two members is set here, and get() relies on it: without a configuration own_
// stays empty and shared_ borrows the hub's session, which must outlive this object.
ListingSession::ListingSession(const std::optional<network::SessionConfiguration>& configuration) {
    if (configuration)
        own_.emplace(*configuration);
    else
        shared_ = &hubSession();
}

std::vector<RemoteFile> listLegacyEntries(std::vector<RemoteFile> selection, const fs::path& folder,
                                          Repo repo, const std::string& revision,
                                          const std::optional<std::string>& subPath,
                                          bool includeRoot, const network::HTTPSession& session) {
    auto local = scanLegacyFolder(folder, revision);
    if (!local) return selection;
    const std::string& hubId = remotePath(repo);
    auto legacy = listTree(
        hubId, revision, subPath.value_or(""),
        [&](const std::string& path, bool isFolder) {
            return legacyEntryFilter(path, isFolder, subPath, local->bundles, local->files);
        },
        session);
    if (includeRoot && subPath) {
        std::set<std::string> remote;
        // Names are compared relative to the sub-folder, the form in which the local files are
        // recorded, so a root file already found below the sub-path is not looked up again.
        for (const auto* list : {&selection, &legacy})
            for (const auto& entry : *list) remote.insert(relativeToSubFolder(entry.path, subPath));
        std::set<std::string> staleRoot;
        // A name without a slash lies directly in the folder; nested files take no part in the
        // root lookup.
        for (const auto& file : local->files)
            if (file.find('/') == std::string::npos && !remote.count(file)) staleRoot.insert(file);
        if (!staleRoot.empty()) {
            auto root = listTree(
                hubId, revision, "",
                [&](const std::string& path, bool isFolder) {
                    return !isFolder && staleRoot.count(path) > 0;
                },
                session);
            legacy.insert(legacy.end(), root.begin(), root.end());
        }
    }
    // Paths are unique in what is added: insert() reports false for a path already in the
    // selection or met earlier among the legacy and root entries. It also copies the path before
    // the entry is moved from.
    std::set<std::string> seen;
    for (const auto& entry : selection) seen.insert(entry.path);
    for (auto& entry : legacy)
        if (seen.insert(entry.path).second) selection.push_back(std::move(entry));
    return selection;
}

void fetchRepoFile(const RemoteFile& entry, const fs::path& destination, const std::string& hubId,
                   const std::string& revision, const DownloadConfig& config,
                   const std::optional<network::SessionConfiguration>& sessionConfiguration,
                   const DownloadProgressCallback& onProgress) {
    // An empty encoding result falls back to the path as listed.
    std::string encoded = network::percentEncodedPath(entry.path);
    std::string text = ModelRegistry::baseURL() + "/" + ModelRegistry::resolveRepoId(hubId) +
                       "/resolve/" + revision + "/" + (encoded.empty() ? entry.path : encoded);
    auto address = network::URL::parse(text);
    if (!address) throw ModelRegistry::Error(text);
    network::HTTPRequest request = hubRequest(*address, config.timeout);
    FileDownload download;
    download.partialFile = withSuffix(destination, ".partial");
    download.validatorFile = withSuffix(destination, ".partial.etag");
    download.expectedSize = entry.size;
    download.path = entry.path;
    download.minStallBytes = config.minStallBytes;
    download.stallWindow = config.stallWindow;
    download.configuration = sessionConfiguration;
    download.onProgress = onProgress;
    // The attempts share one `download`, so its partial and validator paths stay the same and a
    // later attempt can resume what an earlier one left.
    fs::path complete = withRetryResult(entry.path, 4, 1.0, downloadLogger(), [&](int attempt) {
        download.attempt = attempt;
        fs::path file = downloadFile(request, download);
        // What the listing names is what goes into the cache: a different file is retried.
        if (entry.contentID && isCheckableIdentity(*entry.contentID) &&
            !contentMatches(entry.size, entry.contentID, file)) {
            // Removed before throwing, so the next attempt does not resume from the rejected
            // bytes.
            deletePartial(file);
            throw DownloadError::invalidArtifact(entry.path, "content does not match the listed digest");
        }
        return file;
    });
    std::error_code error;
    fs::remove_all(destination, error);  // whatever was there gives way; a failure shows below
    // rename() sets `error` afresh and clears it on success, so the check below reports the
    // outcome of the move, not of the removal.
    fs::rename(complete, destination, error);
    throwIfFileError(error, "Cannot move the downloaded file into place", destination);
}

}  // namespace velomir::ModelHub
