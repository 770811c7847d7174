#pragma once
// A model set on this machine that failed to load and could not be put right: the recovery road
// (ModelLoading) raises it when the files of a repository folder were damaged and either the
// download meant to replace them failed (the folder was removed first) or offline mode kept it
// from being tried (the folder is left as it was). The load's own failure is its reason; a
// caller names the fault as one of this machine's files, never as a failed download alone.
#include <exception>
#include <filesystem>
#include <string>

namespace velomir {

class DamagedModelError : public std::exception {
public:
    DamagedModelError(std::filesystem::path folder, std::exception_ptr loadFailure, std::exception_ptr downloadFailure,
                      bool removed);

    // The repository folder the set must be in.
    const std::filesystem::path& folder() const noexcept { return folder_; }
    // What the load said of the files, and the readable text of it.
    const std::exception_ptr& loadFailure() const noexcept { return loadFailure_; }
    const std::string& reason() const noexcept { return reason_; }
    // The failure of the download that was to replace the folder; null when none was tried.
    const std::exception_ptr& downloadFailure() const noexcept { return downloadFailure_; }
    // Whether the damaged folder was removed (it was, before a download was tried).
    bool removed() const noexcept { return removed_; }

    // "The model in <folder> is damaged: <reason>; it was removed, and downloading it again
    // failed: <download failure>", or "...; delete that folder so that it is downloaded again".
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::filesystem::path folder_;
    std::exception_ptr loadFailure_, downloadFailure_;
    bool removed_;
    std::string reason_, description_;
};

// The DamagedModelError in `error`, or null.
const DamagedModelError* damagedModelIn(const std::exception_ptr& error);

}  // namespace velomir
