#include "Platform/Foundation/StagedFolder.hpp"

#include "Platform/Foundation/Error.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace foundation {
namespace {
namespace fs = std::filesystem;

constexpr int kCreationAttempts = 8;

std::string stagingPrefix(const fs::path& destination) { return destination.filename().string() + ".partial-"; }

// An open descriptor of `folder` (no link followed), or -1.
int openFolder(const fs::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool sameFile(int descriptor, const fs::path& path) {
    struct stat opened{}, named{};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// The staging folders of `destination` that no living process holds: a killed writer's.
void removeAbandoned(const fs::path& destination) {
    const std::string prefix = stagingPrefix(destination);
    std::error_code error;
    std::vector<fs::path> abandoned;
    for (fs::directory_iterator it(destination.parent_path(), error), end; !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with(prefix)) continue;
        abandoned.push_back(it->path());
    }
    for (const auto& folder : abandoned) {
        const int descriptor = openFolder(folder);
        if (descriptor < 0) continue;
        // Held for the removal, so a writer that has just made it waits, then sees it gone.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && sameFile(descriptor, folder)) fs::remove_all(folder, error);
        ::close(descriptor);
    }
}

void syncDescriptor(int descriptor, const fs::path& path) {
    if (::fsync(descriptor) != 0) {
        const int failure = errno;
        ::close(descriptor);
        throw Error::posix(failure, "Cannot write " + path.string() + " to disk", path);
    }
    ::close(descriptor);
}

// Every regular file and folder under `folder`, and the folder itself, on disk.
void syncTree(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const bool isFolder = entry.is_directory() && !entry.is_symlink();
        if (!isFolder && !(entry.is_regular_file() && !entry.is_symlink())) continue;
        const int descriptor = ::open(entry.path().c_str(), (isFolder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
        if (descriptor < 0) throw Error::posix(errno, "Cannot open " + entry.path().string(), entry.path());
        syncDescriptor(descriptor, entry.path());
    }
    const int descriptor = openFolder(folder);
    if (descriptor < 0) throw Error::posix(errno, "Cannot open " + folder.string(), folder);
    syncDescriptor(descriptor, folder);
}

// Moves the folder `from` to `to`, replacing what is there; 0 or the errno that stopped it.
// `aside` is a name beside them for the old folder where the file system cannot exchange two
// names (a moment without `to` then).
int moveReplacing(const fs::path& from, const fs::path& to, const fs::path& aside) {
    if (::rename(from.c_str(), to.c_str()) == 0) return 0;
    if (errno != EEXIST && errno != ENOTEMPTY && errno != EISDIR && errno != ENOTDIR) return errno;
    std::error_code ignored;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        // `from` now names the folder that was in place.
        fs::remove_all(from, ignored);
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::rename(to.c_str(), aside.c_str()) != 0) return errno;
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int failure = errno;
        ::rename(aside.c_str(), to.c_str());
        return failure;
    }
    fs::remove_all(aside, ignored);
    return 0;
}

}  // namespace

StagedFolder::StagedFolder(fs::path destination) : destination_(std::move(destination)) {
    if (destination_.filename().empty()) destination_ = destination_.parent_path();
    const fs::path parent = destination_.parent_path().empty() ? fs::path(".") : destination_.parent_path();
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) throw Error::posix(error.value(), "Cannot create " + parent.string(), parent);
    removeAbandoned(destination_);
    for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
        std::string name = (parent / (stagingPrefix(destination_) + "XXXXXX")).string();
        if (!::mkdtemp(name.data())) throw Error::posix(errno, "Cannot create a folder in " + parent.string(), parent);
        const int descriptor = openFolder(name);
        if (descriptor < 0) continue;  // removed at once by another writer's sweep
        // Waits out a sweep that took it between its making and this lock.
        if (::flock(descriptor, LOCK_EX) == 0 && sameFile(descriptor, name)) {
            staging_ = name;
            lock_ = descriptor;
            return;
        }
        ::close(descriptor);
    }
    throw Error::posix(EAGAIN, "Cannot create a folder in " + parent.string() + " to write " +
                                   destination_.filename().string() + " into", parent);
}

StagedFolder::~StagedFolder() {
    if (!committed_ && !staging_.empty()) {
        std::error_code ignored;
        fs::remove_all(staging_, ignored);
    }
    if (lock_ >= 0) ::close(lock_);
}

void StagedFolder::commit() {
    if (committed_) throw std::logic_error(destination_.string() + " is in place already");
    syncTree(staging_);
    const fs::path aside = staging_.string() + "-replaced";
    if (const int failure = moveReplacing(staging_, destination_, aside))
        throw Error::posix(failure, "Cannot move " + staging_.string() + " to " + destination_.string(), destination_);
    committed_ = true;
    ::close(std::exchange(lock_, -1));
    const fs::path parent = destination_.parent_path().empty() ? fs::path(".") : destination_.parent_path();
    if (const int descriptor = openFolder(parent); descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

}  // namespace foundation
