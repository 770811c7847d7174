#include "Sources/Quendra/Shell/AppLog.hpp"

#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace quendra {

namespace {

constexpr size_t trimLimit = 2'000'000;
constexpr size_t trimKeep = 1'000'000;

// Appends with one write on an O_APPEND descriptor, so entries of other processes writing the
// same file never split or overwrite one another. The file is only ever created, never replaced:
// a log that exists but cannot be opened keeps its history and the entry is dropped.
void appendEntry(const std::filesystem::path& file, std::string_view entry) {
    int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT) {
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno == EEXIST) descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (descriptor < 0) return;
    try {
        foundation::writeAll(descriptor, entry);
    } catch (...) {
        // A message that cannot be written is lost; the log never disturbs its callers.
    }
    ::close(descriptor);
}

}  // namespace

std::filesystem::path appLogFile() {
    return foundation::Folders::logs() / "Quendra" / "Quendra.log";
}

void appLog(const std::string& message) {
    if (appLogToStandardOutput.load()) {
        try {
            foundation::writeAll(STDOUT_FILENO, message + "\n");
        } catch (...) {
        }
        return;
    }
    const std::string entry =
        "[" + foundation::iso8601UTC(std::chrono::system_clock::now()) + "] " + message + "\n";
    // One writer at a time within the process keeps the entries in call order.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    appendEntry(appLogFile(), entry);
}

std::optional<std::string> logTail(std::string_view data, size_t limit, size_t keep) {
    if (data.size() <= limit) return std::nullopt;
    std::string_view tail = data.substr(data.size() - std::min(keep, data.size()));
    if (const size_t boundary = tail.find("\n["); boundary != std::string_view::npos) tail.remove_prefix(boundary + 1);
    return std::string(tail);
}

void trimLogAtLaunch() {
    const auto file = appLogFile();
    try {
        const std::string data = foundation::readFileText(file);
        if (auto kept = logTail(data, trimLimit, trimKeep)) foundation::writeFileAtomically(file, *kept);
    } catch (...) {
        // Unreadable or not replaceable: the log stays as it is.
    }
}

}  // namespace quendra
