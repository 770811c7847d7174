#pragma once
// A copy of the application log that can go to support: the same lines in the same order, less
// the continuation lines that hold dictated or heard words, and with learned corrections cut
// after their count and application. Written afresh, atomically and readable by the user only,
// each time the user opens the log; the full log stays as it is.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendra::AppLog {

// The log itself, <logs>/Quendra/Quendra.log.
std::filesystem::path logURL();
// "Quendra (no dictations).log" beside it.
std::filesystem::path copyURL();

// Writes the copy of the log's last 8 MiB (from a whole entry on) and returns its path. Never
// fails visibly: an unreadable log gives an empty copy, and a copy that cannot be written leaves
// whatever was there.
std::filesystem::path shareableCopy();

// The whole log text without the dictated words; pieces between line feeds are kept or dropped
// one by one, so blank lines and a final line feed survive.
std::string withoutDictations(std::string_view log);
// One line (without its line feed): none to drop it, else the line to keep, maybe shortened.
std::optional<std::string> shareableLine(std::string_view line);

}  // namespace quendra::AppLog
