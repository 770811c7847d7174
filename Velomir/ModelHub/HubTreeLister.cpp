#include "Velomir/ModelHub/HubTreeLister.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/HubReplies.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/ReplyChecks.hpp"

#include <nlohmann/json.hpp>

#include <set>

namespace velomir {
namespace {

using nlohmann::json;

constexpr double kPageTimeout = 1800;

const AppLogger& logger() {
    static const AppLogger value("HFTreeLister");
    return value;
}

std::optional<RemoteFile::ContentID> contentIdentity(const json& entry) {
    if (auto lfs = entry.find("lfs"); lfs != entry.end()) {
        if (lfs->is_object())
            if (auto oid = lfs->find("oid"); oid != lfs->end() && oid->is_string())
                return RemoteFile::LfsSHA256{oid->get<std::string>()};
        return std::nullopt;
    }
    if (auto oid = entry.find("oid"); oid != entry.end() && oid->is_string())
        return RemoteFile::GitBlobSHA1{oid->get<std::string>()};
    return std::nullopt;
}

int64_t listedSize(const json& entry) {
    auto size = entry.find("size");
    if (size == entry.end()) return -1;
    if (size->is_number_integer()) return size->get<int64_t>();
    return -1;
}

void listFolder(const std::string& repoId, const std::string& revision,
                const std::string& folder, const TreeFilter& filter,
                const TreePageRequest& pageRequest, TreeListing& result) {
    std::string treePath = "tree/" + revision + (folder.empty() ? "" : "/" + folder);
    std::optional<network::URL> next = ModelRegistry::apiModelsURL(repoId, treePath);
    std::set<std::string> requested;
    std::string folderName = folder.empty() ? "repo root" : folder;
    while (next) {
        if (!requested.insert(next->absoluteString()).second) {
            logger().warning("Pagination cursor for " + folderName + " repeats " +
                             next->absoluteString() + "; stopping after " +
                             std::to_string(requested.size()) + " page(s).");
            result.complete = false;
            return;
        }
        auto [body, response] = pageRequest(*next);
        throwIfRateLimited(response,
                           folder.empty() ? "listing files" : "listing files in " + folder,
                           RetryHint::ignored);
        ensureNotHTML(body, folder);
        json page = json::parse(body.begin(), body.end());
        if (!page.is_array()) throw DownloadError::invalidResponse();
        for (const auto& entry : page)
            if (!entry.is_object()) throw DownloadError::invalidResponse();
        for (const auto& entry : page) {
            auto path = entry.find("path");
            auto type = entry.find("type");
            if (entry.empty() || path == entry.end() || !path->is_string() ||
                type == entry.end() || !type->is_string())
                continue;
            std::string entryPath = path->get<std::string>();
            std::string kind = type->get<std::string>();
            if (kind != "directory" && kind != "file") continue;
            if (!isSafeRepositoryPath(entryPath)) {
                logger().warning("Skipping listed entry with unsafe path in " + folderName +
                                 ": " + json(entryPath).dump());
                continue;
            }
            bool isFolder = kind == "directory";
            if (!filter(entryPath, isFolder)) continue;
            if (isFolder)
                listFolder(repoId, revision, entryPath, filter, pageRequest, result);
            else
                result.files.push_back(
                    RemoteFile{entryPath, listedSize(entry), contentIdentity(entry)});
        }
        next = nextPageURL(response);
    }
}

}  // namespace

std::pair<std::vector<uint8_t>, network::HTTPResponse> requestTreePage(
    const network::URL& address, const network::HTTPSession& session) {
    if (ModelHub::offlineMode())
        throw DownloadError::networkDisabled("listTree(" + address.path() + ")");
    return session.data(hubRequest(address, kPageTimeout));
}

void ensureNotHTML(std::span<const uint8_t> body, const std::string& path) {
    if (auto text = trimmedLeadingText(body, 512)) {
        if (text->starts_with("<"))
            throw DownloadError::htmlErrorResponse(path, leadingCharacters(*text, 100));
        return;
    }
    if (looksLikeHTML(body)) throw DownloadError::htmlErrorResponse(path, "");
}

bool isSafeRepositoryPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        std::string component = path.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

TreeListing listTreeWithStatus(const std::string& repoId, const std::string& revision,
                               const std::string& folder, const TreeFilter& filter,
                               const TreePageRequest& pageRequest) {
    TreeListing result;
    listFolder(repoId, revision, folder, filter, pageRequest, result);
    return result;
}

std::vector<RemoteFile> listTree(const std::string& repoId, const std::string& revision,
                                 const std::string& folder, const TreeFilter& filter,
                                 const TreePageRequest& pageRequest) {
    return listTreeWithStatus(repoId, revision, folder, filter, pageRequest).files;
}

std::vector<RemoteFile> listTree(const std::string& repoId, const std::string& revision,
                                 const std::string& folder, const TreeFilter& filter,
                                 const network::HTTPSession& session) {
    return listTree(repoId, revision, folder, filter, [&session](const network::URL& address) {
        return requestTreePage(address, session);
    });
}

}  // namespace velomir
