#pragma once
// An exclusive lock between processes that rewrite the same file: flock(2) on "<file>.lock"
// beside it, held for the lifetime of the object. Writers read what is on disk, merge their own
// changes in and write, all under the lock, so two processes never drop each other's changes.
#include <filesystem>

namespace foundation {

class FileLock {
public:
    // Blocks until the lock is held. A lock file that cannot be made (a read-only folder) leaves
    // the lock not held: the write that follows fails on its own and reports why.
    explicit FileLock(const std::filesystem::path& guardedFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return descriptor_ >= 0; }
    static std::filesystem::path lockFileFor(const std::filesystem::path& guardedFile);

private:
    int descriptor_ = -1;
};

}  // namespace foundation
