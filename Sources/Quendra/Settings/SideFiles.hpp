#pragma once
// The JSON side files of the user's lists in the application folder (<Application Support>/
// Quendra). They hold dictated text, so a new file is made readable by the user alone (0600) and
// a rewrite keeps the file's mode.
//
// Loading keeps every record that decodes; a missing or unparseable file gives none, and one that
// cannot be read (past its bound, a pipe, a folder) is moved aside as the application's files
// are (Basics/AppFileRead.hpp), so the list starts empty. A save
// never writes over what it cannot keep: when the file holds a record that did not decode, or
// is not a JSON list at all, it is copied aside first (as "<name>.unreadable", numbered when that
// exists) and the application log names the copy.
//
// Several processes may hold the same list. A save takes the lock beside the file, reads the file
// again and applies to it what this process changed since it last loaded or saved the list:
// records are told apart by their "id" (every list's records carry one), so other processes'
// additions, edits and removals of records this process left alone stay. A file that has
// disappeared or no longer parses counts as unchanged since this process last saw it.
//
// A save that fails (the disk is full, the folder read-only, the file unreadable) is logged once
// per run of failures and leaves the change pending: the next save that succeeds writes it.
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileLock.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

#include <any>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quendra {

class SideFiles {
public:
    explicit SideFiles(std::filesystem::path folder);
    // Over the application folder as it was on the first call.
    static SideFiles& shared();
    // The application folder as the environment names it now, created (with its parents).
    static std::filesystem::path appFolder();

    const std::filesystem::path& folder() const noexcept { return folder_; }

    // The records of the file that decode, in the file's order. They become the state this
    // process's later saves of `name` are measured against.
    template <class Record>
    std::vector<Record> loadList(const std::string& name);

    // Saves this process's whole list (see above); false when the save failed.
    template <class Record>
    bool saveJSON(const std::vector<Record>& list, const std::string& name);
    // A file of one record: written whole under the lock, the last writer winning; a file there
    // that does not decode as a Record is copied aside first, as for lists.
    template <class Record>
    bool saveJSON(const Record& record, const std::string& name);

    // At quit: each file whose last save failed is saved once more with what that save was
    // given; when that fails too, it is written beside the file as
    // "<name>.unsaved-<seconds>.json" (0600), and the log names where it went.
    void saveBeforeQuit();

private:
    // A record as the merge sees it: its id and its compact JSON form (what a change changes).
    struct Keyed {
        std::string key;
        std::string form;
        bool operator==(const Keyed&) const = default;
    };
    // Where each record of a merged list comes from: this process's list or the file.
    struct Pick {
        bool ours;
        std::size_t index;
    };
    // The file's records with this process's changes from `base` to `ours` applied: the records
    // of `ours` in its order (a record this process left alone in the file's current version, or
    // left out when another process removed it), then the file's records that neither `base`
    // nor `ours` knows. Records sharing an id change together.
    static std::vector<Pick> merge(const std::vector<Keyed>& base, const std::vector<Keyed>& ours,
                                   const std::vector<Keyed>& file);

    // The file as read, the records that decoded and whether anything in it did not.
    struct FileState {
        std::optional<std::string> text;  // nothing: no file
        bool parsed = false;              // the text is a JSON list
        std::size_t undecoded = 0;        // its elements that did not decode
        std::vector<Keyed> keyed;         // the records that decoded
        std::any records;                 // std::vector<Record> of those, in the same order
        // Replacing this text would lose something.
        bool dropsSomething() const { return text && (!parsed || undecoded > 0); }
    };
    struct ListState {
        std::vector<Keyed> base;  // this process's list as last loaded or saved
        FileState file;           // the file as last read or written by this process
        std::optional<std::string> keptAside;  // the last text copied aside
        bool failing = false;     // the last save failed (the next failure is not logged again)
        // While failing: that save tried again, and the text it would have written (this
        // process's list or record; empty when it could not be encoded).
        std::function<bool(SideFiles&)> retry;
        std::string unsaved;
    };

    template <class Record>
    static Keyed keyed(const Record& record) {
        foundation::JSONWriter writer(foundation::JSONWriter::Layout::compact);
        record.writeJSON(writer);
        return {record.id.uuidString(), writer.finish()};
    }
    // Reads `text` into a FileState holding std::vector<Record>. An element that does not
    // decode, or whose record cannot be written again (a number out of range), is counted.
    template <class Record>
    static FileState decode(std::optional<std::string> text) {
        std::vector<Record> records;
        FileState file = decode(std::move(text), [&records](const nlohmann::json& item) {
            Record record = Record::fromJSON(item);
            Keyed result = keyed(record);
            records.push_back(std::move(record));
            return result;
        });
        file.records = std::move(records);
        return file;
    }
    static FileState decode(std::optional<std::string> text,
                            const std::function<Keyed(const nlohmann::json&)>& each);
    // The file of one record as read: parsed when missing or when `decode` takes its JSON.
    static FileState decodeRecord(std::optional<std::string> text,
                                  const std::function<void(const nlohmann::json&)>& decode);
    template <class Record>
    static bool holds(const FileState& file) {
        return std::any_cast<std::vector<Record>>(&file.records) != nullptr;
    }

    // For saving: the file's text; nothing when it is missing or was moved aside as unreadable.
    // Throws when it can be neither read nor moved aside, so nothing replaces it.
    std::optional<std::string> readText(const std::string& name) const;
    // For loading: the file's text (nothing when missing, or moved aside as unreadable); nothing
    // at all when it cannot be read nor moved aside, and is left as it is.
    std::optional<std::optional<std::string>> readForLoading(const std::string& name) const;
    // Writes `text` atomically (0600 when new), first copying `current` aside when replacing it
    // would lose something. Throws with the reason on failure. Under the file lock.
    void replace(const std::string& name, const std::string& text, ListState& state,
                 const FileState& current);
    // The outcome of a save: logged on the first failure of a run and on the success after it.
    bool saved(ListState& state, const std::string& name);
    bool failed(ListState& state, const std::string& name, const std::string& reason);
    // A failed save of `value` (a list or one record) remembered for saveBeforeQuit.
    template <class Value>
    bool failedSaving(ListState& state, const std::string& name, const std::string& reason, const Value& value) {
        state.retry = [value, name](SideFiles& files) { return files.saveJSON(value, name); };
        try {
            state.unsaved = jsonText(value);
        } catch (const std::exception&) {
            state.unsaved.clear();
        }
        return failed(state, name, reason);
    }
    template <class Record>
    static std::string jsonText(const std::vector<Record>& list) {
        foundation::JSONWriter writer;
        writer.beginArray();
        for (const auto& record : list) record.writeJSON(writer);
        writer.endArray();
        return writer.finish();
    }
    template <class Record>
    static std::string jsonText(const Record& record) {
        foundation::JSONWriter writer;
        record.writeJSON(writer);
        return writer.finish();
    }

    std::filesystem::path folder_;
    std::mutex mutex_;
    std::map<std::string, ListState> lists_;
};

template <class Record>
std::vector<Record> SideFiles::loadList(const std::string& name) {
    std::lock_guard guard(mutex_);
    auto text = readForLoading(name);
    if (!text) return {};  // a later save finds out again, and cannot replace what it cannot copy
    try {
        FileState file = decode<Record>(std::move(*text));
        ListState& state = lists_[name];
        state.file = std::move(file);
        state.base = state.file.keyed;
        return std::any_cast<const std::vector<Record>&>(state.file.records);
    } catch (const std::exception&) {
        return {};  // out of memory within the bound: as unreadable, and kept by the next save
    }
}

template <class Record>
bool SideFiles::saveJSON(const std::vector<Record>& list, const std::string& name) {
    std::lock_guard guard(mutex_);
    ListState& state = lists_[name];
    try {
        std::vector<Keyed> ours;
        for (const auto& record : list) ours.push_back(keyed(record));

        foundation::FileLock lock(folder_ / name);
        auto text = readText(name);
        // The same text as last seen keeps the records read from it then (with the ids given to
        // records that had none); a missing or unparseable file counts as that last version.
        FileState current = text == state.file.text && holds<Record>(state.file)
                                ? state.file
                                : decode<Record>(std::move(text));
        const FileState& onto = current.parsed || !holds<Record>(state.file) ? current : state.file;
        const auto& records = std::any_cast<const std::vector<Record>&>(onto.records);

        FileState written;
        std::vector<Record> merged;
        foundation::JSONWriter writer;
        writer.beginArray();
        for (const Pick& pick : merge(state.base, ours, onto.keyed)) {
            const Record& record = pick.ours ? list[pick.index] : records[pick.index];
            record.writeJSON(writer);
            merged.push_back(record);
            written.keyed.push_back(pick.ours ? ours[pick.index] : onto.keyed[pick.index]);
        }
        writer.endArray();
        written.text = writer.finish();
        written.parsed = true;
        replace(name, *written.text, state, current);

        written.records = std::move(merged);
        state.file = std::move(written);
        state.base = std::move(ours);
        return saved(state, name);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        return failedSaving(state, name, error.what(), list);
    }
}

template <class Record>
bool SideFiles::saveJSON(const Record& record, const std::string& name) {
    std::lock_guard guard(mutex_);
    ListState& state = lists_[name];
    try {
        foundation::JSONWriter writer;
        record.writeJSON(writer);
        foundation::FileLock lock(folder_ / name);
        FileState current = decodeRecord(readText(name), [](const nlohmann::json& object) { (void)Record::fromJSON(object); });
        replace(name, writer.finish(), state, current);
        return saved(state, name);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        return failedSaving(state, name, error.what(), record);
    }
}

}  // namespace quendra
