/*
 * Turns files on disk into what a hub reply carries: whole contents, content hashes, HTTP dates
 * and JSON listings. A listing starts in listingEntries, which checks the folder, then
 * appendListing walks it and asks fileDigests for the hashes of each file. Those digests sit in a
 * process-wide table behind a mutex, so listings may run on several threads. The other functions
 * keep no state between calls.
 */
#include "tools/testhub/TestHubFiles.hpp"

#include "Platform/CryptoKit/Digest.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace testhub {
namespace fs = std::filesystem;

// An empty file gives an empty string, while a file that cannot be opened gives nothing. The
// directory test is needed because opening a directory for reading can succeed on some systems.
std::optional<std::string> readWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in || fs::is_directory(file)) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string sha256Hex(const std::string& bytes) { return cryptokit::sha256Hex(bytes); }

std::string gitBlobSHA1Hex(const std::string& bytes) {
    std::string blob = "blob " + std::to_string(bytes.size());
    // Pushed as a character, since a "\0" literal would append nothing. For "hello" the hashed
    // bytes are "blob 5", a zero byte, then "hello".
    blob.push_back('\0');
    cryptokit::Hasher sha1(cryptokit::Hasher::Algorithm::sha1);
    sha1.update(blob + bytes);
    return sha1.finalizeHex();
}

std::string httpDate(fs::file_time_type time) {
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it becomes a time_t.
    auto system = std::chrono::file_clock::to_sys(time);
    std::time_t seconds = std::chrono::system_clock::to_time_t(system);
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    // Fixed English names, because HTTP dates must not follow the locale as strftime would.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[fields.tm_wday],
                  fields.tm_mday, months[fields.tm_mon], fields.tm_year + 1900, fields.tm_hour,
                  fields.tm_min, fields.tm_sec);
    return text;
}

bool isPlainRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return false;
    std::stringstream parts(path);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == "..") return false;
    // getline yields no empty last part for "a/", so the loop accepts it and the trailing slash is
    // caught here. "a//b" already fails in the loop.
    return path.back() != '/';
}

namespace {

struct FileDigests {
    std::uintmax_t size = 0;
    std::string gitBlobSHA1, sha256;
};

// The listing's digests of a file, read in blocks, and remembered while its size and time stay
// the same: a repository of gigabytes is hashed once, not at every listing.
FileDigests fileDigests(const fs::path& file) {
    static std::mutex mutex;
    static std::map<fs::path, std::pair<fs::file_time_type, FileDigests>> known;
    std::error_code error;
    // A dangling link also ends here, before last_write_time and file_size, which would throw for
    // it.
    if (!fs::is_regular_file(file, error)) return {0, gitBlobSHA1Hex(""), sha256Hex("")};  // listed as empty
    const auto time = fs::last_write_time(file);
    const auto size = fs::file_size(file);
    {
        // The lock covers only the lookup and, later, the store. Hashing runs outside it, so two
        // threads may hash the same file at once.
        std::lock_guard lock(mutex);
        const auto found = known.find(file);
        if (found != known.end() && found->second.first == time && found->second.second.size == size)
            return found->second.second;
    }
    cryptokit::Hasher sha1(cryptokit::Hasher::Algorithm::sha1), sha256(cryptokit::Hasher::Algorithm::sha256);
    std::string header = "blob " + std::to_string(size);
    header.push_back('\0');
    sha1.update(header);
    std::ifstream in(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    // The last short block makes read fail but still leaves a count. A file of 1.5 MiB gives
    // 1048576 bytes, then 524288 with a failed read, then 0, which ends the loop.
    while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0) {
        sha1.update(block.data(), std::size_t(in.gcount()));
        sha256.update(block.data(), std::size_t(in.gcount()));
    }
    FileDigests digests{size, sha1.finalizeHex(), sha256.finalizeHex()};
    std::lock_guard lock(mutex);
    known[file] = {time, digests};
    return digests;
}

// Appends the entries of `directory` (the repository's `folder`), and with `recursive` those of
// each sub-folder right after the sub-folder's own entry.
void appendListing(const fs::path& directory, const std::string& folder, size_t lfsThreshold, bool recursive,
                   std::vector<std::string>& entries) {
    std::vector<fs::directory_entry> children(fs::directory_iterator(directory), {});
    // Directory iteration has no specified order; sorting keeps listings repeatable.
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return a.path() < b.path(); });
    for (const auto& child : children) {
        std::string path = (folder.empty() ? "" : folder + "/") + child.path().filename().string();
        nlohmann::json entry{{"path", path}};
        const bool isFolder = child.is_directory();
        if (isFolder) {
            entry["type"] = "directory";
            // A folder's id comes from its path alone, so changes inside it leave the id as it
            // was.
            entry["oid"] = gitBlobSHA1Hex(path);
            entry["size"] = 0;
        } else {
            const FileDigests digests = fileDigests(child.path());
            entry["type"] = "file";
            entry["oid"] = digests.gitBlobSHA1;
            entry["size"] = digests.size;
            if (digests.size >= lfsThreshold)
                entry["lfs"] = {{"oid", digests.sha256}, {"size", digests.size}, {"pointerSize", 134}};
        }
        entries.push_back(entry.dump());
        // is_directory follows links, so a linked folder is listed as a directory but not entered;
        // a link to a parent would otherwise recurse without end.
        if (isFolder && recursive && !child.is_symlink())
            appendListing(child.path(), path, lfsThreshold, recursive, entries);
    }
}

}  // namespace

std::optional<std::vector<std::string>> listingEntries(const fs::path& repository,
                                                       const std::string& folder,
                                                       size_t lfsThreshold, bool recursive) {
    // Checked before the join, since ".." would climb out of the repository and an absolute path
    // would replace it.
    if (!folder.empty() && !isPlainRelativePath(folder)) return std::nullopt;
    fs::path directory = folder.empty() ? repository : repository / folder;
    if (!fs::is_directory(directory)) return std::nullopt;
    std::vector<std::string> entries;
    appendListing(directory, folder, lfsThreshold, recursive, entries);
    return entries;
}

}  // namespace testhub
