#pragma once
// The application log: one "[<ISO 8601 UTC, whole seconds>] message" entry per call, appended to
// <logs>/Quendra/Quendra.log. Support reads the file against fixed rules, so the entry shape is an
// interface. Writing never fails visibly. Command-line modes that drive the application's own
// services may route the messages to standard output instead (without the date).
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendra {

// Off at start; only command-line modes turn it on.
inline std::atomic<bool> appLogToStandardOutput{false};

// Callable from any thread; each entry reaches the file as one whole line.
void appLog(const std::string& message);

// Run once at launch: what the platform layer reports about the user's files (the user
// defaults' copies kept aside and failed saves) becomes entries of this log.
void connectPlatformReports();

// The log file; follows the XDG state folder in force.
std::filesystem::path appLogFile();

// Run once at launch, before the first entry: a log readable by others becomes the user's alone
// (the log is created 0600); a log over 2,000,000 bytes keeps its last 1,000,000 bytes, starting
// at a whole entry. Failures leave the file as it was.
void trimLogAtLaunch();

// Nothing when `data` is not over `limit` bytes; else its last `keep` bytes, cut just after the
// first line feed that is followed by "[" (all `keep` bytes when there is none).
std::optional<std::string> logTail(std::string_view data, size_t limit, size_t keep);

}  // namespace quendra
