#pragma once
// The application log: one "[<ISO 8601 UTC>] message" line per entry, appended to
// <logs>/Quendra/Quendra.log (created when absent; write failures are ignored).
#include <filesystem>
#include <string>

namespace quendra {

void appLog(const std::string& message);
std::filesystem::path appLogFile();

}  // namespace quendra
