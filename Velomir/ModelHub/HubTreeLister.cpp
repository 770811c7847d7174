#include "Velomir/ModelHub/HubTreeLister.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Network/URL.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/HubReplies.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/ReplyChecks.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace velomir {
namespace {

using nlohmann::json;

constexpr double kPageTimeout = 1800;
// No listing page is read past this; a real page of 1000 entries is a few hundred KB.
constexpr uint64_t kPageLimit = uint64_t{8} << 20;

const AppLogger& hubTreeListerLogger() {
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

// The listed size, or -1 when there is none or it is negative. A size beyond every possible
// total keeps its value too large to add up; the caller refuses it.
int64_t listedSize(const json& entry) {
    auto size = entry.find("size");
    if (size == entry.end()) return -1;
    if (size->is_number_unsigned())
        return size->get<uint64_t>() > uint64_t(kMaxListedBytes) ? kMaxListedBytes + 1
                                                                  : size->get<int64_t>();
    if (size->is_number_integer()) return std::max<int64_t>(size->get<int64_t>(), -1);
    return -1;
}

// One folder of the walk: where its next page is, and the entries of the page in hand.
struct FolderWalk {
    FolderWalk(std::string folderPath, size_t level, network::URL first)
        : folder(std::move(folderPath)), depth(level), listingPath(first.path()), next(std::move(first)) {}

    std::string folder;
    size_t depth = 0;  // levels below the listed folder
    std::string listingPath;  // the path of every page of the folder's listing
    std::optional<network::URL> next;
    json page = json::array();
    size_t index = 0;
};

class TreeWalk {
public:
    TreeWalk(const std::string& repoId, const std::string& revision, const std::string& folder,
             const TreeFilter& filter, const TreePageRequest& pageRequest)
        : repoId_(repoId), revision_(revision), filter_(filter), pageRequest_(pageRequest),
          where_(repoId + (folder.empty() ? "" : "/" + folder)) {
        walks_.push_back(FolderWalk{folder, 0, folderURL(folder)});
    }

    // Depth first, with an explicit stack: a sub-folder is walked where it is listed.
    std::vector<RemoteFile> run() {
        while (!walks_.empty()) {
            FolderWalk& walk = walks_.back();
            if (walk.index < walk.page.size()) {
                auto folder = read(walk.page[walk.index++], walk.folder, walk.depth);
                if (folder) walks_.push_back(std::move(*folder));  // `walk` is not used after this
            } else if (walk.next) {
                fetchNextPage(walk);
            } else {
                walks_.pop_back();
            }
        }
        return std::move(files_);
    }

private:
    network::URL folderURL(const std::string& folder) const {
        std::string path = "tree/" + revision_;
        if (!folder.empty()) path += "/" + network::percentEncodedPath(folder);
        return ModelRegistry::apiModelsURL(repoId_, path);
    }

    DownloadError refused(const std::string& reason) const {
        return DownloadError::downloadFailed(
            "the listing of " + where_,
            std::make_exception_ptr(foundation::Error(
                foundation::kURLErrorDomain, foundation::URLErrorCode::badServerResponse,
                "the hub's " + reason)));
    }

    void fetchNextPage(FolderWalk& walk) {
        const std::string address = walk.next->absoluteString();
        if (requested_.count(address))
            throw refused("listing links back to a page already listed (" +
                          network::withoutUserInfo(address) + ")");
        if (requested_.size() >= kMaxTreePages)
            throw refused("listing runs past " + std::to_string(kMaxTreePages) + " pages");
        requested_.insert(address);
        const network::URL pageAddress = *walk.next;
        auto [body, response] = pageRequest_(pageAddress);
        std::string activity = walk.folder.empty() ? "listing files" : "listing files in " + walk.folder;
        throwIfRateLimited(response, activity, RetryHint::ignored);
        // A refusal is said as the server said it, with its status and its first line.
        throwIfRefused(response, body, where_);
        ensureNotHTML(body, walk.folder, pageAddress);
        json page = json::parse(body.begin(), body.end(), nullptr, false);
        const bool listing = page.is_array() && std::all_of(page.begin(), page.end(), [](const json& entry) {
            return entry.is_object();
        });
        if (!listing)
            throw DownloadError::unexpectedBody(where_, "file listing", response.statusCode, firstBodyLine(body),
                                                hubName(pageAddress));
        walk.page = std::move(page);
        walk.index = 0;
        // A next page that cannot be found is no end of the listing: a partial one would pass
        // for the whole repository.
        auto link = nextPageLink(response, pageAddress);
        if (link && !link->address)
            throw refused("next page link in the listing is no address (" +
                          network::withoutUserInfo(link->target) + ")");
        // A next page is a later cursor of the same listing. A link to another path (a relative
        // one like "x/" grows the path at every page) would be no end of new addresses.
        if (link && link->address->path() != walk.listingPath)
            throw refused("next page link leaves the listing of " +
                          (walk.folder.empty() ? std::string("the repository root") : walk.folder) +
                          " (" + network::withoutUserInfo(link->target) + ")");
        walk.next = link ? link->address : std::nullopt;
    }

    // Takes a listed file into the result; returns the walk of a listed folder.
    std::optional<FolderWalk> read(const json& entry, const std::string& folder, size_t depth) {
        auto path = entry.find("path");
        auto type = entry.find("type");
        if (path == entry.end() || !path->is_string() || type == entry.end() || !type->is_string())
            return std::nullopt;
        std::string entryPath = path->get<std::string>();
        const std::string& kind = type->get_ref<const std::string&>();
        if (kind != "directory" && kind != "file") return std::nullopt;
        if (!isSafeRepositoryPath(entryPath)) {
            hubTreeListerLogger().warning("Skipping listed entry with unsafe path in " +
                             (folder.empty() ? std::string("repo root") : folder) + ": " +
                             json(entryPath).dump());
            return std::nullopt;
        }
        bool isFolder = kind == "directory";
        if (!filter_(entryPath, isFolder)) return std::nullopt;
        if (isFolder) {
            if (depth + 1 > kMaxTreeDepth)
                throw refused("folders nest deeper than " + std::to_string(kMaxTreeDepth) +
                              " levels (at " + entryPath + ")");
            network::URL first = folderURL(entryPath);
            return FolderWalk{std::move(entryPath), depth + 1, std::move(first)};
        }
        int64_t size = listedSize(entry);
        if (size > 0) {
            if (size > kMaxListedBytes - listedBytes_)
                throw refused("listing gives file sizes adding up to more than 1 PiB (at " +
                              entryPath + ")");
            listedBytes_ += size;
        }
        files_.push_back(RemoteFile{std::move(entryPath), size, contentIdentity(entry)});
        return std::nullopt;
    }

    const std::string& repoId_;
    const std::string& revision_;
    const TreeFilter& filter_;
    const TreePageRequest& pageRequest_;
    const std::string where_;
    std::vector<FolderWalk> walks_;
    std::set<std::string> requested_;  // every page address of the walk
    std::vector<RemoteFile> files_;
    int64_t listedBytes_ = 0;
};

}  // namespace

std::pair<std::vector<uint8_t>, network::HTTPResponse> requestTreePage(
    const network::URL& address, const network::HTTPSession& session) {
    if (ModelHub::offlineMode())
        throw DownloadError::networkDisabled("listTree(" + address.path() + ")");
    return session.data(hubRequest(address, kPageTimeout), kPageLimit);
}

void ensureNotHTML(std::span<const uint8_t> body, const std::string& path, const network::URL& address) {
    if (auto text = trimmedLeadingText(body, 512)) {
        if (text->starts_with("<"))
            throw DownloadError::htmlErrorResponse(path, leadingCharacters(*text, 100), hubName(address));
        return;
    }
    if (looksLikeHTML(body)) throw DownloadError::htmlErrorResponse(path, "", hubName(address));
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

std::vector<RemoteFile> listTree(const std::string& repoId, const std::string& revision,
                                 const std::string& folder, const TreeFilter& filter,
                                 const TreePageRequest& pageRequest) {
    return TreeWalk(repoId, revision, folder, filter, pageRequest).run();
}

std::vector<RemoteFile> listTree(const std::string& repoId, const std::string& revision,
                                 const std::string& folder, const TreeFilter& filter,
                                 const network::HTTPSession& session) {
    return listTree(repoId, revision, folder, filter, [&session](const network::URL& address) {
        return requestTreePage(address, session);
    });
}

}  // namespace velomir
