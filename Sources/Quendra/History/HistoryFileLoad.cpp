/*
 * Turns the history's bytes into dictations, newest first, and the undecodable lines a rewrite has
 * to carry along. Loading tries history.jsonl first and falls back to history.json only when the
 * former is missing, writing the new file from it at once. Decoding and the id listing share one
 * line walker, which sorts lines into dictations, deletion notes and neither. Ids that were loaded
 * or named by a note are recorded as known, which is how a later write tells them from another
 * process's.
 */
#include "Sources/Quendra/History/HistoryFile.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/AppFileRead.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quendra {
namespace {

// With neither an item nor the note flag set, the line is one to keep as it stands.
struct DecodedLine {
    std::optional<HistoryItem> item;
    bool note = false;  // a deletion note
    std::vector<foundation::UUID> deleted;
};

DecodedLine decodeLine(std::string_view line) {
    auto json = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    DecodedLine decoded;
    if (json.is_discarded() || !json.is_object()) return decoded;
    auto deleted = json.find("deleted");
    // An object that also has an "id" is tried as a dictation, whatever its "deleted" member
    // holds.
    if (deleted != json.end() && deleted->is_array() && !json.contains("id")) {
        decoded.note = true;
        for (const auto& id : *deleted)
            if (auto uuid = id.is_string() ? foundation::UUID::fromString(id.get<std::string>()) : std::nullopt)
                decoded.deleted.push_back(*uuid);
        return decoded;
    }
    try {
        decoded.item = HistoryItem::fromJSONLine(json, line);
    } catch (const std::exception&) {
        // a line that is not a dictation is skipped
    }
    return decoded;
}

// Calls `each` with the text and the decoding of every non-empty line; returns the number of them.
template <class Each>
int64_t forEachLine(std::string_view bytes, Each each) {
    int64_t count = 0;
    auto begin = bytes.data();
    auto end = begin + bytes.size();
    while (begin < end) {
        // Only a line feed ends a line. A carriage return stays in the text, so a line holding
        // nothing else is counted and kept as undecodable.
        auto lineEnd = std::find(begin, end, '\n');
        if (lineEnd != begin) {
            ++count;
            std::string_view text(begin, static_cast<size_t>(lineEnd - begin));
            each(text, decodeLine(text));
        }
        begin = lineEnd + (lineEnd < end ? 1 : 0);
    }
    return count;
}

}  // namespace

HistoryFile::Loaded HistoryFile::decode(std::string_view bytes) {
    Loaded loaded;
    HistoryItems items;  // oldest first until the end
    // The views point into `bytes`; the texts are copied into `kept` below, so the result may
    // outlive the input.
    std::vector<std::pair<size_t, std::string_view>> undecoded;  // with the count of dictations before
    std::set<foundation::UUID> deleted;
    loaded.lineCount = forEachLine(bytes, [&](std::string_view text, DecodedLine line) {
        if (line.item)
            items.push_back(std::move(*line.item));
        else if (!line.note)
            undecoded.emplace_back(items.size(), text);
        deleted.insert(line.deleted.begin(), line.deleted.end());
    });
    // Each kept line follows the last dictation before it that stays.
    std::optional<foundation::UUID> lastStaying;
    // Runs before the deleted items are erased, since the counts index the full list. For A, B, x,
    // C and a note naming B, x has a count of 2; the walk passes A and B, and x ends up after A.
    size_t next = 0;
    for (const auto& [before, text] : undecoded) {
        for (; next < before; ++next)
            if (!deleted.count(items[next].id)) lastStaying = items[next].id;
        loaded.kept.push_back({lastStaying, std::string(text)});
    }
    // Applied once all lines are read, so a note also removes a dictation that stands after it.
    if (!deleted.empty()) {
        loaded.hadDeletionNotes = true;
        loaded.noted = deleted;
        std::erase_if(items, [&](const HistoryItem& item) { return deleted.count(item.id) > 0; });
    }
    std::reverse(items.begin(), items.end());
    loaded.items = std::move(items);
    return loaded;
}

HistoryFile::Loaded HistoryFile::load() const {
    static const std::string what = "The dictation history";
    Loaded loaded;
    AppFileRead read = readAppFile(url, kHistoryFileMaximumBytes, what);
    switch (read.outcome) {
    case AppFileRead::Outcome::read:
        try {
            loaded = decode(read.text);  // the kept lines are copied here too
            known->add(loaded.items);
            // Deleted dictations may still be in the file; as known ids, they are not taken for
            // another process's and kept by the next rewrite.
            known->add(loaded.noted);
            return loaded;
        } catch (const std::exception& error) {
            read.text = std::string();  // the memory back before the file moves
            // The failure may have come after the assignment, so partly processed results are
            // dropped.
            loaded = Loaded();
            loaded.unreadableNotKept = setAppFileAside(url, error.what(), what).empty();
            return loaded;
        }
    // Returns an empty history without turning to history.json, which is for a missing file only.
    case AppFileRead::Outcome::setAside:
        return loaded;
    case AppFileRead::Outcome::unreadable:
        loaded.unreadableNotKept = true;  // never replaced while it cannot be kept
        return loaded;
    case AppFileRead::Outcome::missing:
        break;
    }
    auto legacy = readLegacy();
    if (!legacy) return loaded;
    // Set before the write, so the dictations are still shown when the write fails.
    loaded.items = std::move(*legacy);
    try {
        write(loaded.items);
        loaded.lineCount = static_cast<int64_t>(loaded.items.size());
        loaded.copied = true;
    } catch (const std::exception&) {
        loaded.writeFailed = true;
    }
    return loaded;
}

// All or nothing: one entry that does not decode discards the whole list, so a partial copy is not
// made.
std::optional<HistoryItems> HistoryFile::readLegacy() const {
    try {
        auto document = nlohmann::json::parse(foundation::readFileText(legacyURL, kHistoryFileMaximumBytes));
        if (!document.is_array()) return std::nullopt;
        HistoryItems items;
        for (const auto& item : document) items.push_back(HistoryItem::fromJSON(item));
        return items;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Ids are not filtered by the notes here: a deleted dictation still in the file is in both sets.
HistoryFile::Contents HistoryFile::contents() const {
    Contents contents;
    try {
        const std::string text = foundation::readFileText(url, kHistoryFileMaximumBytes);
        forEachLine(text, [&](std::string_view, DecodedLine line) {
            if (line.item) contents.ids.insert(line.item->id);
            contents.deleted.insert(line.deleted.begin(), line.deleted.end());
        });
    } catch (const std::exception&) {
        // nothing readable, nothing known
    }
    return contents;
}

}  // namespace quendra
