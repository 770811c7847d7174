/*
 * Starts the rollback helper as a process that outlives this one, and keeps the record of the
 * build to skip. startHelper writes the script, then passes it with helperEnvironment's variables
 * to spawnDetached; failures come back as false or an empty optional and are logged. finishInPlace
 * fixes the order of hand-over and skip record.
 */
#include "Sources/Quendra/Updates/RollbackHelper.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Updates/RollbackLog.hpp"
#include "Sources/Quendra/Updates/Updater.hpp"

#include <fcntl.h>
#include <spawn.h>

#include <cstdlib>

namespace quendra::PreviousVersionInstaller {
namespace fs = std::filesystem;

std::vector<std::string> helperEnvironment() {
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                                            "HOME=" + foundation::Folders::home().string()};
    // Unset variables are left out, so the script's own fallbacks apply, such as ~/.local/share
    // when XDG_DATA_HOME is missing.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
                             "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    return environment;
}

std::optional<int> spawnDetached(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    // posix_spawn does no PATH search, so a relative path would depend on the current folder. An
    // empty list would leave no program to name.
    if (arguments.empty() || !fs::path(arguments[0]).is_absolute()) return std::nullopt;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    if (posix_spawnattr_init(&attributes) != 0) return std::nullopt;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attributes);
        return std::nullopt;
    }
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // File actions run in the child in the order added: descriptors 0 to 2 are opened first, then
    // everything from 3 up is closed.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<char*> argv, envp;
    // The pointers borrow from the two argument vectors, which must stay unchanged until
    // posix_spawn returns. Both arrays need a closing null pointer.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t child = 0;
    // The error number is the return value; errno isn't used.
    const int error = posix_spawn(&child, arguments[0].c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        rollbackLog("posix_spawn failed (" + std::to_string(error) + ")");
        return std::nullopt;
    }
    return int(child);
}

bool startHelper(const fs::path& staged, const fs::path& work, const std::string& version, const Running& running,
                 int pid, const fs::path& logFile) {
    const fs::path script = work / kHelperName;
    try {
        foundation::writeFileAtomically(script, helperScript(), 0700);
    } catch (const std::exception& error) {
        rollbackLog(std::string("couldn't write the helper: ") + error.what());
        return false;
    }
    // The order after the script path is the script's $1 to $7: pid, current, staged, work, log,
    // version, was. Swapping two of them would move the wrong folder.
    auto child = spawnDetached({"/bin/bash", script.string(), std::to_string(pid), running.installFolder.string(),
                                staged.string(), work.string(), logFile.string(), version, running.version},
                               helperEnvironment());
    if (!child) {
        rollbackLog("couldn't start the helper");
        return false;
    }
    // Success means only that the process was created. Later failures inside the script show up in
    // the log file, not here.
    rollbackLog("helper launched (pid " + std::to_string(*child) + "); quitting so it can install " + version);
    return true;
}

bool skipNeeded(const std::optional<std::string>& stored, const std::string& build) {
    // An equal build isn't newer, so with "202611080900" stored and running, the record is kept.
    return !stored || stored->empty() || Updater::isNewer(build, *stored);
}

void recordSkip(const Running& running, KeyValueStore& defaults) {
    const auto stored = defaults.string(kSkipKey);
    const std::string owner = std::string(kUpdaterName) + " skip ";
    if (!skipNeeded(stored, running.build)) {
        // `stored` can be dereferenced here, because skipNeeded returns true whenever it is unset.
        rollbackLog(owner + "kept: " + kSkipKey + " = " + *stored + " already covers build " + running.build);
        return;
    }
    defaults.set(foundation::DefaultsValue(running.build), kSkipKey);
    rollbackLog(owner + "set: " + kSkipKey + " = " + running.build + " (was " + stored.value_or("unset") + ")");
}

void removeWorkFolder(const fs::path& folder) {
    // rfind from position 0 matches only at the start of the name, so "rollback-Quendra-rollback-"
    // is refused. A path ending in a slash has an empty file name and is refused too.
    if (!folder.is_absolute() || folder.filename().string().rfind(kWorkPrefix, 0) != 0) return;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void stopAndClean(const fs::path& work, const Running& running) {
    removeWorkFolder(work);
    rollbackLog("stopped; temporary files removed, " + running.version + " unchanged");
}

void finishInPlace(const std::function<void()>& handOver, const std::function<void()>& skip) {
    // An exception from handOver leaves before skip runs, so no build is marked as skipped for an
    // install that never began.
    handOver();
    skip();
}

}  // namespace quendra::PreviousVersionInstaller
