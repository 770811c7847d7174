/*
 * Writes the dictation file and looks after its backup and unreadable copies. The file holds one
 * JSON line per dictation, oldest first, while lists in memory run newest first. write, append and
 * appendDeletionNote hold a lock on url while they touch it, so several processes can share the
 * file. known holds ids this process has dealt with: write carries over a dictation on disk only
 * if its id is not there, so one deleted here does not come back. Lines that do not decode travel
 * along as kept lines, each tied to the dictation it follows.
 */
#include "Sources/Quendra/History/HistoryFile.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FileLock.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Sources/Quendra/Basics/AppFileRead.hpp"

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <string_view>
#include <unistd.h>

namespace quendra {

HistoryFile::HistoryFile(const std::filesystem::path& folder)
    : url(folder / "history.jsonl"), legacyURL(folder / "history.json") {}

std::string HistoryFile::encodeLine(const HistoryItem& item) {
    foundation::JSONWriter writer(foundation::JSONWriter::Layout::compact);
    item.writeJSON(writer);
    return writer.finish() + '\n';
}

std::string HistoryFile::encode(const HistoryItems& items, const KeptLines& kept) {
    std::string bytes;
    // Points into kept, which outlives the call, so the texts are not copied.
    std::map<foundation::UUID, std::vector<const std::string*>> following;
    if (!kept.empty()) {
        std::set<foundation::UUID> present;
        for (const auto& item : items) present.insert(item.id);
        for (const auto& line : kept) {
            // A line tied to no dictation, or to one not in the list, goes to the top. Otherwise,
            // with A older than B and a line after A, the output is A, the line, B.
            if (line.after && present.count(*line.after))
                following[*line.after].push_back(&line.text);
            else
                bytes += line.text + '\n';
        }
    }
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        bytes += encodeLine(*item);
        if (following.empty()) continue;
        auto lines = following.find(item->id);
        if (lines == following.end()) continue;
        for (const auto* text : lines->second) bytes += *text + '\n';
        following.erase(lines);  // a second dictation of the same id gets none
    }
    return bytes;
}

// Ties each kept line behind a leaving item to the nearest older item that stays. With A, B and C
// in file order and B and C leaving, a line after C moves to A; if A leaves too, it is tied to
// nothing and goes to the top. items must still contain the leaving ones, or their lines are not
// moved.
void HistoryFile::moveKeptLines(KeptLines& kept, const HistoryItems& items, const std::set<foundation::UUID>& leaving) {
    if (kept.empty() || leaving.empty()) return;
    std::map<foundation::UUID, std::optional<foundation::UUID>> movedTo;
    std::optional<foundation::UUID> lastStaying;
    for (auto item = items.rbegin(); item != items.rend(); ++item) {  // oldest first, as in the file
        if (leaving.count(item->id))
            movedTo.try_emplace(item->id, lastStaying);
        else
            lastStaying = item->id;
    }
    for (auto& line : kept) {
        if (!line.after) continue;
        auto moved = movedTo.find(*line.after);
        if (moved != movedTo.end()) line.after = moved->second;
    }
}

void HistoryFile::KnownIds::add(const HistoryItems& items) {
    std::lock_guard lock(mutex);
    for (const auto& item : items) ids.insert(item.id);
}

void HistoryFile::KnownIds::add(const std::set<foundation::UUID>& more) {
    std::lock_guard lock(mutex);
    ids.insert(more.begin(), more.end());
}

bool HistoryFile::KnownIds::contains(const foundation::UUID& id) {
    std::lock_guard lock(mutex);
    return ids.count(id) > 0;
}

void HistoryFile::write(const HistoryItems& items, const KeptLines& kept) const {
    // Encoded before the lock is taken, so other processes wait only for the merge and the write.
    std::string bytes = encode(items, kept);
    // Must precede the comparison with the disk: otherwise this process's own new items would pass
    // for another's and be written twice.
    known->add(items);
    // Held from the read to the replacement, so a line another process appends cannot fall between
    // the two and be lost.
    foundation::FileLock lock(url);
    std::string current;
    try {
        current = foundation::readFileText(url, kHistoryFileMaximumBytes);
    } catch (const std::exception&) {
        // Nothing readable: nothing of anyone else's to keep.
    }
    // Another process's dictations, in the order that process appended them, and the lines that
    // do not decode which this one's kept lines do not hold, each after the dictation it follows.
    const Loaded onDisk = decode(current);
    HistoryItems theirs;
    for (const auto& item : onDisk.items)
        if (!known->contains(item.id)) theirs.push_back(item);
    // A multiset, because equal lines count one by one: with two on disk and one in kept, one is
    // carried over.
    std::multiset<std::string_view> ours;
    for (const auto& line : kept) ours.insert(line.text);
    KeptLines theirKept;
    for (const auto& line : onDisk.kept) {
        if (auto same = ours.find(line.text); same != ours.end())
            ours.erase(same);
        else
            theirKept.push_back(line);
    }
    // The others' dictations go to the end, the newest place in the file. A carried line whose
    // dictation is not among them comes right after this process's own part.
    bytes += encode(theirs, theirKept);
    foundation::writeFileAtomically(url, bytes, kMode);
}

void HistoryFile::append(const HistoryItem& item) const {
    std::string line = encodeLine(item);
    // Recorded before the line can be on disk, so a later write does not take it for another
    // process's dictation.
    known->add({item});
    foundation::FileLock lock(url);
    std::error_code error;
    // Checked under the lock, so two processes cannot both find the file missing and replace each
    // other's first line.
    if (std::filesystem::status(url, error).type() == std::filesystem::file_type::not_found)
        foundation::writeFileAtomically(url, line, kMode);
    else
        foundation::appendLine(url, line);
}

// Adds one line of the form {"deleted":[ids]} at the end and leaves the earlier lines untouched,
// so it can stand in when a full rewrite has failed.
void HistoryFile::appendDeletionNote(const std::set<foundation::UUID>& ids) const {
    foundation::JSONWriter writer(foundation::JSONWriter::Layout::compact);
    writer.beginObject();
    writer.key("deleted").beginArray();
    for (const auto& id : ids) writer.value(id);
    writer.endArray();
    writer.endObject();
    foundation::FileLock lock(url);
    foundation::appendLine(url, writer.finish() + '\n');
}

int64_t HistoryFile::size() const {
    std::error_code error;
    auto bytes = std::filesystem::file_size(url, error);
    // A file that is missing or cannot be measured counts as 0 bytes.
    return error ? 0 : static_cast<int64_t>(bytes);
}

namespace {

std::filesystem::path unreadableName(const std::filesystem::path& file, const char* extension) {
    using namespace std::chrono;
    // Two names made within the same second are equal; the callers then fail on the existing file
    // instead of replacing it.
    auto seconds = floor<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
    return file.parent_path() / ("history.unreadable-" + std::to_string(seconds) + extension);
}

}  // namespace

// Returns a path only when an unreadable backup was set aside. No value covers three cases: there
// was no backup, it was readable and removal was tried, or the link failed and it stays where it
// is.
std::optional<std::filesystem::path> HistoryFile::removeBackup() const {
    std::error_code error;
    if (std::filesystem::status(legacyURL, error).type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (readLegacy()) {
        std::filesystem::remove(legacyURL, error);
        return std::nullopt;
    }
    // A new name only (link fails on an existing one), so no earlier copy is replaced.
    auto aside = unreadableName(legacyURL, ".json");
    if (::link(legacyURL.c_str(), aside.c_str()) != 0) return std::nullopt;
    ::unlink(legacyURL.c_str());
    return aside;
}

bool HistoryFile::keepUnreadableCopy() const {
    std::error_code error;
    // With no file there is nothing to lose, so the caller may start writing.
    if (std::filesystem::status(url, error).type() == std::filesystem::file_type::not_found) return true;
    auto copy = unreadableName(url, ".jsonl");
    error.clear();
    std::filesystem::copy_file(url, copy, error);  // never over an earlier copy
    return !error;
}

// An existing history.jsonl decides alone; history.json is asked only when it is missing, so an
// emptied history is not answered from an old backup.
bool HistoryFile::hasDictations() const {
    std::error_code error;
    if (std::filesystem::status(url, error).type() != std::filesystem::file_type::not_found) {
        try {
            foundation::checkRegularFile(url);
        } catch (const std::exception&) {
            return false;  // a pipe or folder holds no dictations, and is never waited on
        }
        std::ifstream lines(url, std::ios::binary);
        char head[4096];
        lines.read(head, sizeof head);
        // Nothing is decoded: one byte other than a line feed among the first 4,096 is enough. An
        // empty file gives a gcount of 0 and so false.
        for (std::streamsize i = 0; i < lines.gcount(); ++i)
            if (head[i] != '\n') return true;
        return false;
    }
    auto legacy = readLegacy();
    return legacy && !legacy->empty();
}

}  // namespace quendra
