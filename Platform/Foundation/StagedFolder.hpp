#pragma once
// A folder written whole under a temporary name beside where it goes, then moved into place by
// one rename, so that no reader ever sees part of it: a model set made on this machine, say.
//
//   foundation::StagedFolder staged(modelsFolder / "parakeet-tdt-0.6b-v3");
//   write(staged.path() / "Encoder.mlmodelc");  ...
//   staged.commit();            // an exception before this leaves nothing behind
//
// The staging folder is "<destination>.partial-XXXXXX" in the destination's parent (the same
// file system, so the move is a rename). It is locked (flock) while its owner lives, so a later
// StagedFolder of the same destination removes those a killed process left and never one still
// being written by another process.
#include <filesystem>

namespace foundation {

class StagedFolder {
public:
    // Creates the staging folder (and the destination's parent), after removing the staging
    // folders of `destination` no living process holds. Throws Error (POSIX domain).
    explicit StagedFolder(std::filesystem::path destination);
    // Removes the staging folder unless it was committed; never throws.
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // Where to write; gone once committed.
    const std::filesystem::path& path() const noexcept { return staging_; }
    const std::filesystem::path& destination() const noexcept { return destination_; }
    bool committed() const noexcept { return committed_; }

    // Puts every file written on disk (fsync), then moves the folder to the destination: where
    // one is there already, the two are exchanged in one step (renameat2 RENAME_EXCHANGE) and
    // the old one removed, so a reader finds the old folder or the new one, never neither and
    // never a mixture. Throws Error (POSIX domain); the staging folder is then left to the
    // destructor and the destination untouched. Committing twice throws std::logic_error.
    void commit();

private:
    std::filesystem::path destination_;
    std::filesystem::path staging_;
    int lock_ = -1;
    bool committed_ = false;
};

}  // namespace foundation
