#include "Sources/Quendra/History/HistoryFile.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

#include <chrono>
#include <fstream>

namespace quendra {

HistoryFile::HistoryFile(const std::filesystem::path& folder)
    : url(folder / "history.jsonl"), legacyURL(folder / "history.json") {}

std::string HistoryFile::encodeLine(const HistoryItem& item) {
    foundation::JSONWriter writer(foundation::JSONWriter::Layout::compact);
    item.writeJSON(writer);
    return writer.finish() + '\n';
}

void HistoryFile::write(const HistoryItems& items) const {
    std::string bytes;
    for (auto item = items.rbegin(); item != items.rend(); ++item) bytes += encodeLine(*item);
    foundation::writeFileAtomically(url, bytes);
}

void HistoryFile::append(const HistoryItem& item) const {
    std::string line = encodeLine(item);
    std::error_code error;
    if (std::filesystem::status(url, error).type() == std::filesystem::file_type::not_found)
        foundation::writeFileAtomically(url, line);
    else
        foundation::appendLine(url, line);
}

void HistoryFile::appendDeletionNote(const std::set<foundation::UUID>& ids) const {
    foundation::JSONWriter writer(foundation::JSONWriter::Layout::compact);
    writer.beginObject();
    writer.key("deleted").beginArray();
    for (const auto& id : ids) writer.value(id);
    writer.endArray();
    writer.endObject();
    foundation::appendLine(url, writer.finish() + '\n');
}

int64_t HistoryFile::size() const {
    std::error_code error;
    auto bytes = std::filesystem::file_size(url, error);
    return error ? 0 : static_cast<int64_t>(bytes);
}

void HistoryFile::removeBackup() const {
    std::error_code ignored;
    std::filesystem::remove(legacyURL, ignored);
}

bool HistoryFile::keepUnreadableCopy() const {
    std::error_code error;
    if (std::filesystem::status(url, error).type() == std::filesystem::file_type::not_found) return true;
    using namespace std::chrono;
    auto seconds = floor<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
    auto copy = url.parent_path() / ("history.unreadable-" + std::to_string(seconds) + ".jsonl");
    error.clear();
    std::filesystem::copy_file(url, copy, error);  // never over an earlier copy
    return !error;
}

bool HistoryFile::hasDictations() const {
    std::error_code error;
    if (std::filesystem::status(url, error).type() != std::filesystem::file_type::not_found) {
        std::ifstream lines(url, std::ios::binary);
        char head[4096];
        lines.read(head, sizeof head);
        for (std::streamsize i = 0; i < lines.gcount(); ++i)
            if (head[i] != '\n') return true;
        return false;
    }
    auto legacy = readLegacy();
    return legacy && !legacy->empty();
}

}  // namespace quendra
