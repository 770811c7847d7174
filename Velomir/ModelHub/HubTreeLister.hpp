#pragma once
// Lists the files of a hub repository, or of one folder in it, page by page through the
// reply's "Link" header, descending into the folders the filter accepts. Listed paths are
// data: an entry whose path could leave the repository folder is skipped with a warning. The
// walk is bounded, so a hub that nests or pages without end cannot hold it up or exhaust it.
#include "Platform/Network/HTTPSession.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velomir {

struct RemoteFile {
    struct LfsSHA256 {
        std::string value;
        bool operator==(const LfsSHA256&) const = default;
    };
    struct GitBlobSHA1 {
        std::string value;
        bool operator==(const GitBlobSHA1&) const = default;
    };
    using ContentID = std::variant<LfsSHA256, GitBlobSHA1>;

    std::string path;  // from the repository root, folders joined by "/"
    int64_t size = -1;  // -1 when the listing gives no integral size of 0 or more
    std::optional<ContentID> contentID;

    bool operator==(const RemoteFile&) const = default;
};

// Given an entry's path and whether it is a folder; answers whether it is wanted.
using TreeFilter = std::function<bool(const std::string& path, bool isFolder)>;

// Fetches one listing page: the body and the reply.
using TreePageRequest =
    std::function<std::pair<std::vector<uint8_t>, network::HTTPResponse>(const network::URL&)>;

// One listing request through `session`, with the hub token. Blocks.
std::pair<std::vector<uint8_t>, network::HTTPResponse> requestTreePage(
    const network::URL& address, const network::HTTPSession& session);

// Throws DownloadError::htmlErrorResponse, naming the hub at `address`, when the body is an HTML
// or XML page.
void ensureNotHTML(std::span<const uint8_t> body, const std::string& path, const network::URL& address);

// Whether a listed path is a plain relative path inside the repository: not absolute, no
// empty, "." or ".." component, no backslash and no NUL.
bool isSafeRepositoryPath(const std::string& path);

// Limits of one listing: folder levels below the listed folder, page requests of all folders
// together, and the sum of the listed file sizes (so byte totals of a listing always fit).
inline constexpr size_t kMaxTreeDepth = 64;
inline constexpr size_t kMaxTreePages = 10000;
inline constexpr int64_t kMaxListedBytes = int64_t(1) << 50;

// Blocks. Pages of one folder and nested folders are requested one after another, a folder's
// files in reply order with its sub-folders' files at the sub-folder's place. Throws
// DownloadError::downloadFailed (a "bad server response" underneath) when the hub links back to
// a page already listed, links a folder's next page to another path than the folder's listing,
// runs past kMaxTreePages, nests deeper than kMaxTreeDepth or lists more
// than kMaxListedBytes: the files of such a listing are not known, so none are returned. A page
// answered outside 200 to 299 is DownloadError::refused (429 and 503: rateLimited), one whose
// body is no JSON array of objects DownloadError::unexpectedBody, each with the reply's status
// and the first line of its body.
std::vector<RemoteFile> listTree(const std::string& repoId, const std::string& revision,
                                 const std::string& folder, const TreeFilter& filter,
                                 const TreePageRequest& pageRequest);
std::vector<RemoteFile> listTree(const std::string& repoId, const std::string& revision,
                                 const std::string& folder, const TreeFilter& filter,
                                 const network::HTTPSession& session);

}  // namespace velomir
