#pragma once
// The dictation history's files in the application folder: "history.jsonl" and the legacy
// "history.json".
#include <filesystem>

namespace quendra::HistoryFile {

// True when "history.jsonl" exists and its first 4,096 bytes hold a byte other than a line feed;
// otherwise whether "history.json" holds a non-empty JSON list. Reads only; never fails.
bool hasDictations(const std::filesystem::path& folder);

}  // namespace quendra::HistoryFile
