/*
 * Computes SHA-256 and git blob digests of files and bytes, and compares a local file with the
 * identity a hub lists for it. The comparison goes from cheap to costly: identity present, file
 * attributes, size, digest form, and only then a read of the whole file. A mismatch or an absent
 * file gives false, while other file errors are thrown, so a caller can tell "different" from
 * "could not look".
 */
#include "Velomir/ModelHub/ContentIdentity.hpp"

#include "Platform/CryptoKit/Digest.hpp"
#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"


#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace velomir {
namespace {

// 1,048,576 bytes, the most that one read asks for.
constexpr size_t kPieceSize = 1 << 20;

// Feeds the whole file to `digest`, one reused buffer, one descriptor.
void addFile(cryptokit::Hasher& digest, const std::filesystem::path& file) {
    // Non-blocking, so a pipe without a writer is refused instead of waited on.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw foundation::Error::posix(errno, "Cannot open the file", file);
    // The descriptor has no owner object, so each way out of this function has to close it.
    try {
        foundation::checkRegularFile(fd, file);
    } catch (...) {
        ::close(fd);
        throw;
    }
    std::vector<unsigned char> piece(kPieceSize);
    for (;;) {
        ssize_t got = ::read(fd, piece.data(), piece.size());
        // A signal interrupted the read before any data came; the same read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Saved first, because close may overwrite errno.
            int saved = errno;
            ::close(fd);
            throw foundation::Error::posix(saved, "Cannot read the file", file);
        }
        if (got == 0) break;
        digest.update(piece.data(), static_cast<size_t>(got));
    }
    ::close(fd);  // a failure to close changes nothing that was read
}

// "blob <size>" and its terminating zero byte, as git names a blob.
void addBlobHeader(cryptokit::Hasher& digest, uint64_t size) {
    const std::string header = "blob " + std::to_string(size);
    // The extra byte is the string's own terminating zero: for size 12 the text "blob 12" has 7
    // characters and 8 bytes are hashed.
    digest.update(header.data(), header.size() + 1);
}

// Accepts lowercase only, so callers lowercase the text first.
bool isHexDigest(const std::string& text) {
    return (text.size() == 40 || text.size() == 64) &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool isNotFound(const foundation::Error& error) {
    return error.is(foundation::kPOSIXErrorDomain, ENOENT);
}

}  // namespace

std::string sha256OfFile(const std::filesystem::path& file) {
    cryptokit::Hasher digest(cryptokit::Hasher::Algorithm::sha256);
    addFile(digest, file);
    return digest.finalizeHex();
}

// `size` must be the file's true byte count, since it is hashed ahead of the content and a wrong
// value changes the digest.
std::string gitBlobSHA1OfFile(const std::filesystem::path& file, uint64_t size) {
    cryptokit::Hasher digest(cryptokit::Hasher::Algorithm::sha1);
    addBlobHeader(digest, size);
    addFile(digest, file);
    return digest.finalizeHex();
}

std::string sha256OfBytes(std::span<const uint8_t> bytes) {
    cryptokit::Hasher digest(cryptokit::Hasher::Algorithm::sha256);
    digest.update(bytes.data(), bytes.size());
    return digest.finalizeHex();
}

std::string gitBlobSHA1OfBytes(std::span<const uint8_t> bytes) {
    cryptokit::Hasher digest(cryptokit::Hasher::Algorithm::sha1);
    addBlobHeader(digest, bytes.size());
    digest.update(bytes.data(), bytes.size());
    return digest.finalizeHex();
}

bool ModelHub::isCheckableIdentity(const RemoteFile::ContentID& contentID) {
    return isHexDigest(foundation::asciiLowercased(std::visit([](const auto& id) { return id.value; }, contentID)));
}

bool ModelHub::contentMatches(int64_t listedSize,
                              const std::optional<RemoteFile::ContentID>& contentID,
                              const std::filesystem::path& file) {
    if (!contentID) return false;
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file is judged by its target.
    if (::stat(file.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        throw foundation::Error::posix(errno, "Cannot read the attributes of the file", file);
    }
    if (!S_ISREG(status.st_mode)) return false;
    auto localSize = static_cast<uint64_t>(status.st_size);
    // A negative listed size skips this test and leaves the decision to the digest.
    if (listedSize >= 0 && static_cast<uint64_t>(listedSize) != localSize) return false;
    std::string listed = foundation::asciiLowercased(std::visit([](const auto& id) { return id.value; }, *contentID));
    if (!isHexDigest(listed)) return false;
    try {
        bool isBlob = std::holds_alternative<RemoteFile::GitBlobSHA1>(*contentID);
        // The identity names its algorithm; a digest of the other length cannot match.
        if (listed.size() != (isBlob ? 40u : 64u)) return false;
        return (isBlob ? gitBlobSHA1OfFile(file, localSize) : sha256OfFile(file)) == listed;
    } catch (const foundation::Error& error) {
        // The file can vanish between stat and open; that gives the same answer as a file missing
        // from the start.
        if (isNotFound(error)) return false;
        throw;
    }
}

}  // namespace velomir
