#pragma once
// Going back to a chosen release: download it with progress into a work folder of its own, run
// every check, then either stage it beside the install folder and hand over to the rollback
// helper (in place), or keep the checked archive in Downloads. Both block; they report stages
// through `progress` from their own thread and throw a PreviousVersion::Failure on every way
// out but success, having removed their work folder and left the install untouched.
#include "Sources/Quendra/Updates/PreviousVersion.hpp"
#include "Sources/Quendra/Updates/ProgressLine.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace network {
class HTTPSession;
}

namespace quendra {
class KeyValueStore;
}

namespace quendra::PreviousVersionInstaller {

using StageHandler = std::function<void(const PreviousVersion::Stage&)>;

// What a flow works with besides the release and the running copy.
struct Environment {
    const network::HTTPSession* session = nullptr;
    KeyValueStore* defaults = nullptr;  // where the skip is recorded
    StageHandler progress;
    int pid = 0;                       // the process the helper waits for
    std::filesystem::path logFile;     // handed to the helper
    std::filesystem::path downloads;   // the Downloads folder
    std::filesystem::path scratch;     // where the Downloads flow keeps its work folder
};
// This process, the standard user defaults, the application log, ~/Downloads and the cache.
Environment standardEnvironment(const network::HTTPSession& session, StageHandler progress);

// What decides whether the install can be replaced in place, read from the disk.
struct InstallFacts {
    bool runsFromIt = false;            // the executable is <install>/bin/quendra
    std::optional<unsigned> owner;      // the install folder's owner; none when it isn't a folder
    bool parentWritable = false;        // the folder around it is writable by this process
};
InstallFacts installFacts(const Running& running, const std::filesystem::path& executable);
// True when the executable is the install's, the install folder is `user`'s and its parent is
// writable.
bool canReplaceInPlace(const InstallFacts& facts, unsigned user);
bool canReplaceInPlace();  // for this process

// A fresh "Quendra-rollback-<UUID>" folder, 0700, in `parent`. Throws the noRoom Failure.
std::filesystem::path makeWorkFolder(const std::filesystem::path& parent);

// The archive's file name: "Quendra-<version>.tar.gz".
std::string archiveName(const std::string& version);

// Downloads the release into `work` and checks its size and signature; the file's path.
std::filesystem::path download(const PreviousVersion::Item& item, const std::filesystem::path& work,
                               const Running& running, const Environment& environment);

// Returns once the helper runs and the skip is recorded; the caller then quits.
void installInPlace(const PreviousVersion::Item& item, const Running& running, const Environment& environment);
// The saved archive's path in Downloads.
std::filesystem::path saveToDownloads(const PreviousVersion::Item& item, const Running& running,
                                      const Environment& environment);

}  // namespace quendra::PreviousVersionInstaller
