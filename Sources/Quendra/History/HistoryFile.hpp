#pragma once
// The dictation history's files in the application folder: "history.jsonl", one compact JSON
// object per dictation and line, oldest first, and the older "history.json", one list of all
// dictations, newest first, which is read only while "history.jsonl" is missing and kept as a
// backup until a deletion removes it (or, when it does not decode, renames it aside).
//
// What keeps the user's history safe. A "history.jsonl" that cannot be read is copied aside
// before anything replaces it. A line that does not decode as a dictation (damaged, or written
// by another version) is kept byte for byte through every rewrite, in its place after the
// dictation it followed; so are the members of a dictation's line that this version does not
// know (a later version's), each value as written, after the ones it knows. history.jsonl is
// created readable by the user only (0600); a rewrite keeps the file's mode, and a copy aside
// has the mode of its original. And when a rewrite that deletes dictations fails, a deletion
// note line ({"deleted":[ids]}) is appended so the deleted dictations stay deleted after a
// restart; readers that do not know the note skip it as a line that is not a dictation.
//
// Several processes may write the same file. Every write takes the lock beside it
// ("history.jsonl.lock"): an append adds its line (creating the file when there is none), and a
// rewrite reads the file again first and keeps, after its own dictations, the lines of the
// dictations this HistoryFile (and its copies) never loaded, appended or wrote, and the lines
// that do not decode which it did not load: another process's, which this one has no say over.
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/History/HistoryItem.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

// A line of history.jsonl that does not decode, kept as it was (without its line feed).
struct KeptLine {
    std::optional<foundation::UUID> after;  // the dictation it follows; none: the file's start
    std::string text;
    bool operator==(const KeptLine&) const = default;
};
using KeptLines = std::vector<KeptLine>;  // in file order

struct HistoryFile {
    std::filesystem::path url;        // folder / "history.jsonl"
    std::filesystem::path legacyURL;  // folder / "history.json"

    static constexpr int kMode = 0600;  // of a new file: dictated text is the user's alone

    // The ids of the dictations this file and its copies loaded, appended or wrote.
    struct KnownIds {
        std::mutex mutex;
        std::set<foundation::UUID> ids;
        void add(const HistoryItems& items);
        void add(const std::set<foundation::UUID>& more);
        bool contains(const foundation::UUID& id);
    };
    std::shared_ptr<KnownIds> known = std::make_shared<KnownIds>();

    explicit HistoryFile(const std::filesystem::path& folder);

    struct Loaded {
        HistoryItems items;  // newest first
        KeptLines kept;      // the lines that do not decode, each after its dictation
        int64_t lineCount = 0;           // non-empty lines, undecodable ones and notes included
        bool copied = false;             // read from history.json and written to history.jsonl
        bool writeFailed = false;        // read from history.json; history.jsonl could not be written
        bool unreadableNotKept = false;  // history.jsonl could not be read, nor copied aside
        bool hadDeletionNotes = false;   // deleted dictations are still in the file
        std::set<foundation::UUID> noted;  // the ids the deletion notes name
    };
    // Never fails: what cannot be read gives an empty history.
    Loaded load() const;
    // The items, kept lines, line count and notes of history.jsonl's bytes.
    static Loaded decode(std::string_view bytes);

    // The whole file from `items` (newest first) and the kept lines in one atomic write, with
    // another process's dictations kept (see above); throws, writing nothing, when an item cannot
    // be encoded or the file cannot be written.
    void write(const HistoryItems& items, const KeptLines& kept = {}) const;
    // The file's bytes: oldest first, each kept line after its dictation (at the start when that
    // dictation is not among `items`). Throws JSONWriteError.
    static std::string encode(const HistoryItems& items, const KeptLines& kept);
    // Before the dictations with `leaving` ids leave `items` (newest first): the kept lines that
    // follow one of them move to the nearest older dictation that stays, so they keep their
    // place among the others.
    static void moveKeptLines(KeptLines& kept, const HistoryItems& items, const std::set<foundation::UUID>& leaving);
    // One more line at the end (a new file when there is none); throws foundation::Error.
    void append(const HistoryItem& item) const;
    // The item as one compact JSON object and a line feed; throws JSONWriteError.
    static std::string encodeLine(const HistoryItem& item);

    int64_t size() const;  // 0 when missing or unreadable
    // Removes history.json once history.jsonl holds its dictations. One that does not decode as
    // a whole was never copied: it is renamed "history.unreadable-<seconds>.json" instead, and
    // that path is returned. Failures are ignored.
    std::optional<std::filesystem::path> removeBackup() const;
    // Whether this folder holds a history; reads at most 4,096 bytes of history.jsonl (none of
    // anything but a regular file).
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
