/*
 * Takes an exclusive flock on a sibling lock file in the constructor and drops it in the
 * destructor; a descriptor_ of -1 marks a lock that is not held.
 */
#include "Platform/Foundation/FileLock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace foundation {

std::filesystem::path FileLock::lockFileFor(const std::filesystem::path& guardedFile) {
    return guardedFile.string() + ".lock";
}

FileLock::FileLock(const std::filesystem::path& guardedFile) {
    auto lockFile = lockFileFor(guardedFile);
    std::error_code ignored;
    if (lockFile.has_parent_path()) std::filesystem::create_directories(lockFile.parent_path(), ignored);
    descriptor_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor_ < 0) return;
    while (::flock(descriptor_, LOCK_EX) != 0) {
        // A signal may interrupt the blocking wait, so EINTR waits again; any other error gives
        // the descriptor up.
        if (errno == EINTR) continue;
        ::close(descriptor_);
        descriptor_ = -1;
        return;
    }
}

FileLock::~FileLock() {
    if (descriptor_ < 0) return;
    ::flock(descriptor_, LOCK_UN);
    ::close(descriptor_);
}

}  // namespace foundation
