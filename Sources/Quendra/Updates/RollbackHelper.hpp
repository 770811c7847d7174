#pragma once
// The hand-over to the rollback helper: a fixed bash script, written into the work folder and
// started in a session of its own, that waits for this process to end, moves the install folder
// to the user's Trash, renames the staged copy into its place and starts it. Also the record of
// the build the update check must skip, and the clean-up after a failed attempt.
#include "Sources/Quendra/Updates/PreviousVersion.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendra {
class KeyValueStore;
}

namespace quendra::PreviousVersionInstaller {

inline constexpr const char* kHelperName = "install-previous-version.sh";
inline constexpr const char* kWorkPrefix = "Quendra-rollback-";
// The skipped-version preference and the name of its owner in log lines.
inline constexpr const char* kSkipKey = "SUSkippedVersion";
inline constexpr const char* kUpdaterName = "Updater";

// The script's text, the same for every attempt. Arguments: pid current staged work log
// version was.
const std::string& helperScript();

// The helper's environment: PATH and HOME, and the session's display, bus and XDG folder
// variables that are set (the Trash and the restarted copy follow them).
std::vector<std::string> helperEnvironment();

// posix_spawn of arguments[0] (an absolute path) in a new session, standard streams on
// /dev/null, no other descriptor inherited. The child's pid, or nothing (logged).
std::optional<int> spawnDetached(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);

// Writes the script into `work` and starts it for this attempt; true when it runs.
bool startHelper(const std::filesystem::path& staged, const std::filesystem::path& work, const std::string& version,
                 const Running& running, int pid, const std::filesystem::path& logFile);

// Whether the skip record would be (re)written: nothing stored, an empty text, or an older build.
bool skipNeeded(const std::optional<std::string>& stored, const std::string& build);
// Stores the running build under SUSkippedVersion unless the stored value already covers it.
void recordSkip(const Running& running, KeyValueStore& defaults);

// Deletes `folder` only when it is absolute and its name begins "Quendra-rollback-".
void removeWorkFolder(const std::filesystem::path& folder);
void stopAndClean(const std::filesystem::path& work, const Running& running);

// The last two steps of an install in place: the hand-over (throws a Failure when the helper
// did not start), then, only after it, the skip record.
void finishInPlace(const std::function<void()>& handOver, const std::function<void()>& recordSkip);

}  // namespace quendra::PreviousVersionInstaller
