#include "Sources/Quendra/Basics/AppLog.hpp"

#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/UserDefaults.hpp"

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace quendra {

namespace {

constexpr size_t trimLimit = 2'000'000;
constexpr size_t trimKeep = 1'000'000;

}  // namespace

std::filesystem::path appLogFile() {
    return foundation::Folders::logs() / "Quendra" / "Quendra.log";
}

void appLog(const std::string& message) {
    if (appLogToStandardOutput.load()) {
        foundation::writeAll(STDOUT_FILENO, message + "\n");
        return;
    }
    const std::string entry =
        "[" + foundation::iso8601UTC(std::chrono::system_clock::now()) + "] " + message + "\n";
    // One writer at a time within the process keeps the entries in call order.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // One write on an O_APPEND descriptor: entries of other processes never split this one. The
    // log may hold dictated words, so only the user reads it.
    foundation::appendCreatingIfMissing(appLogFile(), entry, 0600);
}

void connectPlatformReports() {
    foundation::UserDefaults::setProblemReporter([](const std::string& message) { appLog(message); });
}

std::optional<std::string> logTail(std::string_view data, size_t limit, size_t keep) {
    if (data.size() <= limit) return std::nullopt;
    std::string_view tail = data.substr(data.size() - std::min(keep, data.size()));
    if (const size_t boundary = tail.find("\n["); boundary != std::string_view::npos) tail.remove_prefix(boundary + 1);
    return std::string(tail);
}

void trimLogAtLaunch() {
    const auto file = appLogFile();
    // A log an earlier version made readable by others becomes the user's alone.
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
        ::chmod(file.c_str(), info.st_mode & 0700);
    std::error_code sizeUnknown;
    const auto size = std::filesystem::file_size(file, sizeUnknown);
    if (sizeUnknown || size <= trimLimit) return;  // nothing to trim: skip reading the log
    try {
        // Only what is kept is read: the last bytes, from a whole entry on.
        const std::string data = foundation::readFileTail(file, trimKeep);
        if (auto kept = logTail(data, 0, trimKeep)) foundation::writeFileAtomically(file, *kept);
    } catch (...) {
        // Unreadable or not replaceable: the log stays as it is.
    }
}

}  // namespace quendra
