#pragma once
// The dictation history's files in the application folder: "history.jsonl", one compact JSON
// object per dictation and line, oldest first, and the older "history.json", one list of all
// dictations, newest first, which is read only while "history.jsonl" is missing and kept as a
// backup until a deletion removes it.
//
// Two notes of our own keep the user's history safe. A "history.jsonl" that cannot be read is
// copied aside before anything replaces it. And when a rewrite that deletes dictations fails,
// a deletion note line ({"deleted":[ids]}) is appended so the deleted dictations stay deleted
// after a restart; readers that do not know the note skip it as a line that is not a dictation.
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/History/HistoryItem.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quendra {

struct HistoryFile {
    std::filesystem::path url;        // folder / "history.jsonl"
    std::filesystem::path legacyURL;  // folder / "history.json"

    explicit HistoryFile(const std::filesystem::path& folder);

    struct Loaded {
        HistoryItems items;  // newest first
        int64_t lineCount = 0;           // non-empty lines, undecodable ones and notes included
        bool copied = false;             // read from history.json and written to history.jsonl
        bool writeFailed = false;        // read from history.json; history.jsonl could not be written
        bool unreadableNotKept = false;  // history.jsonl could not be read, nor copied aside
        bool hadDeletionNotes = false;   // deleted dictations are still in the file
    };
    // Never fails: what cannot be read gives an empty history.
    Loaded load() const;

    // The whole file from `items` (newest first) in one atomic write; throws, writing nothing,
    // when an item cannot be encoded or the file cannot be written.
    void write(const HistoryItems& items) const;
    // One more line at the end (a new file when there is none); throws foundation::Error.
    void append(const HistoryItem& item) const;
    // The item as one compact JSON object and a line feed; throws JSONWriteError.
    static std::string encodeLine(const HistoryItem& item);

    int64_t size() const;  // 0 when missing or unreadable
    void removeBackup() const;  // failures ignored
    // Whether this folder holds a history; reads at most 4,096 bytes of history.jsonl.
    bool hasDictations() const;

    // Copies an unreadable history.jsonl aside as "history.unreadable-<seconds>.jsonl". True
    // when the copy was made or there is no file left to keep.
    bool keepUnreadableCopy() const;
    // The ids of the dictations in the file and of those its deletion notes name.
    struct Contents {
        std::set<foundation::UUID> ids, deleted;
    };
    Contents contents() const;
    // Appends a deletion note for `ids`; throws foundation::Error.
    void appendDeletionNote(const std::set<foundation::UUID>& ids) const;

    // The items of history.json, newest first; nothing when it is missing or does not decode
    // as a whole.
    std::optional<HistoryItems> readLegacy() const;
};

}  // namespace quendra
