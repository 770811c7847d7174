#include "Sources/Quendra/Shell/AppLog.hpp"

#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/Folders.hpp"

#include <fstream>
#include <mutex>

namespace quendra {

std::filesystem::path appLogFile() {
    return foundation::Folders::logs() / "Quendra" / "Quendra.log";
}

void appLog(const std::string& message) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto file = appLogFile();
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::app | std::ios::binary);
    if (!out) return;
    out << '[' << foundation::iso8601UTC(std::chrono::system_clock::now()) << "] " << message << '\n';
}

}  // namespace quendra
